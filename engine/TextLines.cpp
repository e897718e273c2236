#include "engine/TextLines.h"

#include "engine/UiYield.h"

#include <QFile>
#include <cstring>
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

std::string latin1ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (unsigned char c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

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
};

}  // namespace

LineList readDataFile(const QString& path, UiYield* yield) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());

    LineList lines;
    constexpr qint64 chunkSize = 1 << 20;
    std::string buf(chunkSize + 4, '\0');
    std::string pending;  // bytes of a UTF-8 sequence cut at a chunk's end
    bool first = true;
    bool latin1 = false;
    LineCutter cutter{lines, {}, false};

    auto restartAsLatin1 = [&]() {
        latin1 = true;
        lines.clear();
        cutter.carry.clear();
        cutter.pendingCR = false;
        pending.clear();
        first = true;
        if (!file.seek(0)) throw std::runtime_error("cannot read " + path.toStdString());
    };

    for (;;) {
        qint64 got = file.read(buf.data(), chunkSize);
        if (got < 0) throw std::runtime_error("cannot read " + path.toStdString());
        if (got == 0) break;
        if (yield) yield->ifDue();
        std::string_view chunk(buf.data(), static_cast<size_t>(got));
        if (first) {
            first = false;
            if (chunk.size() >= 3 && static_cast<unsigned char>(chunk[0]) == 0xEF &&
                static_cast<unsigned char>(chunk[1]) == 0xBB && static_cast<unsigned char>(chunk[2]) == 0xBF)
                chunk.remove_prefix(3);
        }
        if (latin1) {
            cutter.feed(latin1ToUtf8(chunk));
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
            restartAsLatin1();
            continue;
        }
        pending.assign(chunk.substr(cut));
        cutter.feed(whole);
    }
    if (!pending.empty()) {
        // The file ends inside a UTF-8 sequence: it is not UTF-8.
        restartAsLatin1();
        for (;;) {
            qint64 got = file.read(buf.data(), chunkSize);
            if (got < 0) throw std::runtime_error("cannot read " + path.toStdString());
            if (got == 0) break;
            std::string_view chunk(buf.data(), static_cast<size_t>(got));
            if (first) {
                first = false;
                if (chunk.size() >= 3 && chunk.substr(0, 3) == "\xEF\xBB\xBF") chunk.remove_prefix(3);
            }
            cutter.feed(latin1ToUtf8(chunk));
        }
    }
    cutter.finish();
    return lines;
}

}  // namespace TextLines
