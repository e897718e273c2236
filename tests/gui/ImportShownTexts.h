#pragma once
// What the import windows show of the names, values and lines of a data file, read off the real
// widgets, and the form each must take there: the text as it stands, read as plain text, or one of
// more than 10,000 characters by its length and its beginning. Texts of a data file that Qt would
// take for HTML, an image tag naming a FIFO among them (shown as HTML it would hold the window in
// the FIFO's open), and one of megabytes, which would hold the window at every layout.

#include "engine/SQLiteDatabase.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace ImportShown {

// The texts from other programs: tags, an entity, an image tag naming the FIFO at `fifoPath`,
// and one of 2,000,011 characters.
inline QStringList texts(const QString& fifoPath) {
    return {QStringLiteral("<img src=") + fifoPath + QLatin1Char('>'), QStringLiteral("<b>x</b>"),
            QStringLiteral("&lt;"), QStringLiteral("start ") + QString(2000000, QLatin1Char('v')) + QStringLiteral(" end")};
}

// A text as a test trace names it: its beginning and its length.
inline std::string traced(const QString& text) {
    return QString(QStringLiteral("%1 (%2 characters)")).arg(text.left(40)).arg(text.size()).toStdString();
}

// How a text must be shown: as it stands, or (more than 10,000 characters)
// "(N characters in all; the first 10,000 follow) " with N written with group separators, its
// first 10,000 characters and "…". The texts of these tests are of single UTF-16 units.
inline QString asShown(const QString& whole) {
    if (whole.size() <= 10000) return whole;
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return QStringLiteral("(%1 characters in all; the first 10,000 follow) ").arg(numbers.toString(whole.size())) +
           whole.left(10000) + QChar(0x2026);
}

// A line break shown as the mark the import windows give it where a value keeps one row.
inline QString onOneRow(QString text) { return text.replace(QLatin1Char('\n'), QChar(0x21B5)); }

// Compares two texts of any length; a failure says where they part instead of printing them whole.
inline ::testing::AssertionResult SameText(const char* expectedExpr, const char* actualExpr, const QString& expected,
                                           const QString& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    const qsizetype from = std::max<qsizetype>(at - 20, 0);
    return ::testing::AssertionFailure()
           << actualExpr << " (" << actual.size() << " characters) differs from " << expectedExpr << " ("
           << expected.size() << " characters) at " << at << ": \"" << actual.mid(from, 60).toStdString()
           << "\" where \"" << expected.mid(from, 60).toStdString() << "\" was expected";
}

// What a cell of the view shows: the text its delegate lays out and paints.
inline QString cell(const QAbstractItemView* view, const QModelIndex& index) {
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(view->itemDelegateForIndex(index));
    if (!delegate) {
        ADD_FAILURE() << "the view has no styled delegate";
        return {};
    }
    return delegate->displayText(index.data(Qt::DisplayRole), view->locale());
}

// What the user reads of a text shown as a tool tip: a text Qt takes for HTML is read as HTML.
inline QString readsAs(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The tool tip that comes up over the cell, as the user reads it (empty when none came up).
inline QString toolTip(QAbstractItemView* view, const QModelIndex& index) {
    QToolTip::hideText();
    const QRect rect = view->visualRect(index);
    if (rect.isEmpty()) {
        ADD_FAILURE() << "the cell is not on screen";
        return {};
    }
    QWidget* viewport = view->viewport();
    QHelpEvent help(QEvent::ToolTip, rect.center(), viewport->mapToGlobal(rect.center()));
    QCoreApplication::sendEvent(viewport, &help);
    const QString text = QToolTip::isVisible() ? readsAs(QToolTip::text()) : QString();
    QToolTip::hideText();
    return text;
}

// Opens the editor of the name's cell, leaves it as it is and closes it with Return: the editor
// shows the name as the cell does, and the name (as `nameNow` reads it) stays whole.
inline void expectEditorLeavesNameWhole(QAbstractItemView* view, const QModelIndex& nameCell, const QString& whole,
                                        const std::function<QString()>& nameNow) {
    view->activateWindow();
    view->setFocus();
    view->setCurrentIndex(nameCell);
    view->edit(nameCell);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(nameCell));
    EXPECT_NE(editor, nullptr);
    if (editor) {
        EXPECT_PRED_FORMAT2(SameText, asShown(whole), editor->text());
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit is written back, and the editor closed, from the event loop.
        (void)QTest::qWaitFor([&] { return view->indexWidget(nameCell) == nullptr; }, 60'000);
    }
    EXPECT_EQ(view->indexWidget(nameCell), nullptr);  // the editor closed
    EXPECT_PRED_FORMAT2(SameText, whole, nameNow());
}

// The table the load made, read back and dropped: its second column is named `name` (more than
// 2,000,000 characters where `longName`), and the row of id 1 holds `value` in it.
inline void expectLoadedWhole(SQLiteDatabase& db, const QString& table, const QString& name, bool longName,
                              const QString& value) {
    const QStringList columns = db.columnNames(table);
    ASSERT_EQ(columns.size(), 2);
    EXPECT_PRED_FORMAT2(SameText, name, columns[1]);
    if (longName) {
        EXPECT_GT(columns[1].size(), 2000000);  // "startvvv…vvvend"
    }
    const auto rows = db.select(QStringLiteral("SELECT ") + SQLiteDatabase::quoteName(name) + QStringLiteral(" FROM ") +
                                SQLiteDatabase::quoteName(table) + QStringLiteral(" WHERE id = '1'"));
    ASSERT_TRUE(rows && rows->recordCount() == 1);
    EXPECT_PRED_FORMAT2(SameText, value, rows->value(0, 0));
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::quoteName(table)).ok());
}

}  // namespace ImportShown
