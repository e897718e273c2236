// Data file analysis: is the file fixed width, which delimiter splits its lines, and is line 0
// a header of usable column names. Only the first lines are read (at most 501 for the width
// test, 101 records for the delimiter guess), so these loops are short and never yield.
//
// The width test looks at the lines as they stand. For comma and Tab the delimiter guess and the
// header look at records, in which a quoted field may run over line breaks (QuotedRecords); for
// the blank at plain lines.

#include "engine/ClassDataFile.h"
#include "engine/LineSplitter.h"
#include "engine/QuotedRecords.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace {

// Lines after line 0 compared with it for the fixed-width test and for the delimiter guess.
constexpr size_t kFixedWidthWindow = 500;
constexpr size_t kDelimiterWindow = 100;

// Delimiter candidates: comma, blank, Tab.
constexpr std::string_view kCandidates[] = {",", " ", "\t"};
// The order in which a candidate that holds is chosen: comma first, then Tab before blank, so
// that a Tab-delimited export whose values hold blanks ("New York") stays Tab-delimited. A Tab
// that holds splits every examined line into two or more fields (a candidate missing from line 0
// is ruled out), so this only decides between two candidates that both truly split the lines.
constexpr size_t kChoiceOrder[] = {0, 2, 1};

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
    if (DelimiterGuessed.isEmpty()) return;
    const std::string delimiter = LineSplitter::delimiterOf(DelimiterGuessed);
    const bool header = QuotedRecords::appliesTo(delimiter)
                            ? subGuessIfHeader(QuotedRecords::head(FileLines, delimiter, 1), DelimiterGuessed, log, yield)
                            : subGuessIfHeader(FileLines, DelimiterGuessed, log, yield);
    if (header) HasHeadersAtLineZero = true;
}

QString ClassDataFile::subGuessDelimiter(const LineList& lines) {
    throwIfEmpty(lines);
    DelimiterGuessedFieldUbound = 0;

    constexpr size_t kCount = std::size(kCandidates);
    LineSplitter splitter;
    qsizetype lastCount[kCount] = {};
    bool holds[kCount];

    // Every non-empty line among lines 1 to 100 must split into as many fields as line 0, and
    // line 0 must hold the candidate at all. Empty lines are passed over, so when every examined
    // line is empty (or there is none) all candidates hold and the comma wins with upper bound 0.
    // Comma and Tab count records, the blank plain lines.
    for (size_t c = 0; c < kCount; ++c) {
        const std::string_view candidate = kCandidates[c];
        LineList records;
        if (QuotedRecords::appliesTo(candidate)) records = QuotedRecords::head(lines, candidate, kDelimiterWindow + 1);
        const LineList& examined = QuotedRecords::appliesTo(candidate) ? records : lines;

        const qsizetype reference = splitter.upperBound(examined[0], candidate);
        holds[c] = true;
        const size_t last = std::min(examined.size() - 1, kDelimiterWindow);
        for (size_t i = 1; i <= last; ++i) {
            if (examined[i].empty()) continue;
            lastCount[c] = splitter.upperBound(examined[i], candidate);
            if (reference == 0 || lastCount[c] != reference) {
                holds[c] = false;
                break;  // the outcome for this candidate cannot change any more
            }
        }
    }

    for (size_t c : kChoiceOrder) {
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
        const std::string delim = LineSplitter::delimiterOf(delimiter);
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

bool AnalysisWindow::enough(const LineList& lines) {
    // The records are counted even when there are lines enough, so that the count never falls
    // behind the lines.
    const size_t comma = commaRecords_.count(lines);
    const size_t tab = tabRecords_.count(lines);
    return lines.size() > kFixedWidthWindow && comma > kDelimiterWindow && tab > kDelimiterWindow;
}
