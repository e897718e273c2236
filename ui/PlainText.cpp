#include "ui/PlainText.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>

#include <algorithm>

PlainMessageBox::PlainMessageBox(Icon icon, const QString& caption, const QString& text, StandardButtons buttons,
                                 QWidget* parent)
    : QMessageBox(icon, caption, QString(), buttons, parent) {
    // The format comes first, so that the text is never taken for HTML, not even for a moment. A
    // long text (SQLite's words about a name of megabytes) is shown by its beginning and length.
    setTextFormat(Qt::PlainText);
    setText(ShownText(text));
}

void PlainMessageBox::tell(QWidget* parent, Icon icon, const QString& caption, const QString& text) {
    PlainMessageBox box(icon, caption, text, Ok, parent);
    box.exec();
}

QString PlainToolTip(const QString& text) {
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void ShowPlainToolTip(QWidget* receiver, QHelpEvent* event) {
    const QPoint global = event->globalPos();
    for (QWidget* widget = receiver; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        const QPoint at = widget->mapFromGlobal(global);
        // An item view gets its tool tips through its viewport; the tip goes when the pointer
        // leaves the item.
        auto* view = widget->parentWidget() ? qobject_cast<QAbstractItemView*>(widget->parentWidget()) : nullptr;
        if (view && view->viewport() == widget && view->model()) {
            QString tip;
            QRect item;
            if (auto* header = qobject_cast<QHeaderView*>(view)) {
                const int section = header->logicalIndexAt(at);
                if (section >= 0) {
                    tip = view->model()->headerData(section, header->orientation(), Qt::ToolTipRole).toString();
                    const int start = header->sectionViewportPosition(section);
                    const int size = header->sectionSize(section);
                    item = header->orientation() == Qt::Horizontal ? QRect(start, 0, size, widget->height())
                                                                   : QRect(0, start, widget->width(), size);
                }
            } else if (const QModelIndex index = view->indexAt(at); index.isValid()) {
                tip = index.data(Qt::ToolTipRole).toString();
                item = view->visualRect(index);
            }
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(global, PlainToolTip(ShownText(tip)), widget, item);
            return;
        }
        if (const QString tip = widget->toolTip(); !tip.isEmpty()) {
            QToolTip::showText(global, PlainToolTip(ShownText(tip)), widget);
            return;
        }
    }
    QToolTip::hideText();
}

namespace {
// Every byte of UTF-8 but a continuation byte (10xxxxxx) starts a character.
bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// "(N characters in all; the first 10,000 follow) " + beginning + "…". The length comes first, so
// that it shows wherever the beginning does: in a narrow column, a label's few lines, a menu item.
QString longForm(qint64 characters, const QString& beginning) {
    return QStringLiteral("(%1 characters in all; the first %2 follow) ")
               .arg(GroupedNumber(characters), GroupedNumber(kLongTextChars)) +
           beginning + QChar(0x2026);
}
}  // namespace

QString GroupedNumber(qint64 n) {
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return numbers.toString(n);
}

QString ShownText(const QString& text) {
    // A character takes one or two UTF-16 units: a text of no more units is shown whole.
    if (text.size() <= kLongTextChars) return text;
    qsizetype end = 0;
    qint64 characters = 0;
    for (; end < text.size(); ++end) {
        if (text.at(end).isLowSurrogate() && end > 0 && text.at(end - 1).isHighSurrogate()) continue;
        if (characters == kLongTextChars) break;
        ++characters;
    }
    if (end == text.size()) return text;
    for (qsizetype i = end; i < text.size(); ++i)
        if (!(text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())) ++characters;
    return longForm(characters, text.left(end));
}

QString ShownText(std::string_view utf8) {
    const auto whole = [&] { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); };
    // A character takes one byte at least: a value of no more bytes than that is shown whole.
    if (utf8.size() <= static_cast<size_t>(kLongTextChars)) return whole();
    // The beginning ends where character kLongTextChars + 1 starts.
    size_t end = 0;
    qint64 characters = 0;
    for (; end < utf8.size(); ++end) {
        if (!startsCharacter(utf8[end])) continue;
        if (characters == kLongTextChars) break;
        ++characters;
    }
    if (end == utf8.size()) return whole();
    characters += std::count_if(utf8.begin() + static_cast<std::ptrdiff_t>(end), utf8.end(), startsCharacter);
    return longForm(characters, QString::fromUtf8(utf8.data(), static_cast<qsizetype>(end)));
}
