#include "engine/TextLines.h"
#include "support/EngineTest.h"

#include <stdexcept>

namespace {

using TextLinesTest = EngineTest;

constexpr qsizetype kChunk = 1 << 20;  // the reader's chunk size

LineList lines(std::initializer_list<const char*> items) {
    LineList out;
    for (const char* s : items) out.emplace_back(s);
    return out;
}

TEST_F(TextLinesTest, LineEndsAndBom) {
    const struct {
        const char* what;
        QByteArray bytes;
        LineList expected;
    } cases[] = {
        {"empty file", "", {}},
        {"BOM only", "\xEF\xBB\xBF", {}},
        {"BOM removed", "\xEF\xBB\xBF" "a,b\nc", lines({"a,b", "c"})},
        {"BOM-like bytes later are kept", "x\n\xEF\xBB\xBFy", lines({"x", "\xEF\xBB\xBFy"})},
        {"LF", "a\nb", lines({"a", "b"})},
        {"CR LF", "a\r\nb\r\n", lines({"a", "b"})},
        {"lone CR", "a\rb\r", lines({"a", "b"})},
        {"mixed line ends", "a\nb\r\nc\rd", lines({"a", "b", "c", "d"})},
        {"final LF adds no line", "a\n", lines({"a"})},
        {"final CR LF adds no line", "a\r\n", lines({"a"})},
        {"empty lines kept", "a\n\nb\r\n\r\nc\r\rd\n\n", lines({"a", "", "b", "", "c", "", "d", ""})},
        {"LF CR is two line ends", "a\n\rb", lines({"a", "", "b"})},
        {"only a line end", "\n", lines({""})},
        {"UTF-8 kept as it is", "caf\xC3\xA9\n\xE2\x82\xAC\xF0\x9D\x84\x9E", lines({"caf\xC3\xA9", "\xE2\x82\xAC\xF0\x9D\x84\x9E"})},
        {"invalid UTF-8 read as Latin-1", "caf\xE9\nx", lines({"caf\xC3\xA9", "x"})},
        {"BOM removed in a Latin-1 file", "\xEF\xBB\xBF" "caf\xE9", lines({"caf\xC3\xA9"})},
        {"file ending inside a UTF-8 sequence", "ab\xC3", lines({"ab\xC3\x83"})},
        {"overlong encoding is not UTF-8", "\xC0\xAF", lines({"\xC3\x80\xC2\xAF"})},
        {"surrogate code point is not UTF-8", "\xED\xA0\x80", lines({"\xC3\xAD\xC2\xA0\xC2\x80"})},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = writeFile(QStringLiteral("case%1.txt").arg(n++), c.bytes);
        EXPECT_EQ(TextLines::readDataFile(path), c.expected) << c.what;
    }
}

TEST_F(TextLinesTest, Latin1KeepsEveryByte) {
    QByteArray bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r') bytes.append(static_cast<char>(b));
    const LineList got = TextLines::readDataFile(writeFile("all.txt", bytes + "\n" + bytes));
    ASSERT_EQ(got.size(), 2u);
    for (const auto& line : got) EXPECT_EQ(TextLines::toQString(line).toLatin1(), bytes);
}

TEST_F(TextLinesTest, CrLfSplitAcrossTheChunkBoundary) {
    for (bool bom : {false, true}) {
        QByteArray bytes = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        bytes.append(QByteArray(kChunk - 1 - bytes.size(), 'a'));
        bytes.append("\r\nnext\r\n");
        ASSERT_EQ(bytes.at(kChunk - 1), '\r');
        const LineList got = TextLines::readDataFile(writeFile("crlf.txt", bytes));
        ASSERT_EQ(got.size(), 2u) << "bom " << bom;
        EXPECT_EQ(got[0], std::string(kChunk - 1 - (bom ? 3 : 0), 'a'));
        EXPECT_EQ(got[1], "next");
    }
}

TEST_F(TextLinesTest, LoneCrAtTheChunkBoundaryStillEndsTheLine) {
    QByteArray bytes(kChunk - 1, 'a');
    bytes.append("\rb\r\rc");
    const LineList got = TextLines::readDataFile(writeFile("cr.txt", bytes));
    EXPECT_EQ(got, (LineList{std::string(kChunk - 1, 'a'), "b", "", "c"}));
}

TEST_F(TextLinesTest, LineLongerThanAChunkIsOneLine) {
    QByteArray bytes(kChunk * 2 + 17, 'z');
    bytes.append("\nend");
    const LineList got = TextLines::readDataFile(writeFile("long.txt", bytes));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), static_cast<size_t>(kChunk * 2 + 17));
    EXPECT_EQ(got[1], "end");
}

TEST_F(TextLinesTest, Utf8SequenceSplitAcrossTheChunkBoundary) {
    // Every way of cutting a two-, three- and four-byte character at the chunk's end.
    const QByteArray characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"};
    for (const QByteArray& ch : characters) {
        for (qsizetype before = 1; before < ch.size(); ++before) {
            QByteArray bytes(kChunk - before, 'a');
            bytes.append(ch);
            bytes.append("b\nc");
            const LineList got = TextLines::readDataFile(writeFile("split.txt", bytes));
            const std::string expected = std::string(kChunk - before, 'a') + ch.toStdString() + "b";
            ASSERT_EQ(got.size(), 2u) << ch.size() << " " << before;
            EXPECT_EQ(got[0], expected) << "a " << ch.size() << "-byte character cut after " << before;
            EXPECT_EQ(got[1], "c");
        }
    }
}

TEST_F(TextLinesTest, InvalidByteAfterTheFirstChunkRestartsAsLatin1) {
    // Lines already cut from valid chunks must not be kept twice when the file turns out to be
    // Latin-1.
    QByteArray bytes;
    int count = 0;
    while (bytes.size() < kChunk + 100) {
        bytes.append("line " + QByteArray::number(count++) + "\n");
    }
    bytes.append("caf\xE9\n");
    const LineList got = TextLines::readDataFile(writeFile("late.txt", bytes));
    ASSERT_EQ(got.size(), static_cast<size_t>(count + 1));
    EXPECT_EQ(got.front(), "line 0");
    EXPECT_EQ(got[static_cast<size_t>(count - 1)], "line " + std::to_string(count - 1));
    EXPECT_EQ(got.back(), "caf\xC3\xA9");
}

TEST_F(TextLinesTest, TruncatedSequenceAtTheEndOfALargeFileIsLatin1) {
    QByteArray bytes(kChunk + 10, 'a');
    bytes.append("\n\xE2\x82");
    const LineList got = TextLines::readDataFile(writeFile("tail.txt", bytes));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(kChunk + 10, 'a'));
    EXPECT_EQ(got[1], "\xC3\xA2\xC2\x82");
}

TEST_F(TextLinesTest, MissingFileThrows) {
    EXPECT_THROW(TextLines::readDataFile(tmp.filePath("missing.txt")), std::runtime_error);
    EXPECT_THROW(TextLines::readDataFile(tmp.path()), std::runtime_error);  // a folder
}

TEST(TextLinesChars, CountAndMidWorkInCharacters) {
    const std::string text = "h\xC3\xA9llo \xE2\x82\xAC\xF0\x9D\x84\x9E";  // héllo €𝄞
    EXPECT_EQ(TextLines::charCount(""), 0);
    EXPECT_EQ(TextLines::charCount("abc"), 3);
    EXPECT_EQ(TextLines::charCount(text), 8);

    const struct {
        qsizetype start, length;
        std::string expected;
    } mids[] = {
        {0, 2, "h\xC3\xA9"},
        {1, 3, "\xC3\xA9ll"},
        {6, 1, "\xE2\x82\xAC"},
        {6, 5, "\xE2\x82\xAC\xF0\x9D\x84\x9E"},
        {7, 1, "\xF0\x9D\x84\x9E"},
        {0, 100, text},
        {8, 1, ""},
        {50, 1, ""},
        {2, 0, ""},
        {2, -1, ""},
        {-1, 2, ""},
    };
    for (const auto& m : mids)
        EXPECT_EQ(TextLines::charMid(text, m.start, m.length), m.expected) << m.start << "," << m.length;
    EXPECT_EQ(TextLines::charMid("", 0, 1), "");
}

}  // namespace
