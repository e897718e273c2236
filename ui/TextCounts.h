#pragma once
// Counts of a text as the program's words give them: its characters (code points, a surrogate pair
// once), the UTF-16 units its first characters take, and a number with its thousands grouped.

#include <QString>
#include <QStringView>

// The number of characters (code points) of a text: a surrogate pair counts once.
qsizetype CharacterCount(QStringView text);

// The UTF-16 units of the first `characters` characters (code points) of a text, a surrogate pair
// counting as one character.
qsizetype UnitsOfFirstCharacters(QStringView text, qsizetype characters);

// A count as the program's words give it, its thousands grouped: "10,485,760".
QString GroupedNumber(qint64 n);
