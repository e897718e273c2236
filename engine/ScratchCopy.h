#pragma once
// A save's scratch copy: the new file a save writes beside its target and renames onto it only
// once it is complete, so a failed save never destroys an existing file.
//
// Its name carries a check, so that the clean-up of copies interrupted saves left
// (removeLeftScratchCopies) removes only files this program made. A copy is made under a name
// whose check is of the target's name and a random part (ScratchCopyName), and at once given a
// name whose check binds it to the file made as well (its inode) and to the file it is to replace:
// that is the name it changes places with the target under, so that a file of another program's
// that comes out under it (another program put it in the target's place, and it could not be put
// back, or the save was killed before it could be) is told from the copy and from the file the save
// replaced, and is never removed. A copy is held exclusively (FileHold) for as long as its save
// lives, and every database file open in any copy of the program is held shared: the clean-up
// removes a copy, or a copy's journal, only while it can hold it exclusively itself.

#include "engine/FileIdentity.h"

#include <QString>

class SaveFolder;
class SQLiteDatabase;

namespace DatabaseFiles {

// A new name for a save's scratch copy of the file named `targetFileName`, beside it:
// "<name>.saving-", eight random characters, and eight more that are a check of the name and those;
// the name is cut short where the whole would be too long for a file system.
QString ScratchCopyName(const QString& targetFileName);

// Removes the scratch copies (and their journals) that interrupted saves left in the folder, of
// any target there, and the files a killed save replaced that were left under a copy's name; never
// one that is held (a running save's, or one any copy of the program has open as a database,
// `working` included), nor a file of another program's under such a name. The last close of a
// large copy frees its blocks, which takes a while: a caller on the window's thread runs this
// beside it.
void removeLeftScratchCopies(const SaveFolder& folder, const SQLiteDatabase& working);
// Whether the folder holds anything named as a scratch copy or its journal: what the clean-up
// looks at (a look at the folder's names only).
bool anyNamedAsScratchCopies(const SaveFolder& folder);

// A new file beside the target, in the folder the save holds, held for as long as it lives, so that
// the clean-up of another save leaves it alone. Removed when it goes, unless it has become the
// target. The folder must outlive it.
class ScratchCopy {
public:
    ScratchCopy() = default;
    ~ScratchCopy();
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

    // Makes the copy's file for the target `targetName` in `folder`, empty and held; the reason
    // when it cannot. `replaces` is the file it is to replace (empty: none). The copy has the old
    // target's permission bits from the start (the process's umask may only narrow them until they
    // are set exactly), and its group and owner where the system lets them be set, so the saved
    // file is no more readable than the one it replaces, and no less for those it was shared with;
    // a new target gets what every new file of the program gets.
    QString make(const SaveFolder& folder, const QString& targetName, const FileIdentity& replaces);
    // The name SQLite opens the copy by (in the folder held).
    QString path() const;
    // Removes the copy and lets go of it, unless it has become the target. The last close of a
    // large copy frees its blocks, which takes a while: a caller on the window's thread runs this
    // beside it.
    void discard();

    // Whether the rename may replace a file of the target's name: the one that was taken
    // (Replace), or none, where a file another program made meanwhile must not be replaced (NoFile).
    enum class Onto { Replace, NoFile };
    // Gives the finished copy the target's place and lets go of it: from then on it is the
    // target, which another save may replace in turn. The system's reason when it cannot, naming
    // the target as `shownTarget`. With Onto::NoFile and a file of that name there, nothing
    // changes, nothing is said (empty) and `madeMeanwhile` is set, on every file system: where a
    // rename cannot refuse to replace, the copy is given the name as a second name (a hard link),
    // then loses its own; where neither can be done, it is refused. With Onto::Replace and `taken`
    // the descriptor of the file taken, the copy and that file change places, where the file system
    // can do that in one step: when what came out is not the file taken (another program put a file
    // there meanwhile), they change back, nothing changes and `madeMeanwhile` is set. Where they
    // cannot change back, that file is given a name of its own (`<target>.kept-` and eight random
    // characters), which the words name, and the copy stays in its place. The file taken, once
    // out, loses its name.
    QString renameOnto(const QString& targetName, const QString& shownTarget, Onto onto = Onto::Replace,
                       bool* madeMeanwhile = nullptr, int taken = -1);

private:
    const SaveFolder* folder_ = nullptr;
    int fd_ = -1;
    QString name_;
};

}  // namespace DatabaseFiles
