#include "ui/PlainText.h"

#include <QLocale>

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

namespace {
// Every byte of UTF-8 but a continuation byte (10xxxxxx) starts a character.
bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// "(N characters in all; the first 10,000 follow) " + beginning + "…". The length comes first, so
// that it shows wherever the beginning does: in a narrow column, a label's few lines, a menu item.
QString longForm(qint64 characters, const QString& beginning) {
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);  // "10,485,760"
    return QStringLiteral("(%1 characters in all; the first %2 follow) ")
               .arg(numbers.toString(characters), numbers.toString(static_cast<qint64>(kLongTextChars))) +
           beginning + QChar(0x2026);
}
}  // namespace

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
