// A name among the program's words: a name that turns the direction of the text after it (an
// override, an isolate or embedding it leaves open, right-to-left letters) is shown inside an
// isolate that ends whatever it opened, so the words after it read as written; any other name is
// shown exactly as it stands.

#include "engine/ShownName.h"
#include "support/Directions.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString kFsi(QChar(0x2068));
const QString kPdi(QChar(0x2069));

std::string codes(const QString& text) {
    std::string out;
    for (const QChar c : text)
        out += c.unicode() < 0x80 ? std::string(1, char(c.unicode())) : "<" + QString::number(c.unicode(), 16).toStdString() + ">";
    return out;
}

}  // namespace

TEST(ShownNameTest, ANameIsShownAsItStandsOrInsideAnIsolateThatEndsWhatItOpened) {
    const QString rlo(QChar(0x202E));
    const QString lri(QChar(0x2066));
    const QString cypriot = QString::fromUcs4(U"\U00010800");  // a right-to-left letter beyond 16 bits
    const struct {
        const char* what;
        QString name;
        QString shown;
    } cases[] = {
        {"a plain name", "sales 2024.csv", "sales 2024.csv"},
        {"markup and a left-to-right mark", QStringLiteral("<b>x</b>\u200E"), QStringLiteral("<b>x</b>\u200E")},
        {"an override", "s" + rlo + "ales", kFsi + "s" + rlo + "ales" + kPdi},
        {"an isolate left open", "s" + lri + "ales", kFsi + "s" + lri + "ales" + kPdi + kPdi},
        {"two isolates left open", lri + "a" + lri + "b", kFsi + lri + "a" + lri + "b" + kPdi + kPdi + kPdi},
        {"an isolate it closes", lri + "a" + kPdi + rlo, kFsi + lri + "a" + kPdi + rlo + kPdi},
        {"a closing mark of its own", "a" + kPdi + "b" + rlo, kFsi + kFsi + "a" + kPdi + "b" + rlo + kPdi},
        {"an embedding and its end", QStringLiteral("a\u202Bb\u202C"), kFsi + QStringLiteral("a\u202Bb\u202C") + kPdi},
        {"Hebrew letters", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), kFsi + QStringLiteral("\u05E9\u05DC\u05D5\u05DD") + kPdi},
        {"Arabic letters", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 1"), kFsi + QStringLiteral("\u0645\u0631\u062D\u0628\u0627 1") + kPdi},
        {"a letter beyond 16 bits", "t" + cypriot, kFsi + "t" + cypriot + kPdi},
        {"two lines, each isolated", "a" + rlo + "\nb" + lri, kFsi + "a" + rlo + kPdi + "\n" + kFsi + "b" + lri + kPdi + kPdi},
        {"a CR LF line end, kept whole", "a" + rlo + "\r\nb" + rlo, kFsi + "a" + rlo + kPdi + "\r\n" + kFsi + "b" + rlo + kPdi},
        {"an empty line between", "a" + rlo + "\n\nb", kFsi + "a" + rlo + kPdi + "\n\n" + kFsi + "b" + kPdi},
        {"a line end at each end", "\r\na" + rlo + "\r\n", "\r\n" + kFsi + "a" + rlo + kPdi + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = ShownName(c.name);
        EXPECT_EQ(shown, c.shown) << codes(shown);
        // Among words, the words after it are back at the line's own level.
        const QString message = "File " + shown + " was loaded.";
        EXPECT_EQ(openDirectionsAt(message, message.size() - 12), QStringList()) << codes(message);
    }
}

// The check itself tells a name left bare among words from one isolated.
TEST(ShownNameTest, TheWordsAfterABareNameAreTurned) {
    EXPECT_EQ(openDirectionsAt(QStringLiteral("File s\u202Eales was loaded."), 13), QStringList{"202E"});
    EXPECT_EQ(openDirectionsAt(QStringLiteral("File s\u2066ales\u2069 was loaded."), 14), QStringList());
    EXPECT_EQ(openDirectionsAt(QStringLiteral("File \u2068s\u2066ales\u2069 was loaded."), 15), QStringList{"2068"});
}

TEST(ShownNameTest, APathIsShownInTheSystemsSeparatorsAndIsolatedAsAName) {
    EXPECT_EQ(ShownPath("/data/in/sales.csv"), QDir::toNativeSeparators("/data/in/sales.csv"));
    const QString path = QStringLiteral("/data/s\u202Eales.csv");
    EXPECT_EQ(ShownPath(path), kFsi + QDir::toNativeSeparators(path) + kPdi);
}

// SQLite's words naming a table: the name is isolated where it stands, so SQLite's words after it
// read as written, and the words as a whole are isolated, so the program's after them do too.
TEST(ShownNameTest, WordsOfAnotherIsolateTheNamesTheyHoldAndThemselves) {
    const QString name = QStringLiteral("s\u2066ales");
    const QString words = "table " + name + " has 2 columns but 1 values were supplied";
    const QString shown = ShownWords(words, {"other", name});
    EXPECT_EQ(shown, kFsi + "table " + kFsi + name + kPdi + kPdi + " has 2 columns but 1 values were supplied" + kPdi)
        << codes(shown);
    const QString message = "Query Error - " + shown + " (more)";
    EXPECT_EQ(openDirectionsAt(message, message.indexOf(" has 2")), QStringList{"2068"});
    EXPECT_EQ(openDirectionsAt(message, message.size() - 7), QStringList());

    // A name not listed: the words are isolated as a whole.
    const QString unlisted = QStringLiteral("no such table: x\u202Ey");
    EXPECT_EQ(ShownWords(unlisted), kFsi + unlisted + kPdi);
    // Words that turn nothing are shown as they stand.
    EXPECT_EQ(ShownWords("no such table: sales", {"sales"}), "no such table: sales");
}

// A name that holds another (a table and a column named by its beginning, a file and its settings
// file): where the longer stands it is isolated whole, and the shorter where it stands by itself,
// in whichever order the names come.
TEST(ShownNameTest, WordsNamingANameThatHoldsAnotherIsolateEachWhole) {
    const QString rlo(QChar(0x202E));
    const QString shorter = "s" + rlo + "ales";
    const QString longer = shorter + "2";
    const QString words = "table " + longer + " has 2 columns; table " + shorter + " has 1";
    const QString expected = kFsi + "table " + kFsi + longer + kPdi + " has 2 columns; table " + kFsi + shorter + kPdi +
                             " has 1" + kPdi;
    for (const QStringList& names : {QStringList{shorter, longer}, QStringList{longer, shorter}}) {
        SCOPED_TRACE(names.first() == shorter ? "the shorter listed first" : "the longer listed first");
        const QString shown = ShownWords(words, names);
        EXPECT_EQ(shown, expected) << codes(shown);
        // After each name, SQLite's words read at the level of the words around them.
        EXPECT_EQ(openDirectionsAt(shown, shown.indexOf(" has 2")), QStringList{"2068"}) << codes(shown);
        EXPECT_EQ(openDirectionsAt(shown, shown.indexOf(" has 1")), QStringList{"2068"}) << codes(shown);
    }
    // A name that ends where another begins: each isolated by itself.
    const QString other = rlo + "x";
    EXPECT_EQ(ShownWords("no " + shorter + other, {other, shorter}),
              kFsi + "no " + kFsi + shorter + kPdi + kFsi + other + kPdi + kPdi);
}
