#pragma once
// What the fuzz targets share: a property that does not hold aborts with a message (so libFuzzer
// keeps the input that broke it), a reader of the input's bytes, a scratch folder and simple,
// independent references for line splitting and UTF-8 validity.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fuzz {

[[noreturn]] inline void fail(const char* property, const std::string& detail = {}) {
    std::fprintf(stderr, "\nfuzz property failed: %s\n%s\n", property, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void require(bool holds, const char* property) {
    if (!holds) fail(property);
}

// The detail is a text, or something that makes one only when the property does not hold.
template <class Detail>
void require(bool holds, const char* property, Detail&& detail) {
    if (holds) return;
    if constexpr (std::is_invocable_v<Detail>) fail(property, detail());
    else fail(property, std::string(detail));
}

inline std::string show(const QString& text) { return text.left(400).toStdString(); }
inline std::string show(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes.substr(0, 400)) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// Takes the input apart: single bytes and short pieces from the front, the rest at the end.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    uint8_t byte() {
        if (pos_ >= size_) return 0;
        return static_cast<uint8_t>(data_[pos_++]);
    }
    // A piece whose length (at most `max`) is given by the next byte.
    std::string piece(size_t max) {
        const size_t want = std::min<size_t>(byte() % (max + 1), size_ - pos_);
        std::string out(data_ + pos_, want);
        pos_ += want;
        return out;
    }
    std::string rest() {
        std::string out(data_ + pos_, size_ - pos_);
        pos_ = size_;
        return out;
    }

private:
    const char* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A scratch folder for the whole run of a target.
inline const QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    if (!dir.isValid()) fail("a scratch folder can be made");
    return dir;
}

// Whether the bytes are UTF-8, as Qt's own decoder sees it (overlong forms, surrogates and code
// points past U+10FFFF are errors).
inline bool validUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// The lines of a text: LF, CR LF and a lone CR end a line, a final line end adds no line, and
// an empty text has none.
inline std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(current);
            current.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current.push_back(c);
            open = true;
        }
    }
    if (open) lines.push_back(current);
    return lines;
}

// Bytes as the data-file reader hands them on: UTF-8 as it is, anything else one character per
// byte (the reader's single-byte decoding agrees with this for every byte a test looks at).
inline std::string asUtf8(std::string_view bytes) {
    if (validUtf8(bytes)) return std::string(bytes);
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

}  // namespace fuzz
