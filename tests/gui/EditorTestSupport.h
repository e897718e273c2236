#pragma once
// Helpers of the query editor tests: a working database with tables, menu walking, acting on
// a modal dialog once it is up and the colours the editor draws.

#include "engine/Session.h"
#include "engine/SqlInfo.h"
#include "engine/SqlNames.h"
#include "support/EngineTest.h"
#include "support/WorkingDatabase.h"
#include "ui/EditorText.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace editortest {

using testsupport::TableDef;
using testsupport::makeWorkingDatabase;

// The menu as a list: "-" for a separator, "Caption" for an item, "Caption>" followed by the
// submenu's entries indented by two blanks.
inline QStringList describeMenu(const QMenu* menu, const QString& indent = QString()) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << indent + QStringLiteral("-");
        } else if (a->menu()) {
            out << indent + a->text() + QStringLiteral(">");
            out << describeMenu(a->menu(), indent + QStringLiteral("  "));
        } else {
            out << indent + a->text();
        }
    }
    return out;
}

// The first action shown with this caption, searching submenus too; nullptr when none.
inline QAction* findAction(const QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* inner = findAction(a->menu(), caption)) return inner;
        } else if (!a->isSeparator() && a->text() == caption) {
            return a;
        }
    }
    return nullptr;
}

// Runs the action on the dialog of type T once it is the active modal window, however long the
// program takes to show it. A minute without it only ends a test that would wait for good: the
// modal window up then, if any, is closed.
template <class T>
void whenModal(std::function<void(T*)> act, QDeadlineTimer giveUp = QDeadlineTimer(60'000)) {
    QTimer::singleShot(5, [act = std::move(act), giveUp] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            act(dialog);
        } else if (!giveUp.hasExpired()) {
            whenModal<T>(act, giveUp);
        } else if (QWidget* other = QApplication::activeModalWidget()) {
            other->close();  // never leave a test waiting on a window it did not expect
        }
    });
}

// The colour the editor draws at a document position; invalid where it draws the default.
inline QColor drawnColour(const QPlainTextEdit& editor, int position) {
    const QTextBlock block = editor.document()->findBlock(position);
    const int inBlock = position - block.position();
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (inBlock >= r.start && inBlock < r.start + r.length) return r.format.foreground().color();
    return QColor();
}

// A line of letters the query editor takes alone, and two of which joined it refuses: together they
// cost more to lay out than kLongestEditorLineToLayOut plain characters.
inline QString halfLineAndMore() { return QString(600000, u'y'); }

// The words the editor's rule gives for a text it refuses as a whole (as Load Query would take it);
// empty when the rule takes the text.
inline QString ruleRefusalOf(const QString& text) {
    const std::optional<OverlongRun> run = FirstOverlongRun(text);
    return run ? OverlongRunReason(*run, true) : QString();
}

}  // namespace editortest
