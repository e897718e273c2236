#pragma once
// The words a refused Save Database gives after the file's name, as the tests expect them.

namespace SaveRefusals {

// Another process holds one of SQLite's locks on the file.
inline constexpr const char* kLocked =
    " is in use by another program, which holds it locked: end its transaction or close the file there, then save "
    "again.";
// Another program has the file open in write-ahead-log mode, its log holding nothing unwritten.
inline constexpr const char* kOpenInWal =
    " is open in write-ahead-log mode in another program: close the file there, then save again.";
// Another program's log beside the file holds changes not yet written into it.
inline constexpr const char* kWalHoldsChanges =
    "-wal beside it holds changes another program has not yet written into it: close the file in the other program, "
    "then save again.";
// Another copy of this program has the file open.
inline constexpr const char* kOtherCopy =
    " is open in another copy of this program: close it there (load another database in it, or quit it), then save "
    "again.";

}  // namespace SaveRefusals
