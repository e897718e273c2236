#pragma once
// Lines of a data file, held as UTF-8 bytes (half the memory of UTF-16 for the usual data),
// and the reading of a data file into them.

#include <QString>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class UiYield;

using LineList = std::vector<std::string>;

namespace TextLines {

// Number of characters (code points) of a UTF-8 text.
qsizetype charCount(std::string_view utf8);

// The part of a UTF-8 text starting at character index `start` (0-based) with at most
// `length` characters; empty when start lies at or past the end.
std::string_view charMid(std::string_view utf8, qsizetype start, qsizetype length);

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string toUtf8(const QString& text) { return text.toStdString(); }

// Whether the bytes are valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// The file's size or modification time changed while it was being read: what was read may be
// a part of it, or of two versions of it.
class FileChangedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole data file into lines.
// - A UTF-8 byte-order mark is removed.
// - A file that begins with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian), as
//   spreadsheets write "Unicode Text", is decoded as UTF-16 without its mark.
// - Any other file that is not valid UTF-8 is decoded as Windows-1252, so that the euro sign,
//   curly quotes and dashes read as written; the five bytes that code page leaves undefined (81,
//   8D, 8F, 90, 9D) become the characters of the same code, so no byte is lost.
// - LF, CR LF and lone CR end a line; a final line end adds no empty line; an empty file gives no
//   lines.
// Throws std::runtime_error when the file cannot be opened or read, and FileChangedError when its
// size or modification time after the read differ from those before it. Yields through `yield`
// (when given) between chunks.
LineList readDataFile(const QString& path, UiYield* yield = nullptr);

}  // namespace TextLines
