#include "engine/TextLines.h"

#include "engine/UiYield.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace TextLines {

qsizetype charCount(std::string_view s) {
    qsizetype n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string_view charMid(std::string_view s, qsizetype start, qsizetype length) {
    if (start < 0 || length <= 0) return {};
    size_t i = 0;
    // Pure ASCII prefix: character index equals byte index.
    qsizetype skipped = 0;
    while (i < s.size() && skipped < start) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        ++skipped;
    }
    if (i >= s.size()) return {};
    size_t j = i;
    qsizetype taken = 0;
    while (j < s.size() && taken < length) {
        ++j;
        while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
        ++taken;
    }
    return s.substr(i, j - i);
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Skip ASCII eight bytes at a time.
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL) break;
            p += 8;
        }
        if (p >= end) break;
        unsigned char c = *p;
        if (c < 0x80) { ++p; continue; }
        int extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        if (end - p <= extra) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

namespace {

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Windows-1252 bytes 80..9F. The five the code page leaves undefined (81, 8D, 8F, 90, 9D) keep
// their own code; every byte from A0 up is the character of the same code, as in Latin-1.
constexpr char16_t kWindows1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string windows1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (unsigned char c : s) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else if (c < 0xA0) appendUtf8(out, kWindows1252From80[c - 0x80]);
        else appendUtf8(out, c);
    }
    return out;
}

// Decodes UTF-16 bytes chunk by chunk into UTF-8; a byte or a surrogate cut at a chunk's end
// waits for the next chunk. A surrogate without its other half becomes U+FFFD, as does an odd
// byte at the end of the file.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

    void decode(std::string_view bytes, std::string& out) {
        size_t i = 0;
        if (oddByte_ >= 0 && !bytes.empty()) {
            unit(combine(static_cast<unsigned char>(oddByte_), static_cast<unsigned char>(bytes[0])), out);
            oddByte_ = -1;
            i = 1;
        }
        for (; i + 1 < bytes.size(); i += 2)
            unit(combine(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])), out);
        if (i < bytes.size()) oddByte_ = static_cast<unsigned char>(bytes[i]);
    }

    void finish(std::string& out) {
        if (high_) appendUtf8(out, 0xFFFD);
        if (oddByte_ >= 0) appendUtf8(out, 0xFFFD);
        high_ = 0;
        oddByte_ = -1;
    }

private:
    char16_t combine(unsigned char first, unsigned char second) const {
        return bigEndian_ ? static_cast<char16_t>((first << 8) | second) : static_cast<char16_t>((second << 8) | first);
    }

    void unit(char16_t u, std::string& out) {
        if (high_) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (u - 0xDC00));
                high_ = 0;
                return;
            }
            appendUtf8(out, 0xFFFD);
            high_ = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) high_ = u;
        else if (u >= 0xDC00 && u <= 0xDFFF) appendUtf8(out, 0xFFFD);
        else appendUtf8(out, u);
    }

    bool bigEndian_;
    int oddByte_ = -1;
    char16_t high_ = 0;
};

// Cuts a buffer into lines; `carry` holds an unfinished last line between chunks and
// `pendingCR` remembers a CR at a chunk's end so that a following LF is not a second line end.
struct LineCutter {
    LineList& lines;
    std::string carry;
    bool pendingCR = false;

    void feed(std::string_view buf) {
        size_t pos = 0;
        if (pendingCR && !buf.empty() && buf[0] == '\n') pos = 1;
        pendingCR = false;
        while (pos < buf.size()) {
            const char* start = buf.data() + pos;
            size_t rest = buf.size() - pos;
            const void* lf = std::memchr(start, '\n', rest);
            const void* cr = std::memchr(start, '\r', lf ? static_cast<const char*>(lf) - start : rest);
            const char* end = static_cast<const char*>(cr ? cr : lf);
            if (!end) {
                carry.append(start, rest);
                return;
            }
            size_t len = static_cast<size_t>(end - start);
            if (carry.empty()) {
                lines.emplace_back(start, len);
            } else {
                carry.append(start, len);
                lines.push_back(std::move(carry));
                carry.clear();
            }
            pos += len + 1;
            if (*end == '\r') {
                if (pos < buf.size()) {
                    if (buf[pos] == '\n') ++pos;
                } else {
                    pendingCR = true;
                }
            }
        }
    }
    void finish() {
        if (!carry.empty()) lines.push_back(std::move(carry));
        carry.clear();
    }
    void reset() {
        lines.clear();
        carry.clear();
        pendingCR = false;
    }
};

// What tells one version of a file from another: its size and modification time.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString& path) {
        const QFileInfo info(path);
        return {info.size(), info.lastModified()};
    }
    bool operator==(const FileStamp& other) const { return size == other.size && modified == other.modified; }
};

bool startsWith(std::string_view chunk, std::string_view mark) { return chunk.substr(0, mark.size()) == mark; }

enum class Encoding { Utf8, Windows1252, Utf16LE, Utf16BE };

// Reads the open file from its start into lines, decoding it by the rules of readDataFile.
LineList readLines(QFile& file, const QString& path, UiYield* yield) {
    LineList lines;
    constexpr qint64 chunkSize = 1 << 20;
    std::string buf(chunkSize + 4, '\0');
    std::string pending;  // bytes of a UTF-8 sequence cut at a chunk's end
    std::string decoded;
    bool first = true;
    Encoding encoding = Encoding::Utf8;
    std::optional<Utf16Decoder> utf16;
    LineCutter cutter{lines, {}, false};

    auto fail = [&]() { throw std::runtime_error("cannot read " + path.toStdString()); };
    auto restartAsWindows1252 = [&]() {
        encoding = Encoding::Windows1252;
        cutter.reset();
        pending.clear();
        first = true;
        if (!file.seek(0)) fail();
    };

    for (;;) {
        const qint64 got = file.read(buf.data(), chunkSize);
        if (got < 0) fail();
        if (got == 0) {
            if (encoding != Encoding::Utf8 || pending.empty()) break;
            // The file ends inside a UTF-8 sequence: it is not UTF-8.
            restartAsWindows1252();
            continue;
        }
        if (yield) yield->ifDue();
        std::string_view chunk(buf.data(), static_cast<size_t>(got));
        if (first) {
            first = false;
            if (encoding == Encoding::Utf8 && startsWith(chunk, "\xFF\xFE")) {
                encoding = Encoding::Utf16LE;
                chunk.remove_prefix(2);
            } else if (encoding == Encoding::Utf8 && startsWith(chunk, "\xFE\xFF")) {
                encoding = Encoding::Utf16BE;
                chunk.remove_prefix(2);
            } else if (startsWith(chunk, "\xEF\xBB\xBF")) {
                chunk.remove_prefix(3);
            }
            if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE)
                utf16.emplace(encoding == Encoding::Utf16BE);
        }
        if (encoding == Encoding::Windows1252) {
            cutter.feed(windows1252ToUtf8(chunk));
            continue;
        }
        if (utf16) {
            decoded.clear();
            utf16->decode(chunk, decoded);
            cutter.feed(decoded);
            continue;
        }
        std::string joined;
        if (!pending.empty()) {
            joined = pending;
            joined.append(chunk);
            chunk = joined;
            pending.clear();
        }
        // Hold back an incomplete UTF-8 sequence at the end of the chunk.
        size_t cut = chunk.size();
        size_t back = 0;
        while (back < 3 && back < cut && (static_cast<unsigned char>(chunk[cut - 1 - back]) & 0xC0) == 0x80) ++back;
        if (back < cut) {
            unsigned char lead = static_cast<unsigned char>(chunk[cut - 1 - back]);
            size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > back + 1) cut -= back + 1;
        }
        std::string_view whole = chunk.substr(0, cut);
        if (!isValidUtf8(whole)) {
            restartAsWindows1252();
            continue;
        }
        pending.assign(chunk.substr(cut));
        cutter.feed(whole);
    }
    if (utf16) {
        decoded.clear();
        utf16->finish(decoded);
        cutter.feed(decoded);
    }
    cutter.finish();
    return lines;
}

}  // namespace

LineList readDataFile(const QString& path, UiYield* yield) {
    const FileStamp before = FileStamp::of(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());
    LineList lines = readLines(file, path, yield);
    file.close();
    if (!(FileStamp::of(path) == before))
        throw FileChangedError(path.toStdString() + " changed while it was being read");
    return lines;
}

}  // namespace TextLines
