#include "engine/LinePreparation.h"

#include "engine/FixedWidthCut.h"
#include "engine/LineSplitter.h"
#include "engine/LoadRefused.h"
#include "engine/SkippedLines.h"
#include "engine/SqlLog.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Logged before each line removed because it holds the known header line (a repeated header).
const QString kSkippedHeaderLine = QStringLiteral("Skipped - Header line");

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool asciiEqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

}  // namespace

// Case-blind containment. ASCII texts are compared byte-wise; anything else goes through the
// text type so that every letter case rule applies.
class LinePreparer::NoCaseText {
public:
    explicit NoCaseText(const QString& text) : text_(text), utf8_(text.toStdString()), ascii_(TextLines::isAscii(utf8_)) {}
    bool empty() const { return utf8_.empty(); }

    bool containedIn(std::string_view line) const {
        if (ascii_ && TextLines::isAscii(line)) {
            if (utf8_.size() > line.size()) return false;
            const char first = asciiLower(utf8_[0]);
            const char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - ('a' - 'A')) : first;
            for (size_t i = 0; i + utf8_.size() <= line.size(); ++i) {
                if (line[i] != first && line[i] != firstUpper) continue;
                if (asciiEqualsNoCase(line.substr(i, utf8_.size()), utf8_)) return true;
            }
            return false;
        }
        return TextLines::toQString(line).contains(text_, Qt::CaseInsensitive);
    }

    bool beginsLine(std::string_view line) const {
        if (ascii_ && TextLines::isAscii(line.substr(0, utf8_.size())))
            return line.size() >= utf8_.size() && asciiEqualsNoCase(line.substr(0, utf8_.size()), utf8_);
        return TextLines::toQString(line).startsWith(text_, Qt::CaseInsensitive);
    }

private:
    QString text_;
    std::string utf8_;
    bool ascii_;
};

namespace {

// Appends one fixed-width field to a Tab-delimited line. A field holding a Tab or a double quote
// is written quoted, with inner double quotes doubled, so that the splitter reads back exactly
// this text as one field.
void appendCutField(std::string& out, std::string_view field) {
    if (std::none_of(field.begin(), field.end(), [](char c) { return c == '\t' || c == '"'; })) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Position of the next Tab, backslash, backslash, n (or N) at or after `from`; npos when none.
size_t findEscape(const std::string& line, size_t from) {
    for (size_t at = line.find("\t\\\\", from); at != std::string::npos; at = line.find("\t\\\\", at + 1))
        if (at + 3 < line.size() && asciiLower(line[at + 3]) == 'n') return at;
    return std::string::npos;
}

// Replaces every Tab, backslash, backslash, n (either letter case) by backslash, backslash, n.
void dropTabBeforeEscape(std::string& line, std::string& buffer) {
    size_t at = findEscape(line, 0);
    if (at == std::string::npos) return;
    buffer.clear();
    size_t copied = 0;
    for (; at != std::string::npos; at = findEscape(line, copied)) {
        buffer.append(line, copied, at - copied);
        buffer.append("\\\\n");
        copied = at + 4;
    }
    buffer.append(line, copied, std::string::npos);
    line.swap(buffer);
}

// Doubles every single quote.
void doubleSingleQuotes(std::string& line, std::string& buffer) {
    const char* p = static_cast<const char*>(std::memchr(line.data(), '\'', line.size()));
    if (!p) return;
    buffer.clear();
    buffer.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\'') buffer.push_back('\'');
        buffer.push_back(c);
    }
    line.swap(buffer);
}

}  // namespace

LinePreparer::LinePreparer(ClassDataFile& record, size_t lineCount, SqlLog& log)
    : fixedWidth_(record.IsFixedWidth),
      starts_(record.IsFixedDefineFieldsStarts),
      lengths_(record.IsFixedDefineFieldsLengths),
      skipped_(log),
      repeatedHeaders_(log, kSkippedHeaderLine) {
    if (fixedWidth_) {
        // Cut lines are Tab-delimited, one field per start; a header line stays as it is. The
        // counts are checked whatever the head holds: lines may still follow it in the file.
        if (lengths_.size() < starts_.size())
            throw LoadRefused(TooFewLengthsReason(starts_.size(), lengths_.size()));
        record.DelimiterGuessed = QStringLiteral("\t");
        record.DelimiterGuessedFieldUbound = static_cast<qint64>(starts_.size()) - 1;
    }
    if (record.HasHeadersAtLineZero && lineCount == 0) throw std::out_of_range("no header line to remove");

    headerLine_ = std::make_unique<NoCaseText>(record.HeaderLineKnown);
    ignorePrefix_ = std::make_unique<NoCaseText>(record.IgnoreLinesBeginningWith);
    delimiter_ = LineSplitter::delimiterOf(record.DelimiterGuessed);
    expectedUbound_ = record.DelimiterGuessedFieldUbound;
    // A number read from a settings file may be any number: the count saturates, never overflows
    // (such settings are refused before a load prepares a line).
    account_.expectedFields = expectedUbound_ < std::numeric_limits<qint64>::max() ? expectedUbound_ + 1 : expectedUbound_;
    // The escape step takes away a Tab in front of backslash, backslash, n. It never takes away
    // a Tab that separates fields: not in a Tab-delimited file (a Windows share path such as
    // \\nas01\share would lose its field and its row), and not in cut fixed-width lines, whose
    // Tabs are the separators the cut wrote.
    escapeStep_ = !fixedWidth_ && delimiter_ != "\t";
}

LinePreparer::~LinePreparer() = default;

QString LinePreparer::TooFewLengthsReason(qsizetype starts, qsizetype lengths) {
    return QStringLiteral("its fixed-width settings give %1 %2 but only %3 %4")
        .arg(starts)
        .arg(starts == 1 ? QStringLiteral("field start") : QStringLiteral("field starts"))
        .arg(lengths)
        .arg(lengths == 1 ? QStringLiteral("length") : QStringLiteral("lengths"));
}

std::string_view LinePreparer::cutFixedWidth(std::string_view line) {
    cut_.clear();
    // The line is looked at once, not once a field: a line of many fields costs its length.
    const FixedWidth::LineCut fields(line);
    for (qsizetype j = 0; j < starts_.size(); ++j) {
        if (j > 0) cut_.push_back('\t');
        appendCutField(cut_, fields.field(starts_[j], lengths_[j]));
    }
    return cut_;
}

const std::vector<std::string_view>* LinePreparer::prepare(std::string_view line) {
    ++account_.lines;
    // Told from the line as the file holds it: the cut of a blank fixed-width line holds Tabs.
    const bool blank = IsBlankLine(line);
    if (fixedWidth_) line = cutFixedWidth(line);
    if (!headerLine_->empty() && headerLine_->containedIn(line)) {
        repeatedHeaders_.add(line);
        ++account_.repeatedHeaders;
        return nullptr;
    }
    // The escape step and the quote doubling change only lines holding a backslash or a quote;
    // any other line is used as it stands.
    bool inWork = false;
    auto toWork = [&] {
        if (!inWork) work_.assign(line);
        inWork = true;
    };
    if (escapeStep_ && std::memchr(line.data(), '\\', line.size())) {
        toWork();
        dropTabBeforeEscape(work_, buffer_);
        line = work_;
    }
    if (std::memchr(line.data(), '\'', line.size())) {
        toWork();
        doubleSingleQuotes(work_, buffer_);
        line = work_;
    }
    if (!ignorePrefix_->empty() && ignorePrefix_->beginsLine(line)) {
        ++account_.ignored;
        return nullptr;
    }
    const std::vector<std::string_view>& fields = splitter_.split(line, delimiter_);
    if (static_cast<qint64>(fields.size()) - 1 != expectedUbound_) {
        skipped_.add(line);
        ++account_.wrongFields[static_cast<qint64>(fields.size())];
        return nullptr;
    }
    ++account_.kept;
    if (blank) ++account_.blankKept;
    prepared_ = line;
    return &fields;
}

void LinePreparer::finish() {
    skipped_.finish();
    repeatedHeaders_.finish();
}

std::string_view StoredValue(std::string_view field, std::string& buffer) {
    if (!std::memchr(field.data(), '\'', field.size())) return field;
    buffer.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        buffer.push_back(field[i]);
        if (field[i] == '\'' && i + 1 < field.size() && field[i + 1] == '\'') ++i;
    }
    return buffer;
}
