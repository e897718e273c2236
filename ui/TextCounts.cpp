/*
 * Counts a UTF-16 text's characters with each surrogate pair as one, finds how many units its
 * first characters span, and formats a count with grouped thousands.
 */
#include "ui/TextCounts.h"

#include <QLocale>

qsizetype CharacterCount(QStringView text) {
    qsizetype count = text.size();
    // A low surrogate right after a high one ends a pair, so one is taken off: "a" plus a pair is
    // 3 units, 2 characters.
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) --count;
    return count;
}

qsizetype UnitsOfFirstCharacters(QStringView text, qsizetype characters) {
    qsizetype i = 0;
    // A lone surrogate takes one unit; a text shorter than `characters` gives its whole size.
    for (qsizetype n = 0; n < characters && i < text.size(); ++n)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return i;
}

QString GroupedNumber(qint64 n) {
    QLocale numbers = QLocale::c();
    // The C locale leaves out group separators until its options are reset, after which 10485760
    // gives "10,485,760".
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return numbers.toString(n);
}
