/*
 * Tests the reader that turns a data file into UTF-8 lines. It strips a UTF-8 mark and decodes
 * UTF-16 after either byte-order mark; when the bytes are not valid UTF-8, it reads the whole file
 * as Windows-1252. LF, CR LF and a lone CR end lines, and a final line end adds no line. The file
 * is read in chunks, so many tests put a line end or a multi-byte character across a chunk's edge.
 * The Reader reports Lines, Restart and End steps, and a Restart voids every line handed out so
 * far.
 */
#include "engine/TextLines.h"
#include "engine/UiYield.h"
#include "support/EngineTest.h"

#include <QThread>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>
#include <stdexcept>

namespace {

using TextLinesTest = EngineTest;

// Boundary tests place their bytes around offsets kChunk - 1 and kChunk. If this value differs
// from the reader's real chunk size, they no longer put anything across a boundary.
constexpr qsizetype kChunk = 1 << 20;  // the reader's chunk size

// Builds an expected LineList from C strings, keeping their order.
LineList lines(std::initializer_list<const char*> items) {
    LineList out;
    for (const char* s : items) out.emplace_back(s);
    return out;
}

// Expected lines are UTF-8 text. A mark is removed only at the very start, and empty lines are
// kept. A file that is not valid UTF-8 is read as Windows-1252, and each such byte comes out as a
// UTF-8 sequence.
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
        {"invalid UTF-8 read as Windows-1252", "caf\xE9\nx", lines({"caf\xC3\xA9", "x"})},
        {"BOM removed in a Windows-1252 file", "\xEF\xBB\xBF" "caf\xE9", lines({"caf\xC3\xA9"})},
        {"file ending inside a UTF-8 sequence", "ab\xC3", lines({"ab\xC3\x83"})},
        {"overlong encoding is not UTF-8", "\xC0\xAF", lines({"\xC3\x80\xC2\xAF"})},
        {"surrogate code point is not UTF-8", "\xED\xA0\x80", lines({"\xC3\xAD\xC2\xA0\xE2\x82\xAC"})},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a file of its own, named by n.
        const QString path = writeFile(QStringLiteral("case%1.txt").arg(n++), c.bytes);
        EXPECT_EQ(TextLines::readDataFile(path), c.expected) << c.what;
    }
}

// Windows-1252 bytes 80..9F as the code page defines them; 81, 8D, 8F, 90 and 9D are undefined
// there and keep their own code.
const char16_t kWindows1252From80[] = u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160"
                                      u"\u2039\u0152\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022"
                                      u"\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";

// Bytes 1 to 255 without LF and CR, so each copy is one line; the high bytes make the file invalid
// UTF-8 and force Windows-1252. Bytes below 80 hex or from A0 hex keep their value as a code
// point, and those from 80 to 9F come from the table. The two copies, split by LF, check the
// mapping on more than the first line.
TEST_F(TextLinesTest, Windows1252KeepsEveryByte) {
    QByteArray bytes;
    QString expected;
    for (int b = 1; b < 256; ++b) {
        if (b == '\n' || b == '\r') continue;
        bytes.append(static_cast<char>(b));
        expected.append(b >= 0x80 && b < 0xA0 ? QChar(kWindows1252From80[b - 0x80]) : QChar(b));
    }
    const LineList got = TextLines::readDataFile(writeFile("all.txt", bytes + "\n" + bytes));
    ASSERT_EQ(got.size(), 2u);
    // toQString turns the UTF-8 line back into a QString, so it can be compared with the code
    // points.
    for (const auto& line : got) EXPECT_EQ(TextLines::toQString(line), expected);
}

TEST_F(TextLinesTest, Windows1252ReadsEuroSignCurlyQuotesAndDashes) {
    // The hex escapes stand in separate literals because the letters and digits that follow them
    // are hex digits and would otherwise join the escape.
    const LineList got = TextLines::readDataFile(
        writeFile("prices.csv", "Coffee,\x80" "2.50,\x93" "best\x94 \x96 fresh\r\nTea,\x91green\x92 \x97 hot\r\n"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(TextLines::toQString(got[0]), QStringLiteral("Coffee,€2.50,“best” – fresh"));
    EXPECT_EQ(TextLines::toQString(got[1]), QStringLiteral("Tea,‘green’ — hot"));
}

// The same text, with mixed line ends, an empty line and a character outside the Basic
// Multilingual Plane, is written in both byte orders after the matching mark, and both must read
// to the same UTF-8 lines. Iterating a QString gives UTF-16 code units, so that character is
// written as its surrogate pair.
TEST_F(TextLinesTest, Utf16WithByteOrderMark) {
    const QString text = QStringLiteral("name\tcity\r\nZoë\tKöln\rÅsa\t東京 😀\n\nlast");
    const LineList expected = lines({"name\tcity", "Zo\xC3\xAB\tK\xC3\xB6ln", "\xC3\x85sa\t\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80",
                                     "", "last"});
    QByteArray littleEndian("\xFF\xFE");
    QByteArray bigEndian("\xFE\xFF");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        littleEndian.append(static_cast<char>(u & 0xFF)).append(static_cast<char>(u >> 8));
        bigEndian.append(static_cast<char>(u >> 8)).append(static_cast<char>(u & 0xFF));
    }
    EXPECT_EQ(TextLines::readDataFile(writeFile("le.txt", littleEndian)), expected);
    EXPECT_EQ(TextLines::readDataFile(writeFile("be.txt", bigEndian)), expected);

    // Damaged UTF-16 yields U+FFFD, whose UTF-8 form is EF BF BD: a lone byte at the end, a
    // surrogate without its partner, or a high surrogate that ends the file each give one. The
    // byte arrays take explicit lengths because their zero bytes would end a plain C string.
    const struct {
        const char* what;
        QByteArray bytes;
        LineList expected;
    } cases[] = {
        {"mark only", "\xFF\xFE", {}},
        {"final CR LF adds no line", QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8), lines({"a"})},
        {"odd byte at the end", QByteArray("\xFF\xFE" "a\0b", 5), lines({"a\xEF\xBF\xBD"})},
        {"lone high surrogate", QByteArray("\xFF\xFE" "\x3D\xD8" "a\0", 6), lines({"\xEF\xBF\xBD" "a"})},
        {"lone low surrogate", QByteArray("\xFE\xFF" "\xDE\x00" "\x00" "b", 6), lines({"\xEF\xBF\xBD" "b"})},
        {"high surrogate at the end", QByteArray("\xFE\xFF" "\x00x\xD8\x3D", 6), lines({"x\xEF\xBF\xBD"})},
    };
    int n = 0;
    for (const auto& c : cases)
        EXPECT_EQ(TextLines::readDataFile(writeFile(QStringLiteral("u%1.txt").arg(n++), c.bytes)), c.expected) << c.what;
}

// A whole file's bytes decoded at once, as a saved query is read: the encoding by the rules of a
// data file, every line end kept as it stands.
TEST(TextLinesDecodeText, DecodesAsADataFileAndKeepsLineEnds) {
    // decodeText applies the same encoding rules but returns one string, so CR, LF and CR LF stay
    // in the text unsplit.
    const struct {
        const char* what;
        QByteArray bytes;
        std::string expected;
    } cases[] = {
        {"empty", "", ""},
        {"line ends kept", "a\r\nb\rc\n\n", "a\r\nb\rc\n\n"},
        {"UTF-8 kept as it is", "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9D\x84\x9E\n", "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9D\x84\x9E\n"},
        {"UTF-8 mark removed", "\xEF\xBB\xBFSELECT 1\r\n", "SELECT 1\r\n"},
        {"mark-like bytes later kept", "x\n\xEF\xBB\xBFy", "x\n\xEF\xBB\xBFy"},
        {"Windows-1252", "\x80 \x93q\x94 \x96 caf\xE9 \x81\x8D\x8F\x90\x9D\r\n",
         "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93 caf\xC3\xA9 \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\r\n"},
        {"UTF-8 mark removed in a Windows-1252 file", "\xEF\xBB\xBF" "caf\xE9", "caf\xC3\xA9"},
        {"ends inside a UTF-8 sequence", "ab\xC3", "ab\xC3\x83"},
        {"UTF-16 little-endian", QByteArray("\xFF\xFE" "a\0\r\0\n\0\xAC\x20\x3D\xD8\x00\xDE", 14),
         "a\r\n\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"UTF-16 big-endian", QByteArray("\xFE\xFF" "\0a\0\r\0b", 8), "a\rb"},
        {"UTF-16 mark only", "\xFF\xFE", ""},
        {"UTF-16 odd byte at the end", QByteArray("\xFF\xFE" "a\0b", 5), "a\xEF\xBF\xBD"},
        {"UTF-16 lone high surrogate", QByteArray("\xFF\xFE" "\x3D\xD8" "a\0", 6), "\xEF\xBF\xBD" "a"},
    };
    // The string_view is given its size, so UTF-16 input with zero bytes is passed whole.
    for (const auto& c : cases)
        EXPECT_EQ(TextLines::decodeText(std::string_view(c.bytes.constData(), static_cast<size_t>(c.bytes.size()))),
                  c.expected)
            << c.what;

    // Every byte that is not UTF-8 reads as the data file reader reads it.
    QByteArray bytes;
    QString expected;
    // This time CR and LF are included, since decodeText does not split lines; each byte maps as
    // in Windows1252KeepsEveryByte.
    for (int b = 1; b < 256; ++b) {
        bytes.append(static_cast<char>(b));
        expected.append(b >= 0x80 && b < 0xA0 ? QChar(kWindows1252From80[b - 0x80]) : QChar(b));
    }
    EXPECT_EQ(TextLines::toQString(TextLines::decodeText(std::string_view(bytes.constData(), bytes.size()))), expected);
}

TEST_F(TextLinesTest, Utf16SurrogatePairAndCrLfSplitAcrossTheChunkBoundary) {
    // After the two-byte mark, code unit k lies at byte 2 + 2k; the chunk ends after byte 2^20.
    QByteArray bytes("\xFF\xFE");
    // With kChunk = 1048576, unitsBefore is 524286. The high surrogate sits at bytes 1048574 and
    // 1048575, the last two of the first chunk, and the low surrogate starts at 1048576, the first
    // byte of the second. The size is 2 + 2 × 524286 + 4 = 1048578, kChunk + 2, as asserted.
    const qsizetype unitsBefore = (kChunk - 2) / 2 - 1;  // the pair straddles the boundary
    for (qsizetype i = 0; i < unitsBefore; ++i) bytes.append("a\0", 2);
    bytes.append("\x3D\xD8\x00\xDE", 4);  // U+1F600
    ASSERT_EQ(bytes.size(), kChunk + 2);
    // The same position puts the CR's code unit last in the first chunk and the LF's first in the
    // next, and the pair must still make one line end.
    QByteArray crlfAtBoundary("\xFF\xFE");
    for (qsizetype i = 0; i < unitsBefore; ++i) crlfAtBoundary.append("b\0", 2);
    crlfAtBoundary.append("\r\0\n\0c\0", 6);
    const LineList got = TextLines::readDataFile(writeFile("pair.txt", bytes));
    EXPECT_EQ(got, LineList{std::string(static_cast<size_t>(unitsBefore), 'a') + "\xF0\x9F\x98\x80"});
    const LineList crlf = TextLines::readDataFile(writeFile("crlf16.txt", crlfAtBoundary));
    EXPECT_EQ(crlf, (LineList{std::string(static_cast<size_t>(unitsBefore), 'b'), "c"}));
}

// The CR is the last byte of the first chunk and its LF the first byte of the second, and the pair
// must end one line, not two. With the three-byte mark, three fewer a's keep the CR at kChunk - 1,
// and the mark is not part of the first line.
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

// The CR that ends the first chunk is followed by b, not LF, so the line ends at the CR. The two
// CRs after b give an empty line, and c, without a line end, is the last line.
TEST_F(TextLinesTest, LoneCrAtTheChunkBoundaryStillEndsTheLine) {
    QByteArray bytes(kChunk - 1, 'a');
    bytes.append("\rb\r\rc");
    const LineList got = TextLines::readDataFile(writeFile("cr.txt", bytes));
    EXPECT_EQ(got, (LineList{std::string(kChunk - 1, 'a'), "b", "", "c"}));
}

// One line of 2 × kChunk + 17 bytes runs over three chunks and must come out whole.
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
        // before is how many bytes of the character fall in the first chunk; e.g. a four-byte
        // character with before = 1 puts its lead byte at kChunk - 1 and the other three bytes in
        // the next chunk. A sequence cut this way is still valid UTF-8 and must not switch the
        // file to Windows-1252.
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

TEST_F(TextLinesTest, InvalidByteAfterTheFirstChunkRestartsAsWindows1252) {
    // Lines already cut from valid chunks must not be kept twice when the file turns out to be
    // Windows-1252.
    QByteArray bytes;
    int count = 0;
    // Lines are added until the file passes kChunk + 100 bytes, so the invalid byte lies past the
    // first chunk. The count lines and the final line are each expected exactly once.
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

// The file is valid UTF-8 until its last two bytes, which open a three-byte sequence that the end
// of the file cuts off. That makes the whole file Windows-1252, which leaves the long ASCII line
// unchanged.
TEST_F(TextLinesTest, TruncatedSequenceAtTheEndOfALargeFileIsWindows1252) {
    QByteArray bytes(kChunk + 10, 'a');
    bytes.append("\n\xE2\x82");
    const LineList got = TextLines::readDataFile(writeFile("tail.txt", bytes));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(kChunk + 10, 'a'));
    EXPECT_EQ(got[1], "\xC3\xA2\xE2\x80\x9A");  // â‚
}

TEST_F(TextLinesTest, AFileThatChangesWhileItIsReadIsRefused) {
    // The yield between chunks comes due at once (its clock was started long enough ago) and
    // changes the file in the middle of the read.
    const QByteArray original = QByteArray("id,name\n") + QByteArray(kChunk, 'x') + "\n1,Ann\n";
    // Each case alters the file in a different way, the last one keeping its size, and each must
    // end the read with FileChangedError.
    const struct {
        const char* what;
        std::function<void(const QString&)> change;
    } cases[] = {
        {"truncated", [](const QString& path) { QFile(path).resize(kChunk / 2); }},
        {"appended to",
         [](const QString& path) {
             QFile f(path);
             // An ASSERT inside the lambda records the failure and returns from the lambda only.
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("2,Bob\n");
         }},
        {"rewritten at the same size",
         [&](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(original.size(), 'y'));
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = writeFile(QStringLiteral("changing%1.csv").arg(n++), original);
        bool changed = false;
        // The change runs at the first due yield only, and changed shows afterwards that the yield
        // was reached.
        UiYield yield([&] {
            if (!changed) c.change(path);
            changed = true;
        });
        yield.ifDue();  // starts its clock
        QThread::msleep(60);
        EXPECT_THROW(TextLines::readDataFile(path, &yield), TextLines::FileChangedError) << c.what;
        EXPECT_TRUE(changed) << c.what;
    }
    // Left alone, the same file reads whole.
    const QString path = writeFile("steady.csv", original);
    UiYield yield([] {});
    yield.ifDue();
    QThread::msleep(60);
    // Three lines: the header, the line of kChunk x's, and 1,Ann.
    EXPECT_EQ(TextLines::readDataFile(path, &yield).size(), 3u);
}

TEST_F(TextLinesTest, MissingFileThrows) {
    // A missing path and a folder both throw std::runtime_error.
    EXPECT_THROW(TextLines::readDataFile(tmp.filePath("missing.txt")), std::runtime_error);
    EXPECT_THROW(TextLines::readDataFile(tmp.path()), std::runtime_error);  // a folder
}

// Every line a reader with chunks of `chunk` bytes hands out, read as the loading road reads:
// lines handed out before a restart are dropped.
LineList readInChunks(const QString& path, qint64 chunk, TextLines::Encoding* encoding = nullptr) {
    // std::nullopt leaves the encoding to be found from the bytes, and chunk sets the read size,
    // so small values put boundaries anywhere. A Restart carries no lines and voids those
    // collected so far, since the reader then hands out every line again in the settled encoding.
    TextLines::Reader reader(path, std::nullopt, chunk);
    LineList out;
    std::vector<std::string_view> views;
    for (;;) {
        const TextLines::Reader::Step step = reader.next(views);
        if (step == TextLines::Reader::Step::Restart) {
            EXPECT_TRUE(views.empty());
            out.clear();
            continue;
        }
        // Each view is copied into a string of its own at once.
        for (std::string_view line : views) out.emplace_back(line);
        if (step == TextLines::Reader::Step::End) break;
    }
    // By End the encoding must be decided, and it is passed back to the caller for checking.
    EXPECT_TRUE(reader.encodingSettled());
    if (encoding) *encoding = reader.encoding();
    return out;
}

TEST_F(TextLinesTest, EveryChunkSizeCutsTheSameLines) {
    // Small chunks put every chunk boundary everywhere: inside a CR LF, a UTF-8 or UTF-16
    // sequence, a byte-order mark, right after the last line's end or in a last line without one.
    const QString utf16Text = QStringLiteral("a\tb\r\nZo\u00eb \U0001F600\r\rx");
    QByteArray utf16("\xFF\xFE");
    // Writes little-endian UTF-16 after the FF FE mark, one code unit at a time.
    for (QChar c : utf16Text) utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    const struct {
        const char* what;
        QByteArray bytes;
        LineList expected;
        TextLines::Encoding encoding;
    } cases[] = {
        {"mixed line ends", "a\nbb\r\nccc\rdddd\n\n\r\ne", lines({"a", "bb", "ccc", "dddd", "", "", "e"}), TextLines::Encoding::Utf8},
        {"final CR LF", "ab\r\ncd\r\n", lines({"ab", "cd"}), TextLines::Encoding::Utf8},
        {"a CR alone after a CR LF ends an empty line", "ab\r\n\r", lines({"ab", ""}), TextLines::Encoding::Utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n\xE2\x82\xAC\xF0\x9D\x84\x9E\nz",
         lines({"caf\xC3\xA9", "\xE2\x82\xAC\xF0\x9D\x84\x9E", "z"}), TextLines::Encoding::Utf8},
        {"Windows-1252 found late", "aaaa\r\nbbbb\r\ncaf\xE9\r\n\x80", lines({"aaaa", "bbbb", "caf\xC3\xA9", "\xE2\x82\xAC"}),
         TextLines::Encoding::Windows1252},
        {"ends inside a UTF-8 sequence", "ab\ncd\xE2\x82", lines({"ab", "cd\xC3\xA2\xE2\x80\x9A"}), TextLines::Encoding::Windows1252},
        {"UTF-16", utf16, lines({"a\tb", "Zo\xC3\xAB \xF0\x9F\x98\x80", "", "x"}), TextLines::Encoding::Utf16LE},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = writeFile(QStringLiteral("chunks%1.txt").arg(n++), c.bytes);
        // Chunk sizes 1 to 7 and 16 put edges at every point of these short files, and 1 << 20
        // reads each file whole in one chunk. Every size must give the same lines and the same
        // encoding.
        for (qint64 chunk : {1, 2, 3, 4, 5, 7, 16, 1 << 20}) {
            TextLines::Encoding encoding{};
            EXPECT_EQ(readInChunks(path, chunk, &encoding), c.expected) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(encoding, c.encoding) << c.what << ", chunks of " << chunk;
        }
    }
}

TEST_F(TextLinesTest, ALongLineAndManyShortOnesInSmallChunks) {
    // A line many chunks long, then lines with only CR between them: each is found once.
    QByteArray bytes = QByteArray(10000, 'x') + "\n";
    LineList expected{std::string(10000, 'x')};
    for (int i = 0; i < 3000; ++i) {
        bytes += QByteArray::number(i) + "\r";
        expected.push_back(std::to_string(i));
    }
    const QString path = writeFile("long.txt", bytes);
    // With 64-byte chunks, the first line spans 157 chunks. Each of the 3000 numbers ends with a
    // lone CR, the last one too, and that final CR adds no line, so 3001 lines are expected.
    for (qint64 chunk : {64, 4096}) EXPECT_EQ(readInChunks(path, chunk), expected) << chunk;
}

TEST_F(TextLinesTest, TheReaderSaysWhenItsEncodingIsSettled) {
    const QString path = writeFile("late.txt", QByteArray("id\n") + QByteArray(100, 'a') + "\ncaf\xE9\n");
    // With 16-byte chunks, the first step hands out only id. The encoding stays open while only
    // ASCII has been seen. The invalid byte near the end makes a later step end in Restart with
    // Windows-1252 settled, and reading then starts again from the first line.
    TextLines::Reader reader(path, std::nullopt, 16);
    std::vector<std::string_view> views;
    ASSERT_EQ(reader.next(views), TextLines::Reader::Step::Lines);
    EXPECT_EQ(views, (std::vector<std::string_view>{"id"}));
    EXPECT_FALSE(reader.encodingSettled());  // only ASCII so far
    TextLines::Reader::Step step;
    while ((step = reader.next(views)) == TextLines::Reader::Step::Lines) {}
    EXPECT_EQ(step, TextLines::Reader::Step::Restart);
    EXPECT_TRUE(reader.encodingSettled());
    EXPECT_EQ(reader.encoding(), TextLines::Encoding::Windows1252);
    // Read again from the start, as Windows-1252.
    ASSERT_EQ(reader.next(views), TextLines::Reader::Step::Lines);
    EXPECT_EQ(views.front(), "id");

    // Given an encoding, a reader decodes so from the first byte.
    const QString utf8 = writeFile("given.txt", "caf\xC3\xA9");
    // With an encoding given, nothing is detected: the file's UTF-8 bytes are read as
    // Windows-1252, so each of the two bytes of é becomes a character of its own.
    TextLines::Reader given(utf8, TextLines::Encoding::Windows1252);
    EXPECT_TRUE(given.encodingSettled());
    EXPECT_EQ(given.next(views), TextLines::Reader::Step::Lines);
    EXPECT_EQ(given.next(views), TextLines::Reader::Step::End);
    EXPECT_EQ(views, (std::vector<std::string_view>{"caf\xC3\x83\xC2\xA9"}));
}

TEST_F(TextLinesTest, SettlingTheEncodingReadsTheRestOfTheFile) {
    const struct {
        const char* what;
        QByteArray rest;
        TextLines::Encoding encoding;
    } cases[] = {
        {"valid to the end", "\xC3\xA9\nmore \xE2\x82\xAC\n", TextLines::Encoding::Utf8},
        {"a byte that is not UTF-8", "\xC3\xA9\nmore \x80\n", TextLines::Encoding::Windows1252},
        {"ends inside a sequence", "\xC3\xA9\nmore \xE2\x82", TextLines::Encoding::Windows1252},
        {"a sequence cut by the chunks", QByteArray(5000, 'b') + "\xF0\x9D\x84\x9E", TextLines::Encoding::Utf8},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = writeFile(QStringLiteral("settle%1.txt").arg(n++), "head line\n" + QByteArray(3000, 'a') + c.rest);
        TextLines::Reader reader(path, std::nullopt, 64);
        std::vector<std::string_view> views;
        ASSERT_EQ(reader.next(views), TextLines::Reader::Step::Lines);
        UiYield yield;
        // After the first step, settleEncoding reads on through the 3000 a's to the bytes that
        // decide and returns the encoding. The next step is End, so settling has consumed the rest
        // of the file.
        EXPECT_EQ(reader.settleEncoding(&yield), c.encoding) << c.what;
        EXPECT_TRUE(reader.encodingSettled());
        EXPECT_EQ(reader.next(views), TextLines::Reader::Step::End) << c.what;
    }
}

TEST_F(TextLinesTest, TheHeadIsReadUntilItIsEnough) {
    QByteArray ascii;
    for (int i = 0; i < 100000; ++i) ascii += "line " + QByteArray::number(i) + "\n";
    size_t asked = 0;
    // enoughAt builds a predicate that counts its calls in asked and says stop once count lines
    // have been read.
    const auto enoughAt = [&](size_t count) {
        return [&asked, count](const LineList& lines) {
            ++asked;
            return lines.size() >= count;
        };
    };
    // readHead stops after at least 600 of the 100000 lines and reports that it did not read the
    // whole file. Having seen only ASCII, it leaves the encoding open. Its stamp matches the
    // file's stamp taken afterwards.
    const TextLines::FileHead head = TextLines::readHead(writeFile("big.txt", ascii), enoughAt(600));
    EXPECT_GE(head.lines.size(), 600u);
    EXPECT_LT(head.lines.size(), 100000u);
    EXPECT_EQ(head.lines[599], "line 599");
    EXPECT_FALSE(head.wholeFile);
    EXPECT_FALSE(head.encodingSettled);  // only ASCII was read
    EXPECT_EQ(head.stamp, TextLines::FileStamp::of(tmp.filePath("big.txt")));

    // A file shorter than the head is read to its end, so its encoding is settled too.
    const TextLines::FileHead small = TextLines::readHead(writeFile("small.txt", "a\nb"), enoughAt(600));
    EXPECT_EQ(small.lines, lines({"a", "b"}));
    EXPECT_TRUE(small.wholeFile);
    EXPECT_TRUE(small.encodingSettled);
}

TEST_F(TextLinesTest, AHeadBeyondAsciiIsReadAsTheWholeFileDecodes) {
    // "café" in UTF-8 near the start. A byte far on decides how it reads: as UTF-8 when the whole
    // file is UTF-8, else (the whole file being Windows-1252) as its two bytes.
    const QByteArray head = "name\ncaf\xC3\xA9\n";
    QByteArray filler;
    for (int i = 0; i < 50000; ++i) filler += "row " + QByteArray::number(i) + "\n";
    const auto enough = [](const LineList& lines) { return lines.size() >= 100; };

    // The file is valid UTF-8 through its last line, so the head keeps é and the encoding settles
    // as UTF-8.
    const TextLines::FileHead utf8 = TextLines::readHead(writeFile("utf8.txt", head + filler + "\xE2\x82\xAC\n"), enough);
    EXPECT_EQ(utf8.lines[1], "caf\xC3\xA9");
    EXPECT_TRUE(utf8.encodingSettled);
    EXPECT_EQ(utf8.encoding, TextLines::Encoding::Utf8);

    // The predicate sees an empty list when reading starts, and again when the Windows-1252 byte
    // at the end restarts the read and the head is read anew.
    size_t startsAgain = 0;
    const TextLines::FileHead cp1252 = TextLines::readHead(writeFile("cp1252.txt", head + filler + "\x80\n"),
                                                           [&](const LineList& lines) {
                                                               if (lines.empty()) ++startsAgain;
                                                               return enough(lines);
                                                           });
    EXPECT_EQ(startsAgain, 2u);  // at the start, and when the head is read again as Windows-1252
    EXPECT_EQ(cp1252.lines[1], "caf\xC3\x83\xC2\xA9");
    EXPECT_TRUE(cp1252.encodingSettled);
    EXPECT_EQ(cp1252.encoding, TextLines::Encoding::Windows1252);
    EXPECT_FALSE(cp1252.wholeFile);
    EXPECT_GE(cp1252.lines.size(), 100u);
}

TEST(TextLinesChars, CountAndMidWorkInCharacters) {
    // charCount and charMid count UTF-8 characters, not bytes: this text has 8 characters in 14
    // bytes.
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
    // A start at or past the end, a zero or negative length, or a negative start gives an empty
    // string; a length that runs past the end is cut at the end.
    for (const auto& m : mids)
        EXPECT_EQ(TextLines::charMid(text, m.start, m.length), m.expected) << m.start << "," << m.length;
    EXPECT_EQ(TextLines::charMid("", 0, 1), "");
}

}  // namespace
