#pragma once
// Splits one delimited line into fields, with the double quote as quote character.
//
// Rules:
//  1. A result always comes back; a line without the delimiter, and the empty text, give one
//     field (the whole line). An empty delimiter gives one field, the whole line.
//  2. Every delimiter outside double quotes ends a field: n delimiters give n + 1 fields; two
//     delimiters in a row enclose an empty field.
//  3. A field that begins with a double quote (after blanks, unless the delimiter is the blank)
//     is quoted: delimiters inside it do not end it, the enclosing quotes are not part of it,
//     and a doubled quote inside stands for one quote. Blanks between the closing quote and the
//     next delimiter are dropped; other characters there are kept as they stand.
//  4. A double quote anywhere else in a field is an ordinary character, as in the common CSV
//     readers: the line 12",14" is two fields, 12" and 14".
//  5. A quote that opens a field but is never closed is an ordinary character too: that field
//     and the rest of the line are split as if it were unquoted.
//  6. When the delimiter is the double quote itself, quotes have no special meaning.
//  7. The delimiter is one character: a whole code point, so a character outside the Basic
//     Multilingual Plane (an emoji) is never cut to half of its surrogate pair.
//
// A quoted field may run over a line break once the lines have been joined into records
// (QuotedRecords): the splitter treats the line feed inside it like any other character.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

class LineSplitter {
public:
    // The delimiter a text names, as UTF-8: its first character, taken whole (both halves of a
    // surrogate pair). Empty for the empty text and for a text that begins with a lone surrogate,
    // which is no character.
    static std::string delimiterOf(const QString& text);

    // Splits `line` (UTF-8) at `delimiter` (one character as UTF-8, or empty). The views stay
    // valid until the next call or until `line` changes.
    const std::vector<std::string_view>& split(std::string_view line, std::string_view delimiter);

    // Number of fields minus one (the upper bound of the split).
    qsizetype upperBound(std::string_view line, std::string_view delimiter) {
        return static_cast<qsizetype>(split(line, delimiter).size()) - 1;
    }

private:
    std::string scratch_;
    std::vector<std::string_view> fields_;
};

// The same split on texts, for callers outside the hot paths (import windows, templates). The
// delimiter is the first character of `delimiter` (delimiterOf).
QStringList SplitCommaSeparatedValuesMBS(const QString& line, const QString& delimiter,
                                         const QString& quote = QStringLiteral("\""));
