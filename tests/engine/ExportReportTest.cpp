// The export report's text: quoting only where a field needs it, the shapes of small reports, and
// the streamed file text equal to the whole text.

#include "engine/ExportReport.h"
#include "support/RecordSets.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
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

// A CSV reader takes an empty line for no record at all, so a line whose only field is empty is
// written as "" with the comma; with Tab (read back by splitting lines) it stays an empty line.
// Every other line is as before, an empty field among others included.
TEST(ExportFormat, ALoneEmptyFieldIsQuotedInCsvOnly) {
    struct Case {
        const char* name;
        ExportReport report;
        QByteArray tab;
        QByteArray csv;
    } cases[] = {
        {"one column: empty text, NULL, a value",
         ExportReport({"v"}, records({"v"}, {{""}, {nullptr}, {"x"}})),
         "v\r\n\r\n\r\nx\r\n", "v\r\n\"\"\r\n\"\"\r\nx\r\n"},
        {"one column with an empty heading", ExportReport({""}, records({""}, {{"y"}, {""}})),
         "\r\ny\r\n\r\n", "\"\"\r\ny\r\n\"\"\r\n"},
        {"no list at all: one empty heading", ExportReport({}, nullptr), "\r\n", "\"\"\r\n"},
        {"two columns both empty", ExportReport({"a", "b"}, records({"a", "b"}, {{"", nullptr}, {"", "z"}})),
         "a\tb\r\n\t\r\n\tz\r\n", "a,b\r\n,\r\n,z\r\n"},
        {"one column of a quoted value", ExportReport({"q"}, records({"q"}, {{"a,\"b\""}, {"t\tu"}})),
         "q\r\n\"a,\"\"b\"\"\"\r\n\"t\tu\"\r\n", "q\r\n\"a,\"\"b\"\"\"\r\nt\tu\r\n"},
    };
    for (const Case& c : cases) {
        for (const auto& [separator, expected] : {std::pair{QChar(u'\t'), c.tab}, std::pair{QChar(u','), c.csv}}) {
            EXPECT_EQ(c.report.text(separator).toUtf8(), expected) << c.name;
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            ASSERT_TRUE(c.report.writeTo(out, separator));
            EXPECT_EQ(out.data(), expected) << c.name;
        }
    }
}

// The exported CSV of a one-column result read back by Python's csv module: every row is there,
// each with its one field.
TEST(ExportFormat, CsvReaderReadsEveryRowOfAOneColumnResult) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty()) << "python3 is not installed (scripts/install-deps.sh installs it)";
    const ExportReport report({"v"}, records({"v"}, {{""}, {nullptr}, {"x"}, {""}}));
    QBuffer exported;
    exported.open(QIODevice::WriteOnly);
    ASSERT_TRUE(report.writeTo(exported, QChar(u',')));
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import csv, io, json, sys\n"
                                         "text = io.TextIOWrapper(sys.stdin.buffer, encoding='utf-8', newline='')\n"
                                         "print(json.dumps(list(csv.reader(text))))\n")});
    ASSERT_TRUE(reader.waitForStarted());
    reader.write(exported.data());
    reader.closeWriteChannel();
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray(R"([["v"], [""], [""], ["x"], [""]])"));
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
