#pragma once
// A save's scratch copy: the new file a save writes beside its target and renames onto it only
// once it is complete, so a failed save never destroys an existing file.
//
// Its name carries a check (ScratchCopyName), so that the clean-up of copies interrupted saves left
// (removeLeftScratchCopies) removes only files this program made. A copy is held exclusively
// (FileHold) for as long as its save lives, and every database file open in any copy of the
// program is held shared: the clean-up removes a copy, or a copy's journal, only while it can hold
// it exclusively itself.

#include <QDir>
#include <QFileInfo>
#include <QString>

class SQLiteDatabase;

namespace DatabaseFiles {

// A new name for a save's scratch copy of the file named `targetFileName`, beside it:
// "<name>.saving-", eight random characters, and eight more that are a check of the name and those;
// the name is cut short where the whole would be too long for a file system.
QString ScratchCopyName(const QString& targetFileName);

// Removes the scratch copies (and their journals) that interrupted saves left in the folder, of
// any target there; never one that is held (a running save's, or one any copy of the program has
// open as a database, `working` included).
void removeLeftScratchCopies(const QDir& folder, const SQLiteDatabase& working);

// A new file beside the target under a name ScratchCopyName gives, held for as long as it lives,
// so that the clean-up of another save leaves it alone. Removed when it goes, unless it has become
// the target.
class ScratchCopy {
public:
    ScratchCopy() = default;
    ~ScratchCopy();
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

    // Makes the copy's file for the target, empty and held; the reason when it cannot. The copy
    // has the old target's permission bits from the start (the process's umask may only narrow
    // them until they are set exactly), and its group and owner where the system lets them be
    // set, so the saved file is no more readable than the one it replaces, and no less for those
    // it was shared with; a new target gets what every new file of the program gets.
    QString make(const QFileInfo& target);
    const QString& path() const { return path_; }
    // Removes the copy and lets go of it, unless it has become the target. The last close of a
    // large copy frees its blocks, which takes a while: a caller on the window's thread runs this
    // beside it.
    void discard();

    // Whether the rename may replace a file of the target's name: the one that was taken
    // (Replace), or none, where a file another program made meanwhile must not be replaced (NoFile).
    enum class Onto { Replace, NoFile };
    // Gives the finished copy the target's place and lets go of it: from then on it is the
    // target, which another save may replace in turn. The system's reason when it cannot. With
    // Onto::NoFile and a file of that name there, nothing changes, nothing is said (empty) and
    // `madeMeanwhile` is set, on
    // every file system: where a rename cannot refuse to replace, the copy is given the name as a
    // second name (a hard link), then loses its own; where neither can be done, it is refused.
    // With Onto::Replace and `taken` the descriptor of the file taken, the copy and that file change
    // places, where the file system can do that in one step: when what came out is not the file
    // taken (another program put a file there meanwhile), they change back, nothing changes and
    // `madeMeanwhile` is set (with words only when they could not change back). The file taken,
    // once out, loses its name.
    QString renameOnto(const QString& destination, Onto onto = Onto::Replace, bool* madeMeanwhile = nullptr,
                       int taken = -1);

private:
    int fd_ = -1;
    QString path_;
};

}  // namespace DatabaseFiles
