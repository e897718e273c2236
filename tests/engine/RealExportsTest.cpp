// Real exports written by other programs, loaded through the loading road as a user who accepts
// the delimited import window would: one fixture file per case, and the rows and values each
// file holds after the load.

#include "engine/LoadQueue.h"
#include "engine/SqlNames.h"
#include "support/EngineTest.h"

#include <QFileInfo>

namespace {

using namespace ModuleFileProcess;

QString fixture(const QString& name) { return QStringLiteral(OSTREL_FIXTURES "/") + name; }

enum class Naming { Simplified, Strict };

class RealExportsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = startedWithProjectsRoot();
    }

    // Accept in the delimited window under the naming rule: "Simplified" is the window's
    // proposal; "Strict" keeps the names as the column-name test gave them.
    void answerWindows(Naming naming) {
        host.importWindow = [naming](ImportWindowKind kind, ClassDataFile& r) {
            EXPECT_EQ(kind, ImportWindowKind::Delimited) << r.DataFileName.toStdString();
            const QStringList cured = r.HeadersCured;
            ScriptHost::acceptAsProposed(kind, r);
            if (naming == Naming::Strict) r.HeadersCured = cured;
            return false;
        };
    }

    QList<QStringList> rows(const QString& sql) {
        QList<QStringList> out;
        auto rs = session.MyDataBase->select(sql);
        if (!rs) {
            ADD_FAILURE() << sql.toStdString() << ": " << session.MyDataBase->errorMessage().toStdString();
            return out;
        }
        for (qint64 i = 0; i < rs->recordCount(); ++i) {
            QStringList row;
            for (int c = 0; c < rs->fieldCount(); ++c) row << rs->value(i, c);
            out << row;
        }
        return out;
    }

    QStringList columns(const QString& table) {
        QStringList names;
        for (const QStringList& row : rows("SELECT name FROM pragma_table_info(" + SQLiteDatabase::quoteName(table) + ")"))
            names << row.value(0);
        return names;
    }

    QString root;
};

struct ExportCase {
    const char* file;
    Naming naming;
    QString table;
    QStringList columns;
    QList<QStringList> rows;
};

TEST_F(RealExportsTest, EachExportLoadsWithItsRowsAndValues) {
    const QList<QStringList> quotedBreaks = {{"1", "first line\nsecond line", "10"},
                                             {"2", "said \"hi\"\nthen, left\n\nlast", "20"},
                                             {"3", "plain", "30"}};
    const QList<QStringList> unicodeText = {{"Zoë", "Köln", "12"}, {"Åsa", "東京", "7"}, {"Ana", "São Paulo 😀", "3"}};
    const QList<QStringList> places = {{"2024", "Lima", "9751000", "Perú"},
                                       {"2023", "Quito", "2800000", "Ecuador"},
                                       {"2022", "Kyiv", "2952000", "Україна"}};
    const QList<QStringList> people = {{"1", "Ann", "Oslo"}, {"2", "Bob", "Rome"}, {"3", "Cy", "Lima"}};
    const ExportCase cases[] = {
        // Tab file with Windows share paths: the escape step leaves the delimiter Tabs alone.
        {"tab_share_paths.txt", Naming::Simplified, "tab_share_paths", {"id", "path", "owner"},
         {{"1", "\\\\nas01\\finance\\q1.xlsx", "Ann"},
          {"2", "\\\\NAS01\\finance\\q2.xlsx", "Bob"},
          {"3", "C:\\reports\\q3.xlsx", "Cy"}}},
        // Tab file whose values hold one blank each: Tab before blank.
        {"tab_blank_in_values.txt", Naming::Simplified, "tab_blank_in_values", {"storeid", "city", "country"},
         {{"1", "New York", "USA"}, {"2", "San Diego", "USA"}, {"3", "Le Havre", "France"}}},
        // Windows-1252 bytes; the undefined 81, 8D, 8F, 90, 9D kept as the characters of that code.
        {"windows1252.csv", Naming::Simplified, "windows1252", {"item", "price", "note"},
         {{"Coffee", "€2.50", "“best” – fresh"},
          {"Tea", "€1.80", "‘green’ — hot"},
          {"Odd", "0.00", QString::fromUtf16(u"a\u0081b\u008Dc\u008Fd\u0090e\u009Df")}}},
        // Spreadsheet "Unicode Text": UTF-16 with its byte-order mark, Tab-delimited, CR LF.
        {"utf16le_unicode_text.txt", Naming::Simplified, "utf16le_unicode_text", {"name", "city", "amount"},
         unicodeText},
        {"utf16be_unicode_text.txt", Naming::Simplified, "utf16be_unicode_text", {"name", "city", "amount"},
         unicodeText},
        // Quoted fields holding line breaks, LF and CR LF files alike; a Tab file too.
        {"quoted_breaks_lf.csv", Naming::Simplified, "quoted_breaks_lf", {"id", "note", "amount"}, quotedBreaks},
        {"quoted_breaks_crlf.csv", Naming::Simplified, "quoted_breaks_crlf", {"id", "note", "amount"}, quotedBreaks},
        {"quoted_breaks_tab.txt", Naming::Simplified, "quoted_breaks_tab", {"id", "note", "amount"},
         {{"1", "first line\nsecond\tline", "10"}, {"2", "plain", "20"}}},
        // A quote still open at the end of the file: from that record on, plain lines.
        {"quoted_breaks_unbalanced.csv", Naming::Simplified, "quoted_breaks_unbalanced", {"id", "note", "amount"},
         {{"1", "two\nlines", "10"}, {"2", "\"open quote", "20"}, {"3", "after", "30"}}},
        // Non-ASCII header: a name "Simplified" leaves empty becomes field_name and its position.
        {"non_ascii_header.csv", Naming::Simplified, "non_ascii_header", {"Ao", "Ciudad", "Poblacin", "field_name3"},
         places},
        {"non_ascii_header.csv", Naming::Strict, "non_ascii_header", {"Año", "Ciudad", "Población", "Страна"}, places},
        // A header field holding a Tab is quoted by the column-name test, so "Strict" keeps it whole.
        {"tab_in_header.csv", Naming::Strict, "tab_in_header", {"id", "first\tname", "city"}, people},
        {"tab_in_header.csv", Naming::Simplified, "tab_in_header", {"id", "firstname", "city"}, people},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.file);
        host.messages.clear();
        session.sqlLog.clear();
        answerWindows(c.naming);
        DataFilesFromDrop(session, {fixture(c.file)});
        // No message but the replacement of the table an earlier case of the same file made.
        const QStringList replacing = host.messages.filter(QStringLiteral("Replacing existing Table: "));
        EXPECT_EQ(host.messages, replacing) << host.messages.join(" | ").toStdString();
        EXPECT_EQ(columns(c.table), c.columns);
        EXPECT_EQ(rows("SELECT * FROM " + SQLiteDatabase::quoteName(c.table) + " ORDER BY rowid"), c.rows);
        EXPECT_TRUE(session.sqlLog.lines().filter("Skipped").isEmpty()) << session.sqlLog.text().toStdString();
    }
}

TEST_F(RealExportsTest, ASymbolicLinkKeepsItsOwnNameForTheTableTheSettingsAndTheShortcut) {
    const QString exports = tmp.filePath("exports");
    QDir().mkpath(exports);
    ASSERT_TRUE(QFile::copy(fixture("sales_2024-05-01.csv"), exports + "/sales_2024-05-01.csv"));
    const QString latest = exports + "/latest.csv";
    ASSERT_TRUE(QFile::link(exports + "/sales_2024-05-01.csv", latest));

    const QString project = openProjectFolder(root + "/p1");
    const QString dataSources = project + "/Data Sources";

    QStringList windowsFor;
    host.importWindow = [&](ImportWindowKind kind, ClassDataFile& r) {
        windowsFor << r.DataFileName;
        ScriptHost::acceptAsProposed(kind, r);
        r.SaveRequested = true;
        return false;
    };
    DataFilesFromDrop(session, {latest});
    EXPECT_EQ(windowsFor, QStringList{"latest.csv"});
    EXPECT_EQ(rows("SELECT * FROM latest ORDER BY rowid"), (QList<QStringList>{{"1", "pen", "3"}, {"2", "ink", "1"}}));
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0].name, "latest.csv");
    EXPECT_TRUE(QFileInfo::exists(dataSources + "/latest.csv.conf"));
    const QFileInfo shortcut(dataSources + "/latest.csv.lnk");
    ASSERT_TRUE(shortcut.isSymLink());
    EXPECT_EQ(shortcut.symLinkTarget(), latest);
    EXPECT_FALSE(QFileInfo::exists(dataSources + "/sales_2024-05-01.csv.conf"));

    // Next month the link points at a newer export: the remembered settings still serve it.
    writeFile("exports/sales_2024-06-01.csv", "id,product,qty\n7,pad,2\n");
    ASSERT_TRUE(QFile::remove(latest));
    ASSERT_TRUE(QFile::link(exports + "/sales_2024-06-01.csv", latest));
    host.messages.clear();
    DataFilesFromDrop(session, {latest});
    EXPECT_EQ(windowsFor.size(), 1);  // no window: the ".conf" was found
    EXPECT_EQ(rows("SELECT * FROM latest"), (QList<QStringList>{{"7", "pad", "2"}}));

    // The shortcut itself (a name ending in ".lnk", any letter case) stands for what it points to.
    const QString upper = tmp.filePath("LATEST.CSV.LNK");
    ASSERT_TRUE(QFile::link(latest, upper));
    for (const QString& link : {dataSources + "/latest.csv.lnk", upper}) {
        DataFilesFromDrop(session, {link});
        EXPECT_EQ(windowsFor.size(), 1) << link.toStdString();
        EXPECT_EQ(host.activity.back().name, "latest.csv") << link.toStdString();
    }
    EXPECT_EQ(rows("SELECT * FROM latest"), (QList<QStringList>{{"7", "pad", "2"}}));
}

}  // namespace
