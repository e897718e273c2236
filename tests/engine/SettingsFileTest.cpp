/*
 * Tests how a data file's import settings are saved to and read back from a ".conf" file in the
 * current project's "Data Sources" folder. The fixture builds a temporary project, opens it, and
 * offers helpers that write a settings file by hand or pass a record through the writer and then
 * the reader. The tests pin the exact bytes written and which values survive a round trip. They
 * also cover which values the writer refuses with an exception while keeping the old file, how the
 * reader treats odd lines, and how write failures surface, including through the file-loading
 * path.
 */
#include "engine/LoadQueue.h"
#include "engine/Projects.h"
#include "engine/SettingsFile.h"
#include "support/EngineTest.h"
#include "support/FileSizeLimit.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using namespace ModuleFileProcess;

class SettingsFileTest : public EngineTest {
protected:
    // ProjectFolderParent is set before SelectProjectFolder, and the "Data Sources" folder is made
    // here because the writer never creates it, as UnwriteableFolderWritesNothing shows.
    void SetUp() override {
        EngineTest::SetUp();
        project = tmp.filePath("Ostrel Projects/Sales");
        ASSERT_TRUE(QDir().mkpath(project + "/Data Sources"));
        session.project.ProjectFolderParent = tmp.filePath("Ostrel Projects");
        SelectProjectFolder(session, project);
    }

    // The path the writer is expected to use for dataFile: the project's "Data Sources" folder
    // plus the data file's own name and ".conf", whatever folder the data file lies in.
    QString confPath() const { return project + "/Data Sources/sales.csv.conf"; }

    // Writes a settings file for sales.csv by hand, as a user editing it would.
    void writeConf(const QByteArray& bytes) {
        // The path is relative to the temporary folder, so it must name the same file as confPath.
        // ASSERT inside this helper returns only from the helper, so the calling test carries on
        // after a failed write.
        ASSERT_FALSE(writeFile("Ostrel Projects/Sales/Data Sources/sales.csv.conf", bytes).isEmpty());
    }

    // Writes the record and reads it straight back from the same settings file; if the write
    // throws, the read never runs and the exception reaches the test.
    DataFilePtr roundTrip(const ClassDataFile& record) {
        SavedSettingsWriteDataConfFile(session.project, dataFile, record);
        return SavedSettingsReadDataConfFile(session.project, dataFile);
    }

    // A plain three-column, comma-separated record with a header line, used as the starting point
    // that most tests change one field of.
    static ClassDataFile customers() {
        ClassDataFile r;
        r.DelimiterGuessed = ",";
        r.DelimiterGuessedFieldUbound = 2;
        r.HasHeadersAtLineZero = true;
        r.HeadersCured = {"id", "name", "city"};
        r.HeadersGuessed = {"id", "name", "city"};
        r.HeadersInclude = {true, true, true};
        r.TableNameChosen = "customers";
        return r;
    }

    // The open project's folder, filled in by SetUp.
    QString project;
    // The data file lies outside the project: only its name matters.
    const QString dataFile = "/somewhere/else/sales.csv";
};

// Each setting is one "Key==value" line ending in CR LF, with keys in alphabetical order. Booleans
// are written as True or False, lists are joined with commas, and empty lists or strings become
// empty values. The delimiter is stored encoded. Fourteen lines in all, the count
// SecondWriteReplacesTheFirstWhole relies on.
TEST_F(SettingsFileTest, WriterProducesTheDocumentedBytes) {
    SavedSettingsWriteDataConfFile(session.project, dataFile, customers());
    const QByteArray expected =
        "DelimiterGuessed==LA==\r\n"
        "DelimiterGuessedFieldUbound==2\r\n"
        "FieldNamesStrict==False\r\n"
        "HasHeadersAtLineZero==True\r\n"
        "HeaderLineKnown==\r\n"
        "HeadersCured==id,name,city\r\n"
        "HeadersGuessed==id,name,city\r\n"
        "HeadersInclude==True,True,True\r\n"
        "IsFixedDefineFieldsLengths==\r\n"
        "IsFixedDefineFieldsNames==\r\n"
        "IsFixedDefineFieldsStarts==\r\n"
        "IsFixedWidth==False\r\n"
        "IsFixedWidthSize==0\r\n"
        "TableNameChosen==customers\r\n";
    EXPECT_EQ(readBytes(confPath()), expected);
}

// Only the data file's name counts, so "/a/b/sales.csv" and "/c/sales.csv" map to the same
// settings file and share its settings.
TEST_F(SettingsFileTest, SettingsFileIsNamedAfterTheDataFileInTheCurrentProject) {
    EXPECT_EQ(SettingsFilePath(session.project, "/a/b/sales.csv"), confPath());
    EXPECT_EQ(SettingsFilePath(session.project, "/c/sales.csv"), confPath());
    // With no project open, the projects root's own "Data Sources" is used.
    TestProjects::leaveNoneOpen(session, session.project.ProjectFolderParent);
    EXPECT_EQ(SettingsFilePath(session.project, "/c/x.txt"), tmp.filePath("Ostrel Projects/Data Sources/x.txt.conf"));
}

// Uses values at the edges: an empty delimiter, a ubound of -1, a header with a non-ASCII letter
// and fixed-width lists.
TEST_F(SettingsFileTest, RoundTripKeepsEveryWrittenSetting) {
    ClassDataFile r;
    r.DelimiterGuessed = "";
    r.DelimiterGuessedFieldUbound = -1;
    r.FieldNamesStrict = true;
    r.HasHeadersAtLineZero = false;
    r.HeaderLineKnown = "ID NAME  CITY";
    r.HeadersCured = {"ID", "NAME", "CITY"};
    r.HeadersGuessed = {"Id", "Name", QString::fromUtf8("Stadt ü")};
    r.HeadersInclude = {true, false, true};
    r.IsFixedDefineFieldsLengths = {4, 8, 12};
    r.IsFixedDefineFieldsNames = {"ID", "NAME", "CITY"};
    r.IsFixedDefineFieldsStarts = {1, 5, 13};
    r.IsFixedWidth = true;
    r.IsFixedWidthSize = 24;
    r.TableNameChosen = "people";
    // Never written: these come back with their defaults.
    r.DataFileName = "sales.csv";
    r.SaveRequested = true;
    r.IgnoreLinesBeginningWith = "#";
    r.HeadersExclude = {false, true, false};

    const DataFilePtr back = roundTrip(r);
    EXPECT_EQ(back->DelimiterGuessed, "");
    EXPECT_EQ(back->DelimiterGuessedFieldUbound, -1);
    EXPECT_TRUE(back->FieldNamesStrict);
    EXPECT_FALSE(back->HasHeadersAtLineZero);
    EXPECT_EQ(back->HeaderLineKnown, r.HeaderLineKnown);
    EXPECT_EQ(back->HeadersCured, r.HeadersCured);
    EXPECT_EQ(back->HeadersGuessed, r.HeadersGuessed);
    EXPECT_EQ(back->HeadersInclude, r.HeadersInclude);
    EXPECT_EQ(back->IsFixedDefineFieldsLengths, r.IsFixedDefineFieldsLengths);
    EXPECT_EQ(back->IsFixedDefineFieldsNames, r.IsFixedDefineFieldsNames);
    EXPECT_EQ(back->IsFixedDefineFieldsStarts, r.IsFixedDefineFieldsStarts);
    EXPECT_TRUE(back->IsFixedWidth);
    EXPECT_EQ(back->IsFixedWidthSize, 24);
    EXPECT_EQ(back->TableNameChosen, "people");
    // The reader sets this flag on the record it returns; it is not one of the written settings.
    EXPECT_TRUE(back->DataImportedFromSaved);
    EXPECT_EQ(back->DataFileName, "");
    EXPECT_FALSE(back->SaveRequested);
    EXPECT_EQ(back->IgnoreLinesBeginningWith, "");
    EXPECT_TRUE(back->HeadersExclude.isEmpty());
    EXPECT_TRUE(back->FileLines.empty());
}

TEST_F(SettingsFileTest, DelimitersSurviveTheRoundTrip) {
    // Each case pairs a delimiter with the exact first line it must produce. Splitting
    // "DelimiterGuessed==LA==" at each "==" leaves "LA", which the reader still turns back into
    // the delimiter (ReaderHandlesOddLines reads "CQ" as a tab), so the trailing "==" does not
    // break the read.
    const std::pair<QString, QByteArray> cases[] = {
        {",", "DelimiterGuessed==LA==\r\n"},
        {"\t", "DelimiterGuessed==CQ==\r\n"},
        {" ", "DelimiterGuessed==IA==\r\n"},
        {"|", "DelimiterGuessed==fA==\r\n"},
        {"", "DelimiterGuessed==\r\n"},
        {QString::fromUtf8("é"), "DelimiterGuessed==w6k=\r\n"},  // one pad character stays with the value
        {QString::fromUtf8("€"), "DelimiterGuessed==4oKs\r\n"},
    };
    for (const auto& [delimiter, firstLine] : cases) {
        ClassDataFile r = customers();
        r.DelimiterGuessed = delimiter;
        const DataFilePtr back = roundTrip(r);
        // Each roundTrip overwrites the previous case's file, so the first line read here belongs
        // to this case.
        EXPECT_TRUE(readBytes(confPath()).startsWith(firstLine)) << firstLine.toStdString();
        EXPECT_EQ(back->DelimiterGuessed, delimiter) << firstLine.toStdString();
    }
}

// The header texts are only shown again: one holding a comma is written as it is and comes back
// cut there.
TEST_F(SettingsFileTest, HeaderTextsHoldingACommaComeBackCut) {
    // HeadersGuessed is not checked for commas the way column names are, so "city,state" is
    // written as it stands and splits into two items when read: three names come back from two.
    ClassDataFile r = customers();
    r.HeadersGuessed = {"city,state", "zip"};
    r.HeadersCured = {""};  // one empty item is written as an empty value
    const DataFilePtr back = roundTrip(r);
    EXPECT_EQ(back->HeadersGuessed, QStringList({"city", "state", "zip"}));
    // The empty value reads as an empty list, so a list holding one empty name and an empty list
    // cannot be told apart after a round trip.
    EXPECT_TRUE(back->HeadersCured.isEmpty());
}

// What would read back as something else is not written: the writer throws the reason, an old
// settings file keeps its bytes and none is made where there was none. Names that hold none of
// the separators are written and read back as they were.
TEST_F(SettingsFileTest, WriterRefusesWhatWouldReadBackOtherwiseAndKeepsTheOldFile) {
    // Each case changes one or more fields of the customers record. A null reason marks the one
    // case that must be accepted and come back equal.
    const struct {
        const char* what;
        std::function<void(ClassDataFile&)> set;
        const char* reason;  // the whole reason thrown (none: written and read back equal)
    } cases[] = {
        {"a column name holding a comma", [](ClassDataFile& r) { r.HeadersCured[1] = "'first,last'"; },
         "the column name \"'first,last'\" holds a comma, which separates the names in the settings file"},
        {"a fixed-width field name holding a comma", [](ClassDataFile& r) { r.IsFixedDefineFieldsNames = {"a", "[b,c]"}; },
         "the column name \"[b,c]\" holds a comma, which separates the names in the settings file"},
        {"a column name holding ==", [](ClassDataFile& r) { r.HeadersCured[0] = "[a==b]"; },
         "the column name \"[a==b]\" holds \"==\", which separates a setting from its value in the settings file"},
        {"a column name holding a line feed", [](ClassDataFile& r) { r.HeadersCured[2] = "'ci\nty'"; },
         "the column name \"'ci\nty'\" holds a line break, which ends a setting in the settings file"},
        {"a column name holding a carriage return", [](ClassDataFile& r) { r.HeadersCured[2] = "'ci\rty'"; },
         "the column name \"'ci\rty'\" holds a line break, which ends a setting in the settings file"},
        {"a table name holding ==", [](ClassDataFile& r) { r.TableNameChosen = "left==right"; },
         "the table name \"left==right\" holds \"==\", which separates a setting from its value in the settings file"},
        {"a header text holding a line break", [](ClassDataFile& r) { r.HeadersGuessed[0] = "i\nd"; },
         "the header \"i\nd\" holds a line break, which ends a setting in the settings file"},
        {"a header line holding ==", [](ClassDataFile& r) { r.HeaderLineKnown = "#Fields==id name city"; },
         "the header line holds \"==\", which separates a setting from its value in the settings file"},
        {"names with quotes, blanks, brackets and a single =",
         [](ClassDataFile& r) {
             r.HeadersCured = {"'first name'", "[a=b]", "\"x;y\""};
             r.IsFixedDefineFieldsNames = {"'first name'", "[a=b]"};
             r.TableNameChosen = "[my = table]";
             r.HeaderLineKnown = "id;first name;a=b";
         },
         nullptr},
    };
    const QByteArray old = "TableNameChosen==old\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClassDataFile r = customers();
        c.set(r);
        // Every case runs twice, with and without an earlier settings file, to check that a
        // refused write neither changes an existing file nor creates one.
        for (bool oldFile : {true, false}) {
            // Removed first, so the file from the previous pass does not decide the outcome of
            // this one.
            QFile::remove(confPath());
            if (oldFile) writeConf(old);
            if (!c.reason) {
                const DataFilePtr back = roundTrip(r);
                EXPECT_EQ(back->HeadersCured, r.HeadersCured);
                EXPECT_EQ(back->IsFixedDefineFieldsNames, r.IsFixedDefineFieldsNames);
                EXPECT_EQ(back->HeadersGuessed, r.HeadersGuessed);
                EXPECT_EQ(back->TableNameChosen, r.TableNameChosen);
                EXPECT_EQ(back->HeaderLineKnown, r.HeaderLineKnown);
                // The accepted case has been checked in full; the throw checks below apply only to
                // refused cases.
                continue;
            }
            try {
                SavedSettingsWriteDataConfFile(session.project, dataFile, r);
                ADD_FAILURE() << "written";
            } catch (const std::runtime_error& e) {
                // The whole reason is compared, including the quoted name with its control
                // characters. Comparing as QString makes a mismatch print readable text.
                EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.reason));
            }
            EXPECT_EQ(QFileInfo::exists(confPath()), oldFile);
            if (oldFile) {
                EXPECT_EQ(readBytes(confPath()), old);
            }
            // Hidden files are counted too, so a leftover partial or temporary file beside the
            // settings file would fail the test.
            EXPECT_EQ(QDir(project + "/Data Sources").entryList(QDir::Files | QDir::Hidden).size(), oldFile ? 1 : 0);
        }
    }
}

// The first body is longer, with ten column names and a 200-character table name. The second write
// must replace it entirely, leaving no tail of the first: exactly 14 line ends and no run of x's.
TEST_F(SettingsFileTest, SecondWriteReplacesTheFirstWhole) {
    ClassDataFile first = customers();
    first.HeadersCured = {"a", "very", "long", "list", "of", "column", "names", "to", "be", "replaced"};
    first.TableNameChosen = QString(200, 'x');
    SavedSettingsWriteDataConfFile(session.project, dataFile, first);
    SavedSettingsWriteDataConfFile(session.project, dataFile, customers());
    const QByteArray bytes = readBytes(confPath());
    EXPECT_EQ(bytes.count("\r\n"), 14);
    EXPECT_TRUE(bytes.endsWith("TableNameChosen==customers\r\n"));
    EXPECT_FALSE(bytes.contains("xxxx"));
}

TEST_F(SettingsFileTest, ReaderHandlesOddLines) {
    struct Case {
        QByteArray text;
        std::function<void(const ClassDataFile&)> check;
    };
    // The reader matches keys case-insensitively and skips a line whose key is followed by spaces.
    // A value ends at the next "==". Numbers take their leading whole part, truncated toward zero,
    // capped at the largest qint64, and become 0 when not numeric. Repeated boolean or number list
    // lines add to the list, while a repeated name list replaces it. An empty value adds nothing.
    const Case cases[] = {
        {"tablenamechosen==x\r\n", [](const ClassDataFile& r) { EXPECT_EQ(r.TableNameChosen, "x"); }},
        {"TableNameChosen == x\r\n", [](const ClassDataFile& r) { EXPECT_EQ(r.TableNameChosen, ""); }},
        {"TableNameChosen==a==b\r\n", [](const ClassDataFile& r) { EXPECT_EQ(r.TableNameChosen, "a"); }},
        {"TableNameChosen==\r\n", [](const ClassDataFile& r) { EXPECT_EQ(r.TableNameChosen, ""); }},
        {"IsFixedWidthSize==12.9\r\n", [](const ClassDataFile& r) { EXPECT_EQ(r.IsFixedWidthSize, 12); }},
        {"IsFixedWidthSize==-3.7\r\n", [](const ClassDataFile& r) { EXPECT_EQ(r.IsFixedWidthSize, -3); }},
        {"IsFixedWidthSize==abc\r\n", [](const ClassDataFile& r) { EXPECT_EQ(r.IsFixedWidthSize, 0); }},
        {"IsFixedWidthSize==99999999999999999999999\r\n",
         [](const ClassDataFile& r) { EXPECT_EQ(r.IsFixedWidthSize, std::numeric_limits<qint64>::max()); }},
        {"DelimiterGuessedFieldUbound==-1\r\n",
         [](const ClassDataFile& r) { EXPECT_EQ(r.DelimiterGuessedFieldUbound, -1); }},
        {"DelimiterGuessedFieldUbound==7 columns\r\n",
         [](const ClassDataFile& r) { EXPECT_EQ(r.DelimiterGuessedFieldUbound, 7); }},
        {"HeadersInclude==True,False\r\nHeadersInclude==True\r\n",
         [](const ClassDataFile& r) { EXPECT_EQ(r.HeadersInclude, QList<bool>({true, false, true})); }},
        {"HeadersInclude==TRUE,maybe,false,\r\n",
         [](const ClassDataFile& r) { EXPECT_EQ(r.HeadersInclude, QList<bool>({true, false})); }},
        {"IsFixedDefineFieldsStarts==1,5\r\nIsFixedDefineFieldsStarts==9.5\r\nIsFixedDefineFieldsStarts==\r\n",
         [](const ClassDataFile& r) { EXPECT_EQ(r.IsFixedDefineFieldsStarts, QList<qint64>({1, 5, 9})); }},
        {"IsFixedDefineFieldsLengths==3,x,4\r\n",
         [](const ClassDataFile& r) { EXPECT_EQ(r.IsFixedDefineFieldsLengths, QList<qint64>({3, 0, 4})); }},
        {"HeadersGuessed==a,b\r\nHEADERSGUESSED==c\r\n",
         [](const ClassDataFile& r) { EXPECT_EQ(r.HeadersGuessed, QStringList({"c"})); }},
        {"IsFixedDefineFieldsNames==a,,b\r\n",
         [](const ClassDataFile& r) { EXPECT_EQ(r.IsFixedDefineFieldsNames, QStringList({"a", "", "b"})); }},
        {"IsFixedWidth==True\r\nIsFixedWidth==yes\r\nFieldNamesStrict==true\r\nHasHeadersAtLineZero==1\r\n",
         [](const ClassDataFile& r) {
             // "yes" on a later line does not undo an earlier True, and "true" counts in any case,
             // but "1" is not read as true.
             EXPECT_TRUE(r.IsFixedWidth);
             EXPECT_TRUE(r.FieldNamesStrict);
             EXPECT_FALSE(r.HasHeadersAtLineZero);
         }},
        {"DelimiterGuessed==CQ\r\n", [](const ClassDataFile& r) { EXPECT_EQ(r.DelimiterGuessed, "\t"); }},
        {"DelimiterGuessed==IA\r\n", [](const ClassDataFile& r) { EXPECT_EQ(r.DelimiterGuessed, " "); }},
        {"IgnoreLinesBeginningWith\r\nIgnoreLinesBeginningWith==#\r\nTableNameChosen==t\r\n",
         [](const ClassDataFile& r) {
             // IgnoreLinesBeginningWith is not a key the reader knows, so both lines are skipped,
             // even the one without "==", instead of stopping the read.
             EXPECT_EQ(r.IgnoreLinesBeginningWith, "");
             EXPECT_EQ(r.TableNameChosen, "t");
         }},
        // Unknown lines, blank lines, LF and lone CR line ends and a byte-order mark.
        {"\xEF\xBB\xBFTableNameChosen==t\n\nsome note\rUnknownKey==1\nHeadersCured==a,b",
         [](const ClassDataFile& r) {
             // A leading byte-order mark, LF or lone CR line ends, blank lines, unknown lines and
             // a missing final line end are all accepted.
             EXPECT_EQ(r.TableNameChosen, "t");
             EXPECT_EQ(r.HeadersCured, QStringList({"a", "b"}));
         }},
        {"nothing here\r\n\r\n", [](const ClassDataFile& r) {
             // A file with no known keys still reads without error and yields the defaults.
             EXPECT_EQ(r.TableNameChosen, "");
             EXPECT_TRUE(r.HeadersCured.isEmpty());
             EXPECT_EQ(r.DelimiterGuessedFieldUbound, 0);
             EXPECT_FALSE(r.IsFixedWidth);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        writeConf(c.text);
        const DataFilePtr r = SavedSettingsReadDataConfFile(session.project, dataFile);
        // Set even when no setting was found in the file.
        EXPECT_TRUE(r->DataImportedFromSaved);
        c.check(*r);
    }
}

// Unlike an unknown line, a known key, in any case, standing without "==" makes the whole read
// throw rather than being skipped. "headersinclude" checks that the key match ignores case here
// too.
TEST_F(SettingsFileTest, KnownKeyWithoutSeparatorStopsTheRead) {
    for (const QByteArray line : {"TableNameChosen", "headersinclude", "DelimiterGuessed", "IsFixedWidthSize"}) {
        writeConf("HeadersCured==a\r\n" + line + "\r\n");
        EXPECT_THROW(SavedSettingsReadDataConfFile(session.project, dataFile), std::runtime_error) << line.toStdString();
    }
}

// A data file with no settings file throws instead of returning a default record.
TEST_F(SettingsFileTest, MissingSettingsFileThrows) {
    EXPECT_THROW(SavedSettingsReadDataConfFile(session.project, "/x/unknown.csv"), std::runtime_error);
}

// What SavedSettingsWriteDataConfFile throws, or "<no exception>".
QString writeFailure(const ProjectState& project, const QString& dataFile, const ClassDataFile& settings) {
    // Only runtime_error is caught; any other exception leaves this helper and fails the test.
    try {
        SavedSettingsWriteDataConfFile(project, dataFile, settings);
    } catch (const std::runtime_error& e) {
        return QString::fromStdString(e.what());
    }
    return "<no exception>";
}

// The failure is thrown with the file's path in the system's separators, not shown as a message,
// and the old bytes stay as they were.
TEST_F(SettingsFileTest, ReadOnlySettingsFileIsLeftAsItWas) {
    writeConf("TableNameChosen==old\r\n");
    QFile::setPermissions(confPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(writeFailure(session.project, dataFile, customers()),
              "the settings file " + QDir::toNativeSeparators(confPath()) + " is read-only");
    // Write permission is given back before the contents are read and the test ends.
    QFile::setPermissions(confPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readBytes(confPath()), "TableNameChosen==old\r\n");
    EXPECT_TRUE(host.messages.isEmpty());
}

// The writer checks the folder first and throws without creating the settings file.
TEST_F(SettingsFileTest, UnwriteableFolderWritesNothing) {
    const QString folder = project + "/Data Sources";
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(writeFailure(session.project, dataFile, customers()),
              "the folder " + QDir::toNativeSeparators(folder) + " may not be written to");
    // The folder must be writable again for removeRecursively below to delete its entries.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(confPath()));

    // A project without its "Data Sources" folder: no folder is made and nothing is written.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A missing folder is reported and not created.
    EXPECT_EQ(writeFailure(session.project, dataFile, customers()),
              "the folder " + QDir::toNativeSeparators(folder) + " does not exist");
    EXPECT_FALSE(QFileInfo::exists(folder));

    // A file in the folder's place.
    ASSERT_FALSE(writeFile("Ostrel Projects/Sales/Data Sources", "not a folder").isEmpty());
    // A plain file standing where the folder should be is reported and left with its bytes.
    EXPECT_EQ(writeFailure(session.project, dataFile, customers()),
              QDir::toNativeSeparators(folder) + " is not a folder");
    EXPECT_EQ(readBytes(folder), "not a folder");
}

// With an empty ProjectState there is no folder to write into; the writer returns without throwing
// or writing anything.
TEST_F(SettingsFileTest, WithoutACurrentFolderNothingIsWrittenAndNothingSaid) {
    session.project = ProjectState();
    EXPECT_EQ(writeFailure(session.project, dataFile, customers()), "<no exception>");
    EXPECT_FALSE(QFileInfo::exists(confPath()));
}

// A folder at the settings file's own path makes the write fail; the writer throws and the folder
// is left in place.
TEST_F(SettingsFileTest, FailedWriteThrows) {
    // A folder standing at the settings file's name cannot be replaced by the file.
    ASSERT_TRUE(QDir().mkpath(confPath()));
    EXPECT_THROW(SavedSettingsWriteDataConfFile(session.project, dataFile, customers()), std::runtime_error);
    EXPECT_TRUE(QFileInfo(confPath()).isDir());
}

// The 14-line body is well over 64 bytes (its first line alone is 24), so the write fails. The
// reason thrown is the system's own text, and the old file must keep its bytes with no extra file
// left beside it.
TEST_F(SettingsFileTest, AWriteTheDiskCannotTakeThrowsItsReasonAndKeepsTheOldFile) {
    const QByteArray old = "TableNameChosen==old\r\n";
    writeConf(old);
    try {
        withFileSizeLimit(64, [&] { SavedSettingsWriteDataConfFile(session.project, dataFile, customers()); });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "File too large");
    }
    EXPECT_EQ(readBytes(confPath()), old);
    EXPECT_EQ(QDir(project + "/Data Sources").entryList(QDir::Files | QDir::Hidden), QStringList{"sales.csv.conf"});
}

// Through the loading road: the rows are in, the settings file is not, and the message says so
// and why; no empty settings file is left to refuse the next load of the file.
TEST_F(SettingsFileTest, RememberOnAFullDiskIsReportedAfterTheLoadAndLeavesNoSettingsFile) {
    // The reserved words and the database must exist before a file can be loaded into a table.
    ReadSQLReservedWords(session);
    ModuleLoadData::CreateDbObject(session);
    // Every import window shown accepts the proposed settings and asks for them to be saved, so
    // the load tries to write a settings file.
    host.importWindow = [](ImportWindowKind kind, ClassDataFile& r) {
        ScriptHost::acceptAsProposed(kind, r);
        r.SaveRequested = true;
        return false;
    };
    const QString data = writeFile("in/sales.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n");
    // The size limit applies only during this load, so only writes made during the drop can fail.
    withFileSizeLimit(64, [&] { DataFilesFromDrop(session, {data}); });
    // One message carries the file's path, the table it went into and the writer's reason, so the
    // failure is reported instead of aborting the load.
    EXPECT_EQ(host.messages, QStringList{QDir::toNativeSeparators(data) +
                                         " was loaded into table sales, but its settings file could not be written: "
                                         "File too large"});
    EXPECT_EQ(QDir(project + "/Data Sources").entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
    auto rows = session.MyDataBase->select("SELECT count(*) FROM sales");
    ASSERT_TRUE(rows);
    // Two data rows below the header line; the header is not loaded as a row.
    EXPECT_EQ(rows->value(0, 0), "2");

    // The next load asks again, and with room on the disk the settings are remembered.
    host.messages.clear();
    // With no settings file left, the import window is shown again. Two windows in all, and the
    // existing table is replaced.
    DataFilesFromDrop(session, {data});
    EXPECT_EQ(host.importWindowsShown.size(), 2u);
    EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: sales"});
    // Without the limit, the settings are written this time, ending with the chosen table name.
    EXPECT_TRUE(readBytes(confPath()).endsWith("TableNameChosen==sales\r\n"));
}

}  // namespace
