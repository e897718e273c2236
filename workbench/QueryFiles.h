#pragma once
// Load Query and Save Query: the query editor's text to and from text files, proposed in the
// current project's "Queries" folder.
//
// A saved file holds the editor text exactly, with nothing added; its line ends are those of
// the query file last loaded into the editor ("\n" until then), so a query loaded and saved
// again is the same file byte for byte. Files are written atomically: a failed save reports
// "Couldn't write" and leaves an existing file as it was.

#include <QString>

class QueryTextArea;

namespace QueryFiles {
// The file-type filters of the query and database dialogs.
QString TextFilter();  // "Text": txt
QString DBFilter();    // "DB": sqlite

// The project test of the commands that read or write project files: with no project open it
// shows "Select a Project Folder first" and answers false.
bool ProjectGuard();

// Menu command Load Query: guard, open dialog in "Queries", then LoadQueryFrom. Returns false
// after a normal run, true only after "Can't read" was shown.
bool LoadQuery(QueryTextArea& editor);
// Puts the whole file into the editor and marks it "Saved". A missing file changes nothing
// (false); a file that cannot be read shows "Can't read" (true).
bool LoadQueryFrom(QueryTextArea& editor, const QString& path);

// Menu command Save Query: guard, save dialog proposing the first comment's text + ".txt" in
// "Queries", then SaveQueryTo. Returns false after a normal run, true only after "Couldn't write".
bool SaveQuery(QueryTextArea& editor);
// Writes the editor text to the file and marks the editor "Saved"; a failure shows "Couldn't write".
bool SaveQueryTo(QueryTextArea& editor, const QString& path);

// The line end a text uses most ("\n", "\r\n" or "\r"); "\n" for a text without line ends.
QString DominantLineEnd(const QString& text);
}  // namespace QueryFiles
