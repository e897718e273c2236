// The line splitter on any line and delimiter. Beyond not crashing: a line without quotes splits
// into delimiter count + 1 fields that join back into the line; quotes only ever merge fields;
// fields written back in quotes split into the same fields; the text form agrees.

#include "engine/LineSplitter.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QStringList>

namespace {

const std::string_view kDelimiters[] = {",", " ", "\t", ";", "|", "\"", "\xC3\xA9", ""};

size_t occurrences(std::string_view line, std::string_view delimiter) {
    size_t n = 0;
    for (size_t at = line.find(delimiter); at != std::string_view::npos; at = line.find(delimiter, at + delimiter.size()))
        ++n;
    return n;
}

std::string inQuotes(std::string_view field) {
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const std::string_view delimiter = kDelimiters[input.byte() % std::size(kDelimiters)];
    const std::string line = input.rest();

    LineSplitter splitter;
    std::vector<std::string> fields;
    for (std::string_view f : splitter.split(line, delimiter)) fields.emplace_back(f);
    const std::string what = "line [" + fuzz::show(line) + "] delimiter [" + fuzz::show(delimiter) + "]";

    fuzz::require(!fields.empty(), "a split gives at least one field", what);
    fuzz::require(splitter.upperBound(line, delimiter) == static_cast<qsizetype>(fields.size()) - 1,
                  "the upper bound is the field count minus one", what);
    if (delimiter.empty()) {
        fuzz::require(fields.size() == 1 && fields[0] == line, "an empty delimiter gives the whole line", what);
        return 0;
    }

    const size_t count = occurrences(line, delimiter);
    size_t total = 0;
    for (const auto& f : fields) total += f.size();
    fuzz::require(fields.size() - 1 <= count, "quotes never add fields", what);
    fuzz::require(total + (fields.size() - 1) * delimiter.size() <= line.size(), "fields never hold more than the line",
                  what);

    if (line.find('"') == std::string::npos || delimiter == "\"") {
        fuzz::require(fields.size() == count + 1, "a line without quotes splits into delimiter count + 1 fields", what);
        std::string joined;
        for (size_t i = 0; i < fields.size(); ++i) joined += (i ? std::string(delimiter) : std::string()) + fields[i];
        fuzz::require(joined == line, "the fields of a line without quotes join into the line", what);
    }

    if (delimiter != "\"") {
        // Every field written in quotes, inner quotes doubled: the same fields come back.
        std::string rewritten;
        for (size_t i = 0; i < fields.size(); ++i) rewritten += (i ? std::string(delimiter) : std::string()) + inQuotes(fields[i]);
        std::vector<std::string> again;
        for (std::string_view f : splitter.split(rewritten, delimiter)) again.emplace_back(f);
        fuzz::require(again == fields, "quoted fields split into the same fields",
                      [&] { return what + " rewritten [" + fuzz::show(rewritten) + "]"; });
    }

    if (fuzz::validUtf8(line)) {
        // The text form of the split (import windows, templates) agrees on UTF-8 lines.
        const QStringList texts = SplitCommaSeparatedValuesMBS(QString::fromStdString(line), QString::fromUtf8(delimiter.data(), static_cast<qsizetype>(delimiter.size())));
        bool same = texts.size() == static_cast<qsizetype>(fields.size());
        for (qsizetype i = 0; same && i < texts.size(); ++i) same = texts[i].toStdString() == fields[static_cast<size_t>(i)];
        fuzz::require(same, "the text form splits as the byte form", what);
    }
    return 0;
}
