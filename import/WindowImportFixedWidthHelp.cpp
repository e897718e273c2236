/*
 * Keeps one help window for the fixed-width import window. instance() returns the open one or
 * builds a new one, and showShared() shows it and brings it forward. Because the window deletes
 * itself on close, the guarded pointer empties, so the next call makes a fresh window.
 */
#include "import/WindowImportFixedWidthHelp.h"

#include <QPointer>
#include <QTextEdit>

namespace {

// The one help window while it is open; empty once it has closed (it deletes itself).
QPointer<WindowImportFixedWidthHelp>& openHelpWindow() {
    static QPointer<WindowImportFixedWidthHelp> window;
    return window;
}

}  // namespace

const QString WindowImportFixedWidthHelp::HelpText = QStringLiteral(
    "Import Fixed Width file.\r\n"
    "\r\n"
    "Highlight a data field in the middle sample area.  Be sure to include trailing spaces (shown as dots).  "
    "Press any key and the are added to the list box.\r\n"
    "\r\n"
    "You can edit the name.\r\n"
    "\r\n"
    "You can edit the Starts At and Length parameters, if needed.\r\n"
    "\r\n"
    "Press Accept when satisfied.");

WindowImportFixedWidthHelp* WindowImportFixedWidthHelp::instance() {
    QPointer<WindowImportFixedWidthHelp>& window = openHelpWindow();
    // A QPointer tests false once its widget has been deleted, so a closed window is replaced
    // rather than reused.
    if (!window) window = new WindowImportFixedWidthHelp;
    return window;
}

WindowImportFixedWidthHelp* WindowImportFixedWidthHelp::showShared() {
    WindowImportFixedWidthHelp* window = instance();
    // When the window is already open, show() alone would leave it behind others; raise and
    // activateWindow bring it forward and give it focus.
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

WindowImportFixedWidthHelp::WindowImportFixedWidthHelp() : QWidget(nullptr, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(968, 700);

    // Placed, not laid out: the text keeps its size when the window is resized.
    TextAreaHelp = new QTextEdit(this);
    TextAreaHelp->setObjectName(QStringLiteral("TextAreaHelp"));
    TextAreaHelp->setGeometry(20, 20, 928, 660);
    TextAreaHelp->setAcceptRichText(false);
    TextAreaHelp->setTabChangesFocus(true);
    // Lines wrap at the widget's width, QTextEdit's default, so no horizontal bar is needed.
    TextAreaHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextAreaHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The replace works on a copy, so HelpText itself keeps its CR LF endings.
    TextAreaHelp->setPlainText(QString(HelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
