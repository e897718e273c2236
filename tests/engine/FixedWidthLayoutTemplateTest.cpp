// Fixed-width layout templates: the sample the program writes, and what the reader accepts.
#include "engine/FixedWidthLayoutTemplate.h"

#include "support/EngineTest.h"
#include "support/Fifo.h"
#include "support/FileSizeLimit.h"

#include <QFileInfo>

namespace {

using FixedWidthLayout::Field;
using FixedWidthLayout::ReadResult;

// The error the parser gives whenever the first line is not this header (case aside), and also for
// empty text.
const QString kMissingHeader = QStringLiteral("Missing header row: FieldName,FieldStart,FieldLength");

// EngineTest supplies tmp, writeFile and readBytes.
class FixedWidthLayoutTemplateTest : public EngineTest {};

}  // namespace

// The sample's exact bytes: a header and three fields, each line ended by CR LF.
TEST_F(FixedWidthLayoutTemplateTest, SampleTemplateIsExactlyTheFourLinesEndedByCrLf) {
    const QByteArray expected =
        "FieldName,FieldStart,FieldLength\r\n"
        "LastName,1,50\r\n"
        "FirstName,51,30\r\n"
        "MiddleName,81,30\r\n";
    EXPECT_EQ(FixedWidthLayout::sampleTemplate(), expected);

    // Written to a new file and over an old, longer one: the file holds exactly those bytes.
    const QString fresh = tmp.filePath(QStringLiteral("FixedWidthSampleFormat.csv"));
    // An empty returned text means the write went through.
    EXPECT_EQ(FixedWidthLayout::writeSampleTemplate(fresh), QString());
    EXPECT_EQ(readBytes(fresh), expected);
    const QString old = writeFile(QStringLiteral("old.csv"), QByteArray(500, 'x'));
    // The old 500-byte file ends up holding only the sample, so nothing of its longer content is
    // left behind.
    EXPECT_EQ(FixedWidthLayout::writeSampleTemplate(old), QString());
    EXPECT_EQ(readBytes(old), expected);

    // The sample reads back as its three fields.
    const ReadResult back = FixedWidthLayout::readTemplateFile(fresh);
    EXPECT_EQ(back.error, QString());
    EXPECT_EQ(back.fields, (QList<Field>{{"LastName", "1", "50"}, {"FirstName", "51", "30"}, {"MiddleName", "81", "30"}}));
}

TEST_F(FixedWidthLayoutTemplateTest, AFailedWriteIsReportedAndLeavesWhatWasThere) {
    // A folder stands where the file should go; a file in a missing folder cannot be made.
    const QString folder = tmp.filePath(QStringLiteral("taken.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = tmp.filePath(QStringLiteral("no/such/folder/t.csv"));
    // Both failures report the prefix and the path in native separators; the reason after them is
    // left unchecked.
    for (const QString& path : {folder, missing}) {
        const QString message = FixedWidthLayout::writeSampleTemplate(path);
        EXPECT_TRUE(message.startsWith(QStringLiteral("The template could not be written: ") + QDir::toNativeSeparators(path)))
            << message.toStdString();
    }
    // The folder stays a folder, and nothing is made in the missing folders.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A disk that takes the file's first bytes only: the old template stays whole.
    const QString old = writeFile(QStringLiteral("old.csv"), "FieldName,FieldStart,FieldLength\r\nid,1,4\r\n");
    // The write runs with files held to 16 bytes, fewer than the sample needs, so it fails partway
    // and the reason reported is "File too large".
    const QString message = withFileSizeLimit(16, [&] { return FixedWidthLayout::writeSampleTemplate(old); });
    EXPECT_EQ(message, QStringLiteral("The template could not be written: ") + QDir::toNativeSeparators(old) +
                           QStringLiteral(" (File too large)"));
    EXPECT_EQ(readBytes(old), QByteArray("FieldName,FieldStart,FieldLength\r\nid,1,4\r\n"));
    // Besides the old bytes being intact, old.csv is the only file in the folder, so no partly
    // written file remains beside it.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.csv")});
}

TEST_F(FixedWidthLayoutTemplateTest, ParseTable) {
    const struct {
        const char* what;
        QString text;
        QList<Field> fields;
        QString error;
    } cases[] = {
        {"the sample", "FieldName,FieldStart,FieldLength\r\nLastName,1,50\r\nFirstName,51,30\r\n",
         {{"LastName", "1", "50"}, {"FirstName", "51", "30"}}, {}},
        {"header in lower case", "fieldname,fieldstart,fieldlength\nid,1,4\n", {{"id", "1", "4"}}, {}},
        {"header in mixed case, lone CR line ends", "FIELDNAME,fieldStart,FieldLENGTH\rid,1,4\rname,5,9",
         {{"id", "1", "4"}, {"name", "5", "9"}}, {}},
        {"header only", "FieldName,FieldStart,FieldLength\r\n", {}, {}},
        {"header with a trailing comma", "FieldName,FieldStart,FieldLength,\nid,1,4\n", {}, kMissingHeader},
        {"blank before the header", " FieldName,FieldStart,FieldLength\nid,1,4\n", {}, kMissingHeader},
        {"empty first line", "\nFieldName,FieldStart,FieldLength\nid,1,4\n", {}, kMissingHeader},
        {"empty text", "", {}, kMissingHeader},
        {"another header", "Name,Start,Length\nid,1,4\n", {}, kMissingHeader},
        {"blank lines skipped", "FieldName,FieldStart,FieldLength\n\nid,1,4\r\n\r\n\nname,5,9\n\n",
         {{"id", "1", "4"}, {"name", "5", "9"}}, {}},
        {"four fields: the first three", "FieldName,FieldStart,FieldLength\nid,1,4,note\n", {{"id", "1", "4"}}, {}},
        {"quoted name keeps its comma", "FieldName,FieldStart,FieldLength\n\"a,b\",1,2\n", {{"a,b", "1", "2"}}, {}},
        {"texts as they stand", "FieldName,FieldStart,FieldLength\n Name , 5 ,x\n", {{" Name ", " 5 ", "x"}}, {}},
        {"two fields reported", "FieldName,FieldStart,FieldLength\nid,1,4\nname,5\nlast,9,3\n", {},
         QStringLiteral("Line 3 of the template needs a name, a start and a length: name,5")},
        {"a line of blanks is a line", "FieldName,FieldStart,FieldLength\nid,1,4\n   \n", {},
         QStringLiteral("Line 3 of the template needs a name, a start and a length:    ")},
    };
    // Every error case also expects no fields, so a bad line discards the good lines before it.
    for (const auto& c : cases) {
        const ReadResult r = FixedWidthLayout::parseTemplate(c.text);
        EXPECT_EQ(r.error, c.error) << c.what;
        // ok() is true exactly when the error text is empty.
        EXPECT_EQ(r.ok(), c.error.isEmpty()) << c.what;
        EXPECT_EQ(r.fields, c.fields) << c.what;
    }
}

TEST_F(FixedWidthLayoutTemplateTest, FilesAreReadLikeDataFiles) {
    // A spreadsheet's UTF-8 export begins with a byte-order mark; the header still matches.
    const QString bom = writeFile(QStringLiteral("bom.csv"), "\xEF\xBB\xBF" "FieldName,FieldStart,FieldLength\r\nKöln,1,4\r\n");
    // The byte-order mark is dropped before the header is matched, and the rest is read as UTF-8,
    // so "Köln" keeps its umlaut.
    EXPECT_EQ(FixedWidthLayout::readTemplateFile(bom).fields, (QList<Field>{{"Köln", "1", "4"}}));

    // A name that is not a regular file is not opened (a FIFO would wait for a writer for good).
    const QString missing = tmp.filePath(QStringLiteral("absent.csv"));
    const QString folder = tmp.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = tmp.filePath(QStringLiteral("fifo.csv"));
    // Fifo makes a named pipe at the path; the test stops if it could not be made.
    const Fifo pipe(fifo);
    ASSERT_TRUE(pipe.made());
    const struct {
        QString path;
        QString error;
    } unreadable[] = {
        {missing, " is no longer there (No such file or directory)"},
        {folder, " is a folder"},
        {fifo, " is not a regular file (a FIFO)"},
    };
    // Each unreadable name gives the prefix, the native path and its own reason, and no fields.
    for (const auto& c : unreadable) {
        const ReadResult r = FixedWidthLayout::readTemplateFile(c.path);
        EXPECT_EQ(r.error, QStringLiteral("The template could not be read: ") + QDir::toNativeSeparators(c.path) + c.error);
        EXPECT_TRUE(r.fields.isEmpty());
    }

    const QString empty = writeFile(QStringLiteral("empty.csv"), "");
    // An empty file is read and parsed like any other, so the error is the parser's missing-header
    // text with no file prefix.
    EXPECT_EQ(FixedWidthLayout::readTemplateFile(empty).error, kMissingHeader);
}
