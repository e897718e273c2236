#include "import/WindowImportCustomHelp.h"

#include <QPalette>
#include <QPointer>
#include <QTextEdit>

namespace {
// The one help window while it is open. It has no parent, so it outlives the import window that
// showed it; the main window closes it with every other window when it closes itself.
QPointer<WindowImportCustomHelp> sharedInstance;
}  // namespace

const QString WindowImportCustomHelp::HelpText = QStringLiteral(
    "Import Custom file.\r\n\r\n"
    "Choose the Delimiter.  For visible characters, type the character in the left box. For non visible "
    "characters, type the ASCII Character Code in the right box.\r\n\r\n"
    "Fully highlight (double-click) a data row from the sample data.  Right click the highlighted row and "
    "choose the option to use as field count.\r\n\r\n"
    "If your data has headers, fully highlight the header row.  Right click the highlighted data and choose "
    "the option to use as headers.  The headers are then copied to the Headers box.  The Headers box "
    "background color will be green if the header count matches the field count.  You can remove any text "
    "preceding the headers in that box if needed.\r\n\r\n"
    "Press the Try Settings button.\r\n\r\n"
    "If your data did not have headers, editable headers are created.\r\n\r\n"
    "Press Accept when satisfied. ");

WindowImportCustomHelp* WindowImportCustomHelp::Instance() {
    if (!sharedInstance) sharedInstance = new WindowImportCustomHelp();
    return sharedInstance;
}

WindowImportCustomHelp* WindowImportCustomHelp::ShowShared() {
    WindowImportCustomHelp* window = Instance();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

WindowImportCustomHelp::WindowImportCustomHelp() : QWidget(nullptr, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help"));
    resize(968, 700);

    // The text area keeps its size and place at the top left whatever the window's size.
    TextAreaHelp = new QTextEdit(this);
    TextAreaHelp->setGeometry(20, 20, 928, 660);
    TextAreaHelp->setAcceptRichText(true);
    TextAreaHelp->setReadOnly(false);
    TextAreaHelp->setTabChangesFocus(true);
    TextAreaHelp->setLineWrapMode(QTextEdit::WidgetWidth);
    TextAreaHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextAreaHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = TextAreaHelp->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    TextAreaHelp->setPalette(colours);
    // The editor works with LF line ends.
    TextAreaHelp->setPlainText(QString(HelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
