/*
 * Reads and writes fixed-width layout templates: text whose first line is kHeader, followed by one
 * name, start and length line per field. readTemplateFile reads the file through TextLines, joins
 * its lines with LF and hands the text to parseTemplate. writeSampleTemplate writes the sample
 * through FileWrite::writeWhole, so a failed write leaves the old file as it was. Every failure
 * comes back as message text, not as an exception.
 */
#include "engine/FixedWidthLayoutTemplate.h"

#include "engine/FileWrite.h"
#include "engine/LineSplitter.h"
#include "engine/ShownName.h"
#include "engine/TextLines.h"

#include <QDir>
#include <QStringList>
#include <exception>

namespace FixedWidthLayout {

namespace {

// The lines of a text, cut at LF, CR LF and lone CR.
QStringList linesOf(const QString& text) {
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
        lines << text.mid(from, i - from);
        // CR LF ends one line, not two: "a\r\nb" gives "a", "b", while "a\r\rb" gives "a", "",
        // "b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        from = i + 1;
    }
    // A text that ends with a line end adds no empty last line.
    if (from < text.size()) lines << text.mid(from);
    return lines;
}

QString missingHeader() { return QStringLiteral("Missing header row: ") + QLatin1String(kHeader); }

}  // namespace

ReadResult parseTemplate(const QString& text) {
    const QStringList lines = linesOf(text);
    // The whole first line must equal the header, case ignored; blanks after it make it fail.
    if (lines.isEmpty() || lines.front().compare(QLatin1String(kHeader), Qt::CaseInsensitive) != 0)
        return {{}, missingHeader()};

    ReadResult result;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Empty lines are skipped but still counted, so i + 1 in the message is the line's number
        // in the file.
        if (line.isEmpty()) continue;
        const QStringList parts = SplitCommaSeparatedValuesMBS(line, QStringLiteral(","));
        // Parts after the third are ignored.
        if (parts.size() < 3)
            return {{},
                    QStringLiteral("Line %1 of the template needs a name, a start and a length: %2").arg(i + 1).arg(line)};
        // Start and length stay text, unchecked here; the fields model checks them at Accept.
        result.fields.append({parts[0], parts[1], parts[2]});
    }
    return result;
}

ReadResult readTemplateFile(const QString& path) {
    LineList lines;
    try {
        lines = TextLines::readDataFile(path);
    } catch (const TextLines::CannotOpenError& cannotOpen) {
        return {{}, QStringLiteral("The template could not be read: ") +
                        cannotOpen.problem().about(ShownPath(path))};
    } catch (const std::exception&) {
        return {{}, QStringLiteral("The template could not be read: ") + ShownPath(path)};
    }
    QStringList text;
    text.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) text << TextLines::toQString(line);
    return parseTemplate(text.join(QLatin1Char('\n')));
}

QByteArray sampleTemplate() {
    // The sample uses CR LF line ends, which linesOf reads as single line ends.
    return QByteArray(kHeader) +
           "\r\n"
           "LastName,1,50\r\n"
           "FirstName,51,30\r\n"
           "MiddleName,81,30\r\n";
}

QString writeSampleTemplate(const QString& path) {
    const FileWrite::Outcome written = FileWrite::writeWhole(path, sampleTemplate());
    if (written) return {};
    return QStringLiteral("The template could not be written: ") + ShownPath(path) +
           QStringLiteral(" (") + written.reason + QLatin1Char(')');
}

}  // namespace FixedWidthLayout
