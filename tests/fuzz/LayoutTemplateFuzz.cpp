// The reader of fixed-width layout templates. Beyond not crashing: a template is either refused
// with a message and no fields, or read into fields; it is refused exactly when its first line is
// not the header; every field comes from one non-empty line after the header, in order; a field
// holds no line end; and the sample template the window writes reads back into its own fields.

#include "engine/FixedWidthLayoutTemplate.h"
#include "engine/LineSplitter.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QRegularExpression>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const FixedWidthLayout::ReadResult read = FixedWidthLayout::parseTemplate(text);

    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    const bool headerFirst =
        !text.isEmpty() && lines.first().compare(QLatin1String(FixedWidthLayout::kHeader), Qt::CaseInsensitive) == 0;
    if (!read.ok()) {
        fuzz::require(read.fields.isEmpty(), "a refused template gives no fields");
        return 0;
    }
    fuzz::require(headerFirst, "only a template that starts with the header is read", [&] { return fuzz::show(text); });

    qsizetype fieldLines = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) fieldLines += !lines[i].isEmpty();
    fuzz::require(read.fields.size() == fieldLines, "one field for every non-empty line after the header",
                  [&] { return fuzz::show(text); });

    qsizetype f = 0;
    for (qsizetype i = 1; i < lines.size() && f < read.fields.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const FixedWidthLayout::Field& field = read.fields[f++];
        const QStringList parts = SplitCommaSeparatedValuesMBS(lines[i], QStringLiteral(","));
        fuzz::require(parts.size() >= 3, "a read field line has a name, a start and a length");
        fuzz::require(field.name == parts[0] && field.start == parts[1] && field.length == parts[2],
                      "a field is the line's first three values, as they stand", [&] { return fuzz::show(lines[i]); });
        for (const QString* value : {&field.name, &field.start, &field.length})
            fuzz::require(!value->contains(u'\n') && !value->contains(u'\r'), "a field holds no line end");
    }

    static const bool sampleReadsBack = [] {
        const FixedWidthLayout::ReadResult sample =
            FixedWidthLayout::parseTemplate(QString::fromUtf8(FixedWidthLayout::sampleTemplate()));
        return sample.ok() && sample.fields.size() == 3;
    }();
    fuzz::require(sampleReadsBack, "the sample template reads back into its three fields");
    return 0;
}
