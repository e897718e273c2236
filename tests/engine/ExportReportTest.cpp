// The export report's text: quoting only where a field needs it, the shapes of small reports, and
// the streamed file text equal to the whole text.

#include "engine/ExportReport.h"
#include "support/RecordSets.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Headings and cells that need quoting with one separator or the other, or none at all.
ExportReport awkwardReport() {
    return ExportReport({"id", "name, full", "say \"hi\""},
                        records({"id", "name, full", "say \"hi\""},
                                {{"1", "Smith, Jo", "tab\there"},
                                 {"2", "two\r\nlines", "a \"quote\""},
                                 {"3", "~delimiter~", nullptr},
                                 {"", "", ""},
                                 {"é", "lf\nonly", "cr\ronly"}}));
}

TEST(ExportFormat, TabAndCsvQuoteOnlyWhereAFieldNeedsIt) {
    const ExportReport report = awkwardReport();
    EXPECT_EQ(report.text(QChar(u'\t')),
              "id\tname, full\t\"say \"\"hi\"\"\"\r\n"
              "1\tSmith, Jo\t\"tab\there\"\r\n"
              "2\t\"two\r\nlines\"\t\"a \"\"quote\"\"\"\r\n"
              "3\t~delimiter~\t\r\n"
              "\t\t\r\n"
              "é\t\"lf\nonly\"\t\"cr\ronly\"\r\n");
    EXPECT_EQ(report.text(QChar(u',')),
              "id,\"name, full\",\"say \"\"hi\"\"\"\r\n"
              "1,\"Smith, Jo\",tab\there\r\n"
              "2,\"two\r\nlines\",\"a \"\"quote\"\"\"\r\n"
              "3,~delimiter~,\r\n"
              ",,\r\n"
              "é,\"lf\nonly\",\"cr\ronly\"\r\n");
}

TEST(ExportFormat, SmallShapes) {
    struct Case {
        const char* name;
        ExportReport report;
        QString tab;
    } cases[] = {
        {"no rows: heading line only", ExportReport({"a", "b"}, records({"a", "b"}, {})), "a\tb\r\n"},
        {"no list at all: one empty heading", ExportReport({}, nullptr), "\r\n"},
        {"one column: no separator", ExportReport({"only"}, records({"only"}, {{"x"}, {"y"}})), "only\r\nx\r\ny\r\n"},
        {"empty cells of three columns", ExportReport({"a", "b", "c"}, records({"a", "b", "c"}, {{"", "", ""}})),
         "a\tb\tc\r\n\t\t\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.report.text(QChar(u'\t')), c.tab) << c.name;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(c.report.writeTo(out, QChar(u'\t')));
        EXPECT_EQ(out.data(), c.tab.toUtf8()) << c.name;
    }
}

TEST(ExportFormat, StreamedFileTextEqualsTheWholeTextAcrossChunks) {
    // More than one write chunk of text.
    RecordSetBuilder rs(QStringList{"n", "text"});
    for (int i = 0; i < 60000; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray t = (i % 7 == 0) ? QByteArray("has,comma and \"quote\"") : QByteArray("plain text value");
        rs.appendCell(n.constData(), n.size(), false);
        rs.appendCell(t.constData(), t.size(), false);
        rs.finishRow();
    }
    const ExportReport report({"n", "text"}, rs.finish());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(report.writeTo(out, QChar(u',')));
    EXPECT_GT(out.data().size(), 1 << 20);
    EXPECT_EQ(out.data(), report.text(QChar(u',')).toUtf8());
}

}  // namespace
