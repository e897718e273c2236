#include "engine/TextLines.h"

#include <QStringDecoder>

#include "engine/UiYield.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace TextLines {

bool isAscii(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ULL) return false;
        p += 8;
    }
    for (; p < end; ++p)
        if (*p & 0x80) return false;
    return true;
}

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

// Appends the UTF-8 form of Windows-1252 bytes.
void appendWindows1252(std::string_view s, std::string& out) {
    out.reserve(out.size() + s.size() + s.size() / 8);
    for (unsigned char c : s) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else if (c < 0xA0) appendUtf8(out, kWindows1252From80[c - 0x80]);
        else appendUtf8(out, c);
    }
}

// The length of `s` without a UTF-8 sequence cut off at its end (whose other bytes may follow).
size_t completeUtf8Length(std::string_view s) {
    size_t cut = s.size();
    size_t back = 0;
    while (back < 3 && back < cut && (static_cast<unsigned char>(s[cut - 1 - back]) & 0xC0) == 0x80) ++back;
    if (back < cut) {
        const unsigned char lead = static_cast<unsigned char>(s[cut - 1 - back]);
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (need > back + 1) cut -= back + 1;
    }
    return cut;
}

bool startsWith(std::string_view chunk, std::string_view mark) { return chunk.substr(0, mark.size()) == mark; }

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The UTF-16 encoding whose byte-order mark (FF FE little-endian, FE FF big-endian) the bytes
// begin with, if any.
std::optional<Encoding> utf16Mark(std::string_view bytes) {
    if (startsWith(bytes, "\xFF\xFE")) return Encoding::Utf16LE;
    if (startsWith(bytes, "\xFE\xFF")) return Encoding::Utf16BE;
    return std::nullopt;
}


// The head is read in small chunks: the analysis needs a few hundred lines.
constexpr qint64 kHeadChunkSize = 64 << 10;

}  // namespace

// Decodes UTF-16 bytes chunk by chunk into UTF-8 with Qt's decoder, which keeps a byte cut at a
// chunk's end for the next chunk. A high surrogate at the end of a chunk waits too, so a pair cut
// there stays one character; a surrogate without its other half becomes U+FFFD, as does an odd
// byte at the end of the file.
class Reader::Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian)
        : decoder_(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                   QStringConverter::Flag::ConvertInitialBom) {}

    void decode(std::string_view bytes, std::string& out) {
        oddBytes_ ^= bytes.size() & 1;
        QString text = held_ + decoder_.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        held_.clear();
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            held_ = text.back();
            text.chop(1);
        }
        // Qt writes a lone surrogate as "?"; it is the replacement character here.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
            else if (text[i].isSurrogate()) text[i] = QChar::ReplacementCharacter;
        }
        out += text.toStdString();
    }

    void finish(std::string& out) {
        if (!held_.isEmpty()) appendUtf8(out, 0xFFFD);
        if (oddBytes_) appendUtf8(out, 0xFFFD);
        held_.clear();
        oddBytes_ = 0;
    }

private:
    QStringDecoder decoder_;
    QString held_;
    size_t oddBytes_ = 0;
};

FileStamp FileStamp::of(const QString& path) {
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
}

void checkUnchanged(const QString& path, const FileStamp& before) {
    if (!(FileStamp::of(path) == before))
        throw FileChangedError(path);
}

Reader::Reader(const QString& path, std::optional<Encoding> encoding, qint64 chunkSize)
    : path_(path), file_(std::make_unique<QFile>(path)), chunkSize_(chunkSize) {
    if (std::optional<RegularFile::Problem> problem = RegularFile::openForReading(*file_))
        throw CannotOpenError(path, std::move(*problem));
    if (encoding) {
        encoding_ = *encoding;
        settled_ = true;
        if (encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE)
            utf16_ = std::make_unique<Utf16Decoder>(encoding_ == Encoding::Utf16BE);
    }
}

Reader::~Reader() = default;

qint64 Reader::readChunk(char* into, qint64 size) {
    const qint64 got = file_->read(into, size);
    if (got < 0) throw std::runtime_error("cannot read " + path_.toStdString());
    return got;
}

void Reader::restartAsWindows1252() {
    encoding_ = Encoding::Windows1252;
    settled_ = true;
    atStart_ = true;
    text_.clear();
    lineStart_ = scan_ = validated_ = 0;
    pendingCR_ = false;
    if (!file_->seek(0)) throw std::runtime_error("cannot read " + path_.toStdString());
}

void Reader::cutLines(std::vector<std::string_view>& lines) {
    const char* base = text_.data();
    // UTF-8: only what is validated; a sequence cut at the chunk's end holds no line end anyway.
    const size_t limit = encoding_ == Encoding::Utf8 ? validated_ : text_.size();
    if (pendingCR_ && lineStart_ < limit) {
        if (base[lineStart_] == '\n') ++lineStart_;
        pendingCR_ = false;
    }
    // The next LF and CR found so far; each search is used until the scan passes it, so a file
    // with only one kind of line end is not searched again for the other at every line.
    size_t pos = std::max(scan_, lineStart_);
    size_t nextLf = pos, nextCr = pos;
    bool lfKnown = false, crKnown = false;
    auto find = [&](char c, size_t& at, bool& known) {
        if (!known || at < pos) {
            const void* hit = pos < limit ? std::memchr(base + pos, c, limit - pos) : nullptr;
            at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - base) : limit;
            known = true;
        }
        return at;
    };
    while (pos < limit) {
        const size_t lf = find('\n', nextLf, lfKnown);
        const size_t cr = find('\r', nextCr, crKnown);
        const size_t at = std::min(lf, cr);
        if (at >= limit) {
            pos = limit;
            break;
        }
        lines.emplace_back(base + lineStart_, at - lineStart_);
        pos = at + 1;
        if (at == cr) {
            if (pos < limit) {
                if (base[pos] == '\n') ++pos;
            } else {
                pendingCR_ = true;
            }
        }
        lineStart_ = pos;
    }
    scan_ = pos;
}

Reader::Step Reader::next(std::vector<std::string_view>& lines) {
    lines.clear();
    if (ended_) return Step::End;

    // What earlier calls handed out goes; an unfinished line stays at the front.
    if (lineStart_ > 0) {
        text_.erase(0, lineStart_);
        scan_ -= std::min(scan_, lineStart_);
        validated_ -= std::min(validated_, lineStart_);
        lineStart_ = 0;
    }

    qint64 got = 0;
    if (encoding_ == Encoding::Utf8 && !atStart_) {
        // UTF-8 is read straight into the text: its lines are views of the bytes as read.
        const size_t old = text_.size();
        text_.resize(old + static_cast<size_t>(chunkSize_));
        got = readChunk(text_.data() + old, chunkSize_);
        text_.resize(old + static_cast<size_t>(got));
    } else {
        // The first chunk holds the byte-order mark whole, however small the chunks.
        const qint64 size = atStart_ ? std::max<qint64>(chunkSize_, 4) : chunkSize_;
        raw_.resize(static_cast<size_t>(size));
        got = readChunk(raw_.data(), size);
        std::string_view chunk(raw_.data(), static_cast<size_t>(got));
        if (atStart_ && got > 0) {
            atStart_ = false;
            if (const std::optional<Encoding> marked = utf16Mark(chunk); !settled_ && marked) {
                encoding_ = *marked;
                settled_ = true;
                utf16_ = std::make_unique<Utf16Decoder>(*marked == Encoding::Utf16BE);
            }
            if (utf16_) {
                if (utf16Mark(chunk)) chunk.remove_prefix(2);
            } else if (startsWith(chunk, kUtf8Mark)) {
                chunk.remove_prefix(kUtf8Mark.size());
            }
        }
        if (utf16_) utf16_->decode(chunk, text_);
        else if (encoding_ == Encoding::Windows1252) appendWindows1252(chunk, text_);
        else text_.append(chunk);
    }

    if (got == 0) {
        // The end of the file.
        if (encoding_ == Encoding::Utf8 && validated_ < text_.size()) {
            // It ends inside a UTF-8 sequence: it is not UTF-8.
            restartAsWindows1252();
            return Step::Restart;
        }
        if (utf16_) utf16_->finish(text_);
        cutLines(lines);
        if (lineStart_ < text_.size()) lines.emplace_back(text_.data() + lineStart_, text_.size() - lineStart_);
        lineStart_ = text_.size();
        ended_ = true;
        settled_ = true;
        file_->close();
        return Step::End;
    }

    if (encoding_ == Encoding::Utf8) {
        const std::string_view unchecked = std::string_view(text_).substr(validated_);
        const size_t complete = completeUtf8Length(unchecked);
        if (!isValidUtf8(unchecked.substr(0, complete))) {
            restartAsWindows1252();
            return Step::Restart;
        }
        validated_ += complete;
    }
    cutLines(lines);
    return Step::Lines;
}

Encoding Reader::settleEncoding(UiYield* yield, const std::function<bool()>& goOn) {
    std::vector<std::string_view> lines;
    while (!settled_ && atStart_) {
        next(lines);  // the byte-order mark first
        if (yield) yield->ifDue();
    }
    if (settled_) {
        ended_ = true;
        return encoding_;
    }
    // Only bytes from here on: what was read is valid up to a sequence cut at its end.
    std::string pending = text_.substr(validated_);
    text_.clear();
    lineStart_ = scan_ = validated_ = 0;
    const size_t chunk = static_cast<size_t>(std::max(chunkSize_, kChunkSize));
    std::string buffer;
    encoding_ = Encoding::Utf8;
    bool stopped = false;
    for (;;) {
        buffer.assign(pending);
        buffer.resize(pending.size() + chunk);
        const qint64 got = file_->read(buffer.data() + pending.size(), static_cast<qint64>(chunk));
        if (got < 0) throw std::runtime_error("cannot read " + path_.toStdString());
        if (got == 0) {
            if (!pending.empty()) encoding_ = Encoding::Windows1252;  // ends inside a sequence
            break;
        }
        buffer.resize(pending.size() + static_cast<size_t>(got));
        const size_t complete = completeUtf8Length(buffer);
        if (!isValidUtf8(std::string_view(buffer).substr(0, complete))) {
            encoding_ = Encoding::Windows1252;
            break;
        }
        pending.assign(buffer, complete);
        if (yield) yield->ifDue();
        if (goOn && !goOn()) {
            stopped = true;
            break;
        }
    }
    settled_ = !stopped;
    ended_ = true;
    file_->close();
    return encoding_;
}

LineList readDataFile(const QString& path, UiYield* yield, qint64 chunkSize) {
    const FileStamp before = FileStamp::of(path);
    Reader reader(path, std::nullopt, chunkSize);
    LineList lines;
    std::vector<std::string_view> views;
    for (;;) {
        const Reader::Step step = reader.next(views);
        if (step == Reader::Step::Restart) {
            lines.clear();
            continue;
        }
        for (std::string_view line : views) lines.emplace_back(line);
        if (step == Reader::Step::End) break;
        if (yield) yield->ifDue();
    }
    checkUnchanged(path, before);
    return lines;
}

std::string decodeText(std::string_view bytes) {
    std::string text;
    if (const std::optional<Encoding> marked = utf16Mark(bytes)) {
        Reader::Utf16Decoder decoder(*marked == Encoding::Utf16BE);
        decoder.decode(bytes.substr(2), text);
        decoder.finish(text);
        return text;
    }
    if (startsWith(bytes, kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
    if (isValidUtf8(bytes)) text.assign(bytes);
    else appendWindows1252(bytes, text);
    return text;
}

namespace {

// Reads lines until `enough` holds or the file ends; yields after every chunk. Whenever the lines
// start again, `enough` is told so with the empty list.
void readHeadLines(Reader& reader, FileHead& head, const std::function<bool(const LineList&)>& enough, UiYield* yield) {
    head.lines.clear();
    enough(head.lines);
    std::vector<std::string_view> views;
    for (;;) {
        const Reader::Step step = reader.next(views);
        if (yield) yield->ifDue();
        if (step == Reader::Step::Restart) {
            head.lines.clear();
            enough(head.lines);
            continue;
        }
        for (std::string_view line : views) head.lines.emplace_back(line);
        if (step == Reader::Step::End) {
            head.wholeFile = true;
            break;
        }
        if (enough(head.lines)) break;
    }
    head.encoding = reader.encoding();
    head.encodingSettled = reader.encodingSettled();
}

}  // namespace

FileHead readHead(const QString& path, const std::function<bool(const LineList&)>& enough, UiYield* yield) {
    FileHead head;
    head.stamp = FileStamp::of(path);
    Reader reader(path, std::nullopt, kHeadChunkSize);
    readHeadLines(reader, head, enough, yield);
    if (!head.encodingSettled &&
        !std::all_of(head.lines.begin(), head.lines.end(), [](const std::string& line) { return isAscii(line); })) {
        // These lines read differently when a later byte makes the file Windows-1252.
        if (reader.settleEncoding(yield) == Encoding::Utf8) {
            head.encodingSettled = true;
        } else {
            Reader again(path, Encoding::Windows1252, kHeadChunkSize);
            readHeadLines(again, head, enough, yield);
        }
    }
    checkUnchanged(path, head.stamp);
    return head;
}

}  // namespace TextLines
