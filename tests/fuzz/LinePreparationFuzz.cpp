// The line preparation with any record settings. Beyond not crashing: every kept line has the
// expected field count; a fixed-width cut always gives one field per defined field; and, without
// header-line and prefix filters, every line is either kept or logged as skipped.

#include "engine/LinePreparation.h"
#include "engine/LineSplitter.h"
#include "engine/LoadRefused.h"
#include "engine/SqlLog.h"
#include "tests/fuzz/FuzzSupport.h"

#include <stdexcept>

namespace {
const char* const kDelimiters[] = {",", " ", "\t", ";"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    ClassDataFile record;
    const uint8_t flags = input.byte();
    record.IsFixedWidth = flags & 1;
    record.HasHeadersAtLineZero = flags & 2;
    const bool filterHeader = flags & 4;
    const bool filterPrefix = flags & 8;
    const bool missingLength = flags & 64;
    record.DelimiterGuessed = QString::fromLatin1(kDelimiters[(flags >> 4) & 3]);
    const int fieldsWanted = input.byte() % 8;
    record.DelimiterGuessedFieldUbound = fieldsWanted - 1;
    if (record.IsFixedWidth) {
        for (int i = 0; i < fieldsWanted; ++i) {
            record.IsFixedDefineFieldsStarts.append(static_cast<int8_t>(input.byte()));
            record.IsFixedDefineFieldsLengths.append(static_cast<int8_t>(input.byte()));
        }
        if (missingLength && !record.IsFixedDefineFieldsLengths.isEmpty()) record.IsFixedDefineFieldsLengths.removeLast();
    }
    if (filterHeader) record.HeaderLineKnown = QString::fromStdString(fuzz::asUtf8(input.piece(6)));
    if (filterPrefix) record.IgnoreLinesBeginningWith = QString::fromStdString(fuzz::asUtf8(input.piece(4)));
    std::vector<std::string> lines = fuzz::splitLines(fuzz::asUtf8(input.rest()));
    if (lines.size() > 900) lines.resize(900);  // well below the point where skipped lines are only counted
    const size_t header = record.HasHeadersAtLineZero ? 1 : 0;

    SqlLog log;
    std::vector<std::string> kept;
    try {
        LinePreparer preparer(record, lines.size(), log);
        // The header line is not given to the preparer.
        for (size_t i = header; i < lines.size(); ++i) {
            const std::vector<std::string_view>* fields = preparer.prepare(lines[i]);
            if (!fields) continue;
            fuzz::require(static_cast<qint64>(fields->size()) - 1 == record.DelimiterGuessedFieldUbound,
                          "the fields handed on are as many as expected", [&] { return fuzz::show(lines[i]); });
            kept.emplace_back(preparer.prepared());
        }
        preparer.finish();
    } catch (const LoadRefused&) {
        // A fixed-width field without a length, whatever lines there are.
        fuzz::require(record.IsFixedWidth && record.IsFixedDefineFieldsLengths.size() < record.IsFixedDefineFieldsStarts.size(),
                      "only fixed-width settings with too few lengths are refused so");
        return 0;
    } catch (const std::out_of_range&) {
        // A header to remove from no lines.
        fuzz::require(record.HasHeadersAtLineZero && lines.empty(), "only impossible settings are refused");
        return 0;
    }

    const std::string delimiter = record.DelimiterGuessed.toStdString();
    const qint64 ubound = record.DelimiterGuessedFieldUbound;
    if (record.IsFixedWidth) {
        fuzz::require(delimiter == "\t" && ubound == record.IsFixedDefineFieldsStarts.size() - 1,
                      "a fixed-width cut gives Tab-delimited fields, one per defined field");
    }
    LineSplitter splitter;
    for (const std::string& line : kept)
        fuzz::require(splitter.upperBound(line, delimiter) == ubound, "every kept line has the expected field count",
                      [&] { return fuzz::show(line); });
    fuzz::require(kept.size() + header <= lines.size() || lines.empty(), "no line is added");

    if (!filterHeader && !filterPrefix) {
        qsizetype skipped = 0;
        for (const QString& entry : log.lines()) skipped += entry == QLatin1String("Skipped - Columns <>");
        fuzz::require(kept.size() + static_cast<size_t>(skipped) + header == lines.size(),
                      "every line is kept or logged as skipped");
        if (record.IsFixedWidth && !record.IsFixedDefineFieldsStarts.isEmpty())
            fuzz::require(skipped == 0, "a fixed-width cut never gives a wrong field count");
    }
    return 0;
}
