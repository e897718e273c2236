/*
 * Tests LineSplitter, which splits one UTF-8 line into string views at a delimiter under
 * double-quote rules like those of CSV, together with its upperBound count. It also tests
 * delimiterOf, which takes the first whole character of a delimiter text, and the QString form
 * SplitCommaSeparatedValuesMBS. A table of cases gives each line and delimiter with the fields
 * expected, and every case is checked through both split and upperBound. Further tests check that
 * the views from one call stay intact while later quoted fields are unquoted, and that the
 * splitter can be reused on a longer line.
 */
#include "engine/LineSplitter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// what labels a case in failure output; fields is the exact result expected from split.
struct SplitCase {
    const char* what;
    std::string line;
    std::string delimiter;
    std::vector<std::string> fields;
};

// Copies the views into strings because they are only valid until the splitter's next call.
std::vector<std::string> splitToStrings(LineSplitter& splitter, const std::string& line, const std::string& delim) {
    std::vector<std::string> out;
    for (std::string_view f : splitter.split(line, delim)) out.emplace_back(f);
    return out;
}

// Built once as a function-local static and handed out by reference.
const std::vector<SplitCase>& cases() {
    // A quote opens a field only at its start, after blanks that are not the delimiter; a doubled
    // quote inside stands for one; text after the closing quote is kept; an unclosed quote leaves
    // the text as it stands, split at every delimiter.
    static const std::vector<SplitCase> all = {
        // A result always comes back.
        {"empty text", "", ",", {""}},
        {"no delimiter in the line", "abc def", ",", {"abc def"}},
        {"empty delimiter", "a,b \"c,d\"", "", {"a,b \"c,d\""}},
        {"empty delimiter on empty text", "", "", {""}},
        // Every delimiter outside quotes ends a field.
        {"n delimiters give n + 1 fields", "a,b,c", ",", {"a", "b", "c"}},
        {"delimiters in a row enclose empty fields", ",a,,b,", ",", {"", "a", "", "b", ""}},
        {"only delimiters", ",,", ",", {"", "", ""}},
        {"blank delimiter", "a  b", " ", {"a", "", "b"}},
        {"tab delimiter keeps blanks", " a \t b ", "\t", {" a ", " b "}},
        {"blanks around unquoted fields are kept", "  a , b", ",", {"  a ", " b"}},
        // Quoted fields.
        {"delimiter inside quotes", "\"a,b\",c", ",", {"a,b", "c"}},
        {"quoted field at the end", "x,\"a,b\"", ",", {"x", "a,b"}},
        {"empty quoted field", "\"\",x", ",", {"", "x"}},
        {"doubled quote stands for one", "\"say \"\"hi\"\", then\",x", ",", {"say \"hi\", then", "x"}},
        {"field of one doubled quote", "\"\"\"\",x", ",", {"\"", "x"}},
        {"blanks before and after a quoted field are dropped", "a,  \"b,c\"  ,d", ",", {"a", "b,c", "d"}},
        {"blanks after the closing quote at the line end", "\"b,c\"   ", ",", {"b,c"}},
        {"tabs before a quoted field are not blanks", "\t\"a,b\"", ",", {"\t\"a", "b\""}},
        {"text after the closing quote is kept", "\"ab\"cd,e", ",", {"abcd", "e"}},
        {"blanks and text after the closing quote are kept", "\"ab\" cd,e", ",", {"ab cd", "e"}},
        {"quoted field with blank delimiter", "a \"b c\" d", " ", {"a", "b c", "d"}},
        {"blank delimiter: leading blank is a delimiter", " \"b c\"", " ", {"", "b c"}},
        {"blank delimiter: blank after a quoted last field is a delimiter", "\"a b\" ", " ", {"a b", ""}},
        {"tab delimiter: blanks around a quoted field", "a\t  \"b\tc\"  \td", "\t", {"a", "b\tc", "d"}},
        // A quote that does not open a field is an ordinary character.
        {"quote inside a field", "ab\"c,d\"e", ",", {"ab\"c", "d\"e"}},
        {"quote at a field's end", "5\",x", ",", {"5\"", "x"}},
        {"inch marks stay two fields", "12\",14\"", ",", {"12\"", "14\""}},
        // An unbalanced quote.
        {"unbalanced quote", "a,\"b,c", ",", {"a", "\"b", "c"}},
        {"unbalanced quote after blanks keeps the blanks", "a, \"b,c", ",", {"a", " \"b", "c"}},
        {"unbalanced quote after doubled quotes", "\"a\"\"b,c", ",", {"\"a\"\"b", "c"}},
        {"balanced field then unbalanced one", "\"a,b\",\"c,d", ",", {"a,b", "\"c", "d"}},
        {"lone quote", "\"", ",", {"\""}},
        // The double quote as delimiter.
        {"quote as delimiter", "a\"b\"\"c", "\"", {"a", "b", "", "c"}},
        {"quote as delimiter, comma is text", "\"a,b\"", "\"", {"", "a,b", ""}},
        // Delimiters of several bytes (one character outside ASCII).
        {"two-byte delimiter", "a\xC2\xA7" "b\xC2\xA7\xC2\xA7" "c", "\xC2\xA7", {"a", "b", "", "c"}},
        {"three-byte delimiter with quotes", "a\xE2\x82\xAC\"b\xE2\x82\xAC" "c\"  \xE2\x82\xAC" "d", "\xE2\x82\xAC",
         {"a", "b\xE2\x82\xAC" "c", "d"}},
        {"multi-byte text around a one-byte delimiter", "\xC3\xA9,\"\xC3\xBC,\xC3\xB6\"", ",",
         {"\xC3\xA9", "\xC3\xBC,\xC3\xB6"}},
        {"four-byte delimiter (an emoji) with quotes", "a\xF0\x9F\x98\x80\"b\xF0\x9F\x98\x80" "c\"\xF0\x9F\x98\x80\xF0\x9F\x98\x81",
         "\xF0\x9F\x98\x80", {"a", "b\xF0\x9F\x98\x80" "c", "\xF0\x9F\x98\x81"}},
        // A record whose quoted field holds a line break.
        {"line feed inside a quoted field", "1,\"two\nlines\",3", ",", {"1", "two\nlines", "3"}},
    };
    return all;
}

TEST(LineSplitterTest, SplitsByTheRules) {
    LineSplitter splitter;
    for (const auto& c : cases()) {
        EXPECT_EQ(splitToStrings(splitter, c.line, c.delimiter), c.fields) << c.what;
        // upperBound must be the field count minus one, so "a,b,c" gives 2 and the empty line
        // gives 0.
        EXPECT_EQ(splitter.upperBound(c.line, c.delimiter), static_cast<qsizetype>(c.fields.size()) - 1) << c.what;
    }
}

TEST(LineSplitterTest, FieldsStayValidUntilTheNextCall) {
    // The fields of one line must not be overwritten while later quoted fields are unquoted.
    LineSplitter splitter;
    const std::string line = "\"a\"\"1\",plain,\"b,2\",\"c\"\"\"\"3\"";
    // A reference to the result, so any overwrite by later unquoting in the same call would show
    // in the earlier fields.
    const auto& fields = splitter.split(line, ",");
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0], "a\"1");
    EXPECT_EQ(fields[1], "plain");
    EXPECT_EQ(fields[2], "b,2");
    // Each doubled quote inside "c""""3" becomes one, leaving two quotes between c and 3.
    EXPECT_EQ(fields[3], "c\"\"3");
    // A second, longer line with quotes reuses the splitter safely.
    const std::string longer(1000, 'x');
    // The first field has 1000 characters and a doubled quote, so this call unquotes far more text
    // than the first one did.
    const std::string second = "\"" + longer + "\"\"\"," + longer;
    const auto& again = splitter.split(second, ",");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], longer + "\"");
    EXPECT_EQ(again[1], longer);
}

TEST(LineSplitterTest, TheDelimiterIsTheFirstWholeCharacter) {
    // The Unicode code point is given in the comment; as a QString it takes two UTF-16 units.
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two UTF-16 units
    const QString grinning = QString::fromUtf8("\xF0\x9F\x98\x81");
    EXPECT_EQ(LineSplitter::delimiterOf(grin), "\xF0\x9F\x98\x80");
    EXPECT_EQ(LineSplitter::delimiterOf(grin + ","), "\xF0\x9F\x98\x80");
    EXPECT_EQ(LineSplitter::delimiterOf(","), ",");
    EXPECT_EQ(LineSplitter::delimiterOf("\t;"), "\t");
    EXPECT_EQ(LineSplitter::delimiterOf(""), "");
    // A lone surrogate is no whole character, so the delimiter comes back empty.
    EXPECT_EQ(LineSplitter::delimiterOf(grin.left(1)), "");   // a lone high surrogate is no character
    EXPECT_EQ(LineSplitter::delimiterOf(grin.right(1)), "");  // nor is a lone low one
    EXPECT_EQ(LineSplitter::delimiterOf(grin.left(1) + "x"), "");

    // Both halves of the pair hold the same high surrogate: cut to one, it would split there.
    EXPECT_EQ(SplitCommaSeparatedValuesMBS("a" + grin + "b" + grinning + "c", grin),
              (QStringList{"a", "b" + grinning + "c"}));
    // Only the first character of grin + "," counts, so the comma is text and the quoted field
    // keeps its inner grin.
    EXPECT_EQ(SplitCommaSeparatedValuesMBS("a" + grin + "\"x" + grin + "y\"", grin + ","),
              (QStringList{"a", "x" + grin + "y"}));
    // A lone surrogate as delimiter gives no delimiter at all, so the line comes back as one
    // field.
    EXPECT_EQ(SplitCommaSeparatedValuesMBS("a" + grin + "b", grin.left(1)), QStringList{"a" + grin + "b"});
}

TEST(LineSplitterTest, TextFormMatchesAndTakesTheFirstCharacterOfTheDelimiter) {
    EXPECT_EQ(SplitCommaSeparatedValuesMBS(QString::fromUtf8("\xC3\xA9,\"x,y\""), ","),
              (QStringList{QString::fromUtf8("\xC3\xA9"), "x,y"}));
    // Only ';' of ";," is the delimiter, so "b,c" stays one field.
    EXPECT_EQ(SplitCommaSeparatedValuesMBS("a;b,c", ";,"), (QStringList{"a", "b,c"}));
    EXPECT_EQ(SplitCommaSeparatedValuesMBS(QString::fromUtf8("a\xE2\x82\xAC" "b"), QString::fromUtf8("\xE2\x82\xAC")),
              (QStringList{"a", "b"}));
    EXPECT_EQ(SplitCommaSeparatedValuesMBS("", "\t"), QStringList{""});
    // An empty delimiter splits nothing, so the line comes back as one field.
    EXPECT_EQ(SplitCommaSeparatedValuesMBS("a,b", ""), QStringList{"a,b"});
}

}  // namespace
