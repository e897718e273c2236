// The analysis of a data file's lines (fixed width, delimiter, header). Beyond not crashing: the
// fixed-width verdict matches the line lengths; a guessed delimiter splits line 0 and every
// examined line alike; a header guess has one non-empty name per field of the first record, each with its
// column-name form.

#include "engine/ClassDataFile.h"
#include "engine/LineSplitter.h"
#include "engine/SqlLog.h"
#include "engine/QuotedRecords.h"
#include "tests/fuzz/FuzzSupport.h"

#include <stdexcept>

namespace {

qsizetype characters(const std::string& utf8) { return static_cast<qsizetype>(QString::fromStdString(utf8).toStdU32String().size()); }

qsizetype fieldCount(const std::string& line, const std::string& delimiter) {
    LineSplitter splitter;
    return static_cast<qsizetype>(splitter.split(line, delimiter).size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::asUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string> lines = fuzz::splitLines(text);

    ClassDataFile record;
    record.FileLines.assign(lines.begin(), lines.end());
    SqlLog log;
    if (lines.empty()) {
        try {
            record.AnalyseFile(&log);
        } catch (const std::out_of_range&) {
            return 0;
        }
        fuzz::fail("a file without lines is refused");
    }
    record.AnalyseFile(&log);
    const std::string what = fuzz::show(text.substr(0, 300));

    // Fixed width: line 0 and every line up to line 500 have one length in characters.
    const qsizetype width = characters(lines[0]);
    bool sameWidth = true;
    for (size_t i = 1; i < lines.size() && i <= 500; ++i) sameWidth = sameWidth && characters(lines[i]) == width;
    fuzz::require(record.IsFixedWidth == sameWidth, "the fixed-width verdict matches the line lengths", what);
    fuzz::require(record.IsFixedWidthSize == (sameWidth ? width : 0), "the fixed width is line 0's length", what);
    if (record.IsFixedWidth) {
        fuzz::require(record.DelimiterGuessed.isEmpty() && !record.HasHeadersAtLineZero,
                      "a fixed-width file gets no delimiter and no header guess", what);
        return 0;
    }

    const std::string delimiter = record.DelimiterGuessed.toStdString();
    fuzz::require(delimiter.empty() || delimiter == "," || delimiter == " " || delimiter == "\t",
                  "the delimiter is comma, blank or Tab", what);
    if (!delimiter.empty() && text.find('"') == std::string::npos) {
        // Without quotes every line is one record: the examined lines all split alike.
        std::vector<size_t> examined;
        for (size_t i = 1; i < lines.size() && i <= 100; ++i)
            if (!lines[i].empty()) examined.push_back(i);
        if (examined.empty()) {
            fuzz::require(delimiter == "," && record.DelimiterGuessedFieldUbound == 0,
                          "with no line to compare the comma is taken with upper bound 0", what);
        } else {
            const qsizetype fields = fieldCount(lines[0], delimiter);
            fuzz::require(fields >= 2, "the delimiter splits line 0", what);
            for (size_t i : examined)
                fuzz::require(fieldCount(lines[i], delimiter) == fields, "every examined line splits like line 0", what);
            fuzz::require(record.DelimiterGuessedFieldUbound == fields - 1, "the upper bound is line 0's", what);
        }
    }

    if (record.HasHeadersAtLineZero) {
        fuzz::require(!delimiter.empty(), "a header needs a delimiter", what);
        // In comma and Tab files the header is the first record, which a quoted line break may
        // carry over several lines.
        const std::string first =
            QuotedRecords::appliesTo(delimiter) ? QuotedRecords::head(lines, delimiter, 1).front() : lines[0];
        fuzz::require(record.HeadersGuessed.size() == fieldCount(first, delimiter), "one name per field of record 0",
                      what);
        for (const QString& name : record.HeadersGuessed) fuzz::require(!name.isEmpty(), "no header name is empty", what);
        fuzz::require(record.HeadersCured.size() == record.HeadersGuessed.size(), "every name has its column form", what);
    }
    return 0;
}
