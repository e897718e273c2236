#include "ui/PlainText.h"

PlainMessageBox::PlainMessageBox(Icon icon, const QString& caption, const QString& text, StandardButtons buttons,
                                 QWidget* parent)
    : QMessageBox(icon, caption, QString(), buttons, parent) {
    // The format comes first, so that the text is never taken for HTML, not even for a moment.
    setTextFormat(Qt::PlainText);
    setText(text);
}

void PlainMessageBox::tell(QWidget* parent, Icon icon, const QString& caption, const QString& text) {
    PlainMessageBox box(icon, caption, text, Ok, parent);
    box.exec();
}

QString PlainToolTip(const QString& text) {
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
