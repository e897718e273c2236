#include "ui/PlainText.h"

#include "ui/TextCounts.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QHelpEvent>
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

// "(N characters in all; the first K follow) " + beginning + "…". The length comes first, so
// that it shows wherever the beginning does: in a narrow column, a label's few lines, a menu item.
QString longForm(qint64 characters, qint64 shownCharacters, const QString& beginning) {
    return QStringLiteral("(%1 characters in all; the first %2 follow) ")
               .arg(GroupedNumber(characters), GroupedNumber(shownCharacters)) +
           beginning + QChar(0x2026);
}

// Where the shown beginning of a text ends, fed one character at a time: after kLongTextChars
// characters, or before a mark that would put more than kMostMarksOnOneCharacter on one character.
class BeginningEnd {
public:
    // Whether the character ends the beginning (it is not shown); counts it otherwise.
    bool endsBefore(char32_t c) {
        if (characters_ == kLongTextChars) return true;
        marks_ = JoinsCharacterBefore(c) ? marks_ + 1 : 0;
        if (marks_ > kMostMarksOnOneCharacter) return true;
        ++characters_;
        return false;
    }
    qint64 characters() const { return characters_; }

private:
    qint64 characters_ = 0;
    qsizetype marks_ = 0;
};

// The character that starts at byte `i` of UTF-8 text (a byte that starts none stands for itself).
char32_t utf8CharacterAt(std::string_view utf8, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned char lead = byte(i);
    int length = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = length == 0 ? lead : length == 1 ? (lead & 0x1F) : length == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (int k = 1; k <= length; ++k) {
        if (i + k >= utf8.size() || startsCharacter(utf8[i + k])) return lead;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    return c;
}
}  // namespace

bool JoinsCharacterBefore(char32_t c) {
    // Latin, Greek and Cyrillic letters and everything below the combining marks need no look-up.
    if (c < 0x300) return false;
    return QChar::isMark(c) || c == 0x200C || c == 0x200D;
}

qsizetype ShownBeginningUnits(QStringView text) {
    BeginningEnd beginning;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        if (beginning.endsBefore(c)) return i;
        if (pair) ++i;
    }
    return text.size();
}

QString ShownText(const QString& text) {
    const qsizetype end = ShownBeginningUnits(text);
    if (end == text.size()) return text;
    return longForm(CharacterCount(text), CharacterCount(QStringView(text).first(end)), text.left(end));
}

QString ShownText(std::string_view utf8) {
    // The beginning ends where the first character it does not show starts.
    BeginningEnd beginning;
    size_t end = 0;
    for (; end < utf8.size(); ++end) {
        if (!startsCharacter(utf8[end])) continue;
        if (beginning.endsBefore(utf8CharacterAt(utf8, end))) break;
    }
    if (end == utf8.size()) return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const qint64 characters =
        beginning.characters() + std::count_if(utf8.begin() + static_cast<std::ptrdiff_t>(end), utf8.end(), startsCharacter);
    return longForm(characters, beginning.characters(), QString::fromUtf8(utf8.data(), static_cast<qsizetype>(end)));
}
