// Data file analysis: is the file fixed width, which delimiter splits its lines, and is line 0
// a header of usable column names. Only the first lines are read (at most 501 for the width
// test, 101 for the delimiter guess), so these loops are short and never yield.

#include "engine/ClassDataFile.h"
#include "engine/LineSplitter.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace {

// Lines after line 0 compared with it for the fixed-width test and for the delimiter guess.
constexpr size_t kFixedWidthWindow = 500;
constexpr size_t kDelimiterWindow = 100;

// Delimiter candidates in order of priority: comma, blank, Tab.
constexpr std::string_view kCandidates[] = {",", " ", "\t"};

// The numeric test of the header guess. A number is an optional sign, then digits with at most
// one decimal point (at least one digit: "7", "3.5", ".5", "5."), then an optional exponent
// ("1e5", "2.5E-3"). Only ASCII digits count; no thousands separators. Nothing else may stand
// before or after it: surrounding white space makes a text not a number (the header guess trims
// before its second numeric test). The empty text and a text of white space only are not numbers,
// so a field that consists only of removed characters (a lone "/" or ":") is no number either.
bool readsAsNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("\\A[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
    return number.match(text).hasMatch();
}

void throwIfEmpty(const LineList& lines) {
    if (lines.empty()) throw std::out_of_range("the data file has no line 0");
}

}  // namespace

void ClassDataFile::AnalyseFile(SqlLog* log, UiYield* yield) {
    throwIfEmpty(FileLines);

    // Fixed width: line 0 and every line up to line 500 have the same length in characters.
    const qsizetype width = TextLines::charCount(FileLines[0]);
    IsFixedWidthSize = width;
    IsFixedWidth = true;
    const size_t lastWidthLine = std::min(FileLines.size() - 1, kFixedWidthWindow);
    for (size_t i = 1; i <= lastWidthLine; ++i) {
        if (TextLines::charCount(FileLines[i]) != width) {
            IsFixedWidth = false;
            IsFixedWidthSize = 0;
            break;  // the outcome cannot change any more
        }
    }
    if (IsFixedWidth) return;

    DelimiterGuessed = subGuessDelimiter(FileLines);
    if (!DelimiterGuessed.isEmpty() && subGuessIfHeader(FileLines, DelimiterGuessed, log, yield)) HasHeadersAtLineZero = true;
}

QString ClassDataFile::subGuessDelimiter(const LineList& lines) {
    throwIfEmpty(lines);
    DelimiterGuessedFieldUbound = 0;

    constexpr size_t kCount = std::size(kCandidates);
    LineSplitter splitter;
    qsizetype reference[kCount];
    qsizetype lastCount[kCount] = {};
    bool holds[kCount];
    for (size_t c = 0; c < kCount; ++c) {
        reference[c] = splitter.upperBound(lines[0], kCandidates[c]);
        holds[c] = true;
    }

    // Every non-empty line among lines 1 to 100 must split into as many fields as line 0, and
    // line 0 must hold the candidate at all. Empty lines are passed over, so when every examined
    // line is empty (or there is none) all candidates hold and the comma wins with upper bound 0.
    const size_t lastLine = std::min(lines.size() - 1, kDelimiterWindow);
    for (size_t i = 1; i <= lastLine; ++i) {
        if (lines[i].empty()) continue;
        for (size_t c = 0; c < kCount; ++c) {
            lastCount[c] = splitter.upperBound(lines[i], kCandidates[c]);
            if (reference[c] == 0 || lastCount[c] != reference[c]) holds[c] = false;
        }
    }

    for (size_t c = 0; c < kCount; ++c) {
        if (holds[c]) {
            DelimiterGuessedFieldUbound = lastCount[c];
            return TextLines::toQString(kCandidates[c]);
        }
    }
    return {};
}

bool ClassDataFile::subGuessIfHeader(const LineList& lines, const QString& delimiter, SqlLog* log, UiYield* yield) {
    throwIfEmpty(lines);

    HeadersGuessed.clear();
    {
        LineSplitter splitter;
        const std::string delim = TextLines::toUtf8(delimiter);
        for (std::string_view field : splitter.split(lines[0], delim)) HeadersGuessed.append(TextLines::toQString(field));
    }

    // Five passes, each refusing the header at the first field that meets its condition. Dates,
    // times, signed numbers and numbers written with blanks are refused by the second pass.
    // Trimming removes Unicode white space (blanks, Tabs, no-break spaces and the like).
    static const QRegularExpression dateTimeMarks(QStringLiteral("[/\\\\\\-: ]"));
    for (const QString& field : std::as_const(HeadersGuessed))
        if (field.isEmpty()) return false;
    for (const QString& field : std::as_const(HeadersGuessed))
        if (readsAsNumber(QString(field).remove(dateTimeMarks))) return false;
    for (const QString& field : std::as_const(HeadersGuessed))
        if (field.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            field.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    for (const QString& field : std::as_const(HeadersGuessed))
        if (readsAsNumber(field.trimmed())) return false;
    for (const QString& field : std::as_const(HeadersGuessed))
        if (field.trimmed() == QLatin1String("-")) return false;

    return subSqlColumnNameUsable(HeadersGuessed, log, yield);
}
