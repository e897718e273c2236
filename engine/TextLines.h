#pragma once
// Lines of a data file, held as UTF-8 bytes (half the memory of UTF-16 for the usual data),
// and the reading of a data file into them.

#include <QString>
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

// Reads a whole data file into lines. A UTF-8 byte-order mark is removed; a file that is not
// valid UTF-8 is read as Latin-1 so no byte is lost. LF, CR LF and lone CR end a line; a final
// line end adds no empty line; an empty file gives no lines. Throws std::runtime_error when the
// file cannot be opened or read. Yields through `yield` (when given) between chunks.
LineList readDataFile(const QString& path, UiYield* yield = nullptr);

}  // namespace TextLines
