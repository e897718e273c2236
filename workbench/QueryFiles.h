#pragma once
// Load Query and Save Query: the query editor's text to and from text files, proposed in the
// current project's "Queries" folder.
//
// A query file is read as a data file is (TextLines::decodeText): UTF-8 without its byte-order
// mark, UTF-16 with a byte-order mark, otherwise Windows-1252. A saved file holds the editor text
// exactly, in UTF-8, with nothing added; its line ends are those of the query file last loaded
// into the editor ("\n" until then), so a UTF-8 query without a mark loaded and saved again is the
// same file byte for byte. Files are written whole or not at all: a failed save reports
// "Couldn't write" with the reason and leaves an existing file as it was.

#include "engine/CommandOutcome.h"

#include <QString>

class QueryTextArea;
class Session;

namespace QueryFiles {
// The file-type filter of the query dialogs: "Text", txt.
QString TextFilter();

// Menu command Load Query: guard (Refused), open dialog in "Queries", then LoadQueryFrom.
CommandOutcome LoadQuery(Session& session, QueryTextArea& editor);
// Puts the whole file into the editor, marks it "Saved" and lists it in File Activity ("Query
// Read"). A missing file changes nothing (Done); a file that cannot be read shows "Can't read"
// (Failed); a file the editor cannot lay out in good time (more than kMostEditorCharacters
// characters in all, long lines past their bounds, a line that costs more than
// kLongestEditorLineToLayOut plain characters' worth, or a character with more than 30 combining
// marks) shows "Can't load <file>: the query holds …" or "…: line N holds …" and leaves the editor
// and File Activity as they were (Failed).
CommandOutcome LoadQueryFrom(Session& session, QueryTextArea& editor, const QString& path);

// Menu command Save Query: guard (Refused), save dialog proposing the first comment's text +
// ".txt" ("Query.txt" when the text has no usable comment) in "Queries", then SaveQueryTo.
CommandOutcome SaveQuery(Session& session, QueryTextArea& editor);
// Writes the editor text to the file and marks the editor "Saved"; a failure shows
// "Couldn't write (<reason>)" (Failed), and a file on a file system mounted read-only
// "Couldn't write <file>: the file system it is on is read-only".
CommandOutcome SaveQueryTo(Session& session, QueryTextArea& editor, const QString& path);

// The line end a text uses most ("\n", "\r\n" or "\r"); "\n" for a text without line ends.
QString DominantLineEnd(const QString& text);
}  // namespace QueryFiles
