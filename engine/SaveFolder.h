#pragma once
// The folder a save writes into, opened once as the save begins and reached through that
// descriptor from then on: the scratch copy is made there, the file taken and the copy renamed
// there, and SQLite opens the file, its journal and its log there. No name is followed to another
// folder after the choice: a folder another program renames away, or puts a link in the place of,
// meanwhile receives nothing, and the save is refused (a save into the folder as it had moved
// would not be where the user's name leads).
//
// A file in the folder is reached by a name that leads through the descriptor ("/proc/self/fd/N/"
// and its name, where the system offers that, as Linux does): the program's own calls, Qt's and
// SQLite's all reach the file of that name in this very folder. SQLite is told to take such names
// as they are (SQLiteOpens), and words about a file there name it by the folder's path.

#include <QString>

struct ChosenFile;

class SaveFolder {
public:
    SaveFolder() = default;
    ~SaveFolder();
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    // Opens the folder the chosen file lay in, and checks that it is that folder: empty when it
    // is, else why the save is refused.
    QString open(const ChosenFile& chosen);
    // The descriptor of the open folder (-1 before open).
    int descriptor() const { return fd_; }
    // The folder's path, as the choice named it.
    const QString& path() const { return path_; }
    // The name that reaches the file `name` in this folder (the folder itself for an empty name).
    QString reach(const QString& name) const;
    // Whether the folder's path still leads to this folder; else the refusal, saying the folder of
    // `file` was moved or replaced after the choice.
    QString stillInPlace(const QString& file) const;
    // Puts the folder on the disk (after a rename in it): empty when it went, or when the folder or
    // its file system cannot be synced at all; else the system's words.
    QString sync() const;

private:
    static QString moved(const QString& file);

    int fd_ = -1;
    bool readable_ = false;  // opened for reading: it can be listed and synced
    QString path_;
    QString reach_;  // what leads to the folder through its descriptor
};
