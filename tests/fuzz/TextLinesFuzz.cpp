// The data-file reader on any bytes, with the interesting part often placed across the reader's
// 1 MiB chunk boundary. It must agree with a simple reference: UTF-8 files come back line by line
// exactly; other files keep their line structure with one character per byte; every line is
// UTF-8 and holds no line end.

#include "engine/TextLines.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    std::string bytes;
    if ((mode & 15) == 1) {
        // Put what follows within a few bytes of the chunk boundary (one input in sixteen: a
        // megabyte per input slows the fuzzer down).
        constexpr size_t kChunk = size_t(1) << 20;
        bytes.assign(kChunk - 1 - ((mode >> 4) & 7), 'a');
    }
    bytes += input.rest();

    const QString path = fuzz::scratch().filePath(QStringLiteral("input.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            fuzz::fail("the input file can be written");
    }
    LineList lines;
    try {
        lines = TextLines::readDataFile(path);
    } catch (const std::exception& e) {
        fuzz::fail("a readable file is read", e.what());
    }

    for (const std::string& line : lines) {
        if (!fuzz::validUtf8(line)) fuzz::fail("every line is UTF-8", fuzz::show(line));
        if (line.find_first_of("\r\n") != std::string::npos) fuzz::fail("no line holds a line end", fuzz::show(line));
    }

    std::string_view body = bytes;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    const std::vector<std::string> expected = fuzz::splitLines(body);
    if (fuzz::validUtf8(body)) {
        fuzz::require(lines == expected, "a UTF-8 file reads as its lines", [&] { return fuzz::show(bytes); });
        return 0;
    }
    const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    if (utf16) return 0;  // decoded as UTF-16: only the checks above apply

    // One character per byte: the same lines, as long as their bytes, ASCII kept as it is.
    fuzz::require(lines.size() == expected.size(), "a single-byte file keeps its line count", [&] { return fuzz::show(bytes); });
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u32string got = QString::fromStdString(lines[i]).toStdU32String();
        const std::string& raw = expected[i];
        fuzz::require(got.size() == raw.size(), "a single-byte line keeps one character per byte", [&] { return fuzz::show(raw); });
        for (size_t k = 0; k < raw.size(); ++k)
            if (static_cast<unsigned char>(raw[k]) < 0x80 && got[k] != static_cast<char32_t>(raw[k]))
                fuzz::fail("ASCII stays as it is", fuzz::show(raw));
    }
    return 0;
}
