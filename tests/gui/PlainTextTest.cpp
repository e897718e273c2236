// Names, values and SQLite's own words read exactly as they stand wherever the windows show them:
// in message boxes, in the confirmation, in labels and in tool tips. No tag or entity in them
// changes the text, and nothing a tag names is opened (an image tag naming a FIFO would hold the
// window in the FIFO's open for good).

#include "gui/ShellFixture.h"
#include "gui/ShownBoxes.h"
#include "support/Fifo.h"

#include "dialogs/WindowSetProjectFolderParent.h"
#include "engine/ClassDataFile.h"
#include "import/WindowImportDelimited.h"
#include "ui/PlainText.h"
#include "workbench/App.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/Window1.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <stdexcept>
#include <vector>

namespace {

// What the user reads of a text shown in the given format: a text Qt takes for HTML (always for
// RichText, when it looks like HTML for AutoText) is read as HTML.
QString readsAs(const QString& text, Qt::TextFormat format) {
    const bool html = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!html) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// An object whose every event handler fails with the message.
class FailingReceiver : public QObject {
public:
    explicit FailingReceiver(const QString& message) : message_(message.toStdString()) {}
    bool event(QEvent*) override { throw std::runtime_error(message_); }

private:
    std::string message_;
};

// A delimited file's record as the analysis leaves it: a header line and two rows, the value of
// the second column of row 1 holding a line break.
ClassDataFile recordWithValue(const QString& value) {
    ClassDataFile r;
    r.DataFileName = QStringLiteral("values.csv");
    r.FileLines = {"id,note", "1,plain", "2,\"" + value.toStdString() + "\""};
    r.DelimiterGuessed = QStringLiteral(",");
    r.DelimiterGuessedFieldUbound = 1;
    r.HasHeadersAtLineZero = true;
    r.HeadersCured = QStringList{QStringLiteral("id"), QStringLiteral("note")};
    r.HeadersExclude = QList<bool>{false, false};
    r.HeadersGuessed = r.HeadersCured;
    return r;
}

}  // namespace

class PlainTextTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        fifoPath = tmp.filePath(QStringLiteral("fifo"));
    }

    // Texts that Qt would take for HTML: tags, an entity, and an image tag naming the FIFO.
    QStringList texts() const {
        return {QStringLiteral("<b>x</b>"), QStringLiteral("&lt;"), QStringLiteral("a <br> b"),
                QStringLiteral("<img src=") + fifoPath + QLatin1Char('>')};
    }

    QString fifoPath;
};

// The message boxes of the running query, of an import window and of an error that escapes an
// event handler each show the text as it stands, as plain text.
TEST_F(PlainTextTest, MessageBoxesShowNamesAndSqliteWordsAsTheyStand) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    App* app = App::instance();
    ASSERT_NE(app, nullptr);

    for (const QString& text : texts()) {
        SCOPED_TRACE(text.toStdString());

        // A query naming a table that is not there: SQLite's words quote the name.
        {
            Window1 window;
            Session& session = window.session();
            startedWithRoot(session);
            ASSERT_TRUE(session.MyDataBase->connect());
            window.TextAreaQuery()->setPlainText(QStringLiteral("SELECT * FROM ") + SQLiteDatabase::quoteName(text));
            std::vector<ShownBox> boxes;
            ModalDriver driver;
            driver.then(readBox(boxes));
            window.queryRunner()->PushButtonRunQuery_Action();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Query Error - no such table: ") + text);
            EXPECT_EQ(boxes[0].format, Qt::PlainText);
            EXPECT_EQ(readsAs(boxes[0].text, boxes[0].format), QStringLiteral("Query Error - no such table: ") + text);
        }

        // An import window refusing a table name.
        {
            ClassDataFile record = recordWithValue(QStringLiteral("z"));
            WindowImportDelimited w(record, false);
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
            w.TextFieldTableName->setText(QStringLiteral("main.") + text);
            std::vector<ShownBox> boxes;
            {
                ModalDriver driver;
                driver.then(readBox(boxes));
                w.PushButtonAccept_Action();
            }
            const QString refusal =
                QStringLiteral("The table name \"main.%1\" holds a \".\" outside quotes, which SQLite reads as the "
                               "name of another database: please choose a name without it.")
                    .arg(text);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, refusal);
            EXPECT_EQ(boxes[0].format, Qt::PlainText);
            w.reject();
        }

        // An error that escapes an event handler, reported by the application object.
        {
            const bool reported = app->ReportUnhandledErrors;
            app->ReportUnhandledErrors = true;
            FailingReceiver receiver(text);
            QEvent event(QEvent::User);
            std::vector<ShownBox> boxes;
            {
                ModalDriver driver;
                driver.then(readBox(boxes));
                QCoreApplication::sendEvent(&receiver, &event);
            }
            app->ReportUnhandledErrors = reported;
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("An unexpected error occurred:\n") + text);
            EXPECT_EQ(boxes[0].format, Qt::PlainText);
        }
    }
    EXPECT_FALSE(pipe.aReaderWaited());
}

// A question with a name in it reads as it stands and is answered by its own buttons; the
// program's Close Project confirmation is such a box too.
TEST_F(PlainTextTest, QuestionsShowTheirTextAsItStands) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.toStdString());
        for (const char* answer : {"Close", "Cancel"}) {
            PlainMessageBox question(QMessageBox::NoIcon, QStringLiteral("Ostrel"),
                                     QStringLiteral("Drop the table ") + text + QStringLiteral("?"),
                                     QMessageBox::NoButton);
            QPushButton* close = question.addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
            question.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            question.setDefaultButton(close);
            std::vector<ShownBox> boxes;
            ModalDriver driver;
            driver.then(readBox(boxes, QString::fromLatin1(answer)));
            question.exec();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Drop the table ") + text + QStringLiteral("?"));
            EXPECT_EQ(boxes[0].format, Qt::PlainText);
            EXPECT_EQ(question.clickedButton() == close, QByteArray(answer) == "Close");
        }
    }
    EXPECT_FALSE(pipe.aReaderWaited());

    Window1 window;
    startedWithRoot(window.session());
    std::vector<ShownBox> boxes;
    ModalDriver driver;
    driver.then(readBox(boxes, QStringLiteral("Cancel")));
    EXPECT_FALSE(window._CloseProjectItem_Action());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Your tables will be dropped and any unsaved query will be lost.  "
                                            "Are you ready to close?"));
    EXPECT_EQ(boxes[0].format, Qt::PlainText);
}

// The projects root in the projects-root window and the open project's folder under the main
// window read as they stand, whatever the folders are called.
TEST_F(PlainTextTest, LabelsShowFolderNamesAsTheyStand) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.toStdString());
        // A "/" in the text makes a folder in a folder; the path still holds the whole text.
        const QString folder = makeFolder(QStringLiteral("in ") + text);
        ASSERT_TRUE(QFileInfo(folder).isDir());

        session.project.ProjectFolderParent = folder;
        WindowSetProjectFolderParent projectsRoot(session);
        projectsRoot.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&projectsRoot, 60'000));
        EXPECT_EQ(projectsRoot.LabelPathCurrent->text(), QDir::toNativeSeparators(folder));
        EXPECT_EQ(projectsRoot.LabelPathCurrent->textFormat(), Qt::PlainText);
        EXPECT_EQ(readsAs(projectsRoot.LabelPathCurrent->text(), projectsRoot.LabelPathCurrent->textFormat()),
                  QDir::toNativeSeparators(folder));
        projectsRoot.hide();

        Window1 window;
        startedWithRoot(window.session());
        const QString project = TestProjects::open(window.session(), folder);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60'000));
        EXPECT_EQ(window.LabelInfo()->text(), QDir::toNativeSeparators(project));
        EXPECT_EQ(window.LabelInfo()->textFormat(), Qt::PlainText);
        EXPECT_EQ(readsAs(window.LabelInfo()->text(), window.LabelInfo()->textFormat()),
                  QDir::toNativeSeparators(project));
    }
    EXPECT_FALSE(pipe.aReaderWaited());
}

// The tool tip of a value with a line break in an import window's column list shows the whole
// value as it stands, its line break kept.
TEST_F(PlainTextTest, TheColumnListsToolTipShowsTheValueAsItStands) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.toStdString());
        const QString value = text + QStringLiteral("\n  ") + text;
        ClassDataFile record = recordWithValue(value);
        WindowImportDelimited w(record, false);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
        w.UpDownArrows1_Down();
        w.UpDownArrows1_Down();
        const QModelIndex cell = w.ListboxColumnsModel->index(1, ImportColumnsModel::ColData);
        ASSERT_EQ(w.ListboxColumnsModel->rows()[1].data, value);

        QToolTip::hideText();
        const QRect rect = w.ListboxColumns->visualRect(cell);
        ASSERT_FALSE(rect.isEmpty());
        QWidget* viewport = w.ListboxColumns->viewport();
        QHelpEvent help(QEvent::ToolTip, rect.center(), viewport->mapToGlobal(rect.center()));
        QCoreApplication::sendEvent(viewport, &help);
        ASSERT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(readsAs(QToolTip::text(), Qt::AutoText), value);
        QToolTip::hideText();
        w.reject();
    }
    EXPECT_FALSE(pipe.aReaderWaited());
}

// A text of up to 10,000 characters is shown as it stands; a longer one by its length and its
// first 10,000 characters. A character outside the BMP (two UTF-16 units) counts as one, and the
// beginning never ends between its two units.
TEST(ShownText, ShowsUpToTenThousandCharactersAndTheLengthOfALongerText) {
    const QString clef = QString::fromUcs4(U"\U0001D11E");  // two UTF-16 units
    const auto times = [](const QString& unit, int n) { return unit.repeated(n); };
    const QString note = QStringLiteral(" characters in all; the first 10,000 follow) ");
    const QChar ellipsis(0x2026);
    const struct Case {
        const char* what;
        QString text;
        QString shown;
    } cases[] = {
        {"empty", QString(), QString()},
        {"short, markup kept as it stands", QStringLiteral("<b>x</b> &lt;"), QStringLiteral("<b>x</b> &lt;")},
        {"exactly 10,000", times(QStringLiteral("a"), 10000), times(QStringLiteral("a"), 10000)},
        {"10,001", times(QStringLiteral("a"), 10001),
         QStringLiteral("(10,001") + note + times(QStringLiteral("a"), 10000) + ellipsis},
        {"10,000 pairs: 20,000 units", times(clef, 10000), times(clef, 10000)},
        {"10,000 pairs and one more character", times(clef, 10000) + QStringLiteral("x"),
         QStringLiteral("(10,001") + note + times(clef, 10000) + ellipsis},
        {"a pair as character 10,000", times(QStringLiteral("a"), 9999) + clef + QStringLiteral("b"),
         QStringLiteral("(10,001") + note + times(QStringLiteral("a"), 9999) + clef + ellipsis},
        {"a pair as character 10,001", times(QStringLiteral("a"), 10000) + clef,
         QStringLiteral("(10,001") + note + times(QStringLiteral("a"), 10000) + ellipsis},
        {"1,234,567 pairs", times(clef, 1234567), QStringLiteral("(1,234,567") + note + times(clef, 10000) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = ShownText(c.text);
        EXPECT_EQ(shown.size(), c.shown.size());
        EXPECT_TRUE(shown == c.shown) << shown.left(80).toStdString();
    }
}

// A character with more combining marks than the stream-safe format allows (30) is shown by the
// beginning before its 31st mark and the whole text's length, however short the text: drawing a
// letter with thousands of marks takes a list hundreds of milliseconds. Marks count in a row on one
// character (any other character starts again), a mark outside the BMP counts once, and the
// zero-width joiner counts as a mark.
TEST(ShownText, ACharacterWithMoreMarksThanTheStreamSafeFormatAllowsIsShownByItsBeginning) {
    const QString acute(QChar(0x0301));
    const QString musical = QString::fromUcs4(U"\U0001D165");  // a combining mark in two UTF-16 units
    const auto marks = [](const QString& mark, int n) { return mark.repeated(n); };
    const QChar ellipsis(0x2026);
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);  // "49,999"
    const auto bounded = [&](qsizetype all, qsizetype shown, const QString& beginning) {
        return QStringLiteral("(%1 characters in all; the first %2 follow) ")
                   .arg(numbers.toString(qint64(all)), numbers.toString(qint64(shown))) +
               beginning + ellipsis;
    };
    const struct Case {
        const char* what;
        QString text;
        QString shown;
    } cases[] = {
        {"30 marks on a letter", "e" + marks(acute, 30) + "x", "e" + marks(acute, 30) + "x"},
        {"31 marks on a letter", "e" + marks(acute, 31) + "x", bounded(33, 31, "e" + marks(acute, 30))},
        {"49,998 marks on a letter", "e" + marks(acute, 49998), bounded(49999, 31, "e" + marks(acute, 30))},
        {"30 marks on each of many letters", ("e" + marks(acute, 30)).repeated(300),
         ("e" + marks(acute, 30)).repeated(300)},
        {"marks outside the BMP", "a" + marks(musical, 31), bounded(32, 31, "a" + marks(musical, 30))},
        {"joiners among the marks", "a" + marks(acute + QChar(0x200D), 16), bounded(33, 31, "a" + marks(acute + QChar(0x200D), 15))},
        {"after a first letter with 30", "e" + marks(acute, 30) + "f" + marks(acute, 40),
         bounded(72, 62, "e" + marks(acute, 30) + "f" + marks(acute, 30))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = ShownText(c.text);
        EXPECT_TRUE(shown == c.shown) << shown.size() << " units, expected " << c.shown.size();
        // The UTF-8 form of a cell is shown the same way.
        const QByteArray utf8 = c.text.toUtf8();
        EXPECT_TRUE(ShownText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))) == c.shown);
    }
}
