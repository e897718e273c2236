// The data-file reader on any bytes, read in chunks of 1 to 64 bytes, so that in an input of a
// few KiB line ends, CR LF pairs, UTF-8 sequences, UTF-16 code units and the byte-order mark fall
// across chunk edges again and again. It must agree with itself read in the program's own 1 MiB
// chunks and with a simple reference: UTF-8 files come back line by line exactly; other files
// keep their line structure with one character per byte; every line is UTF-8 and holds no line
// end.
//
// The first byte sets the chunk size (1 + byte % 64); the rest is the file.

#include "engine/TextLines.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <stdexcept>

namespace {

LineList readLines(const QString& path, qint64 chunkSize) {
    try {
        return TextLines::readDataFile(path, nullptr, chunkSize);
    } catch (const std::exception& e) {
        fuzz::fail("a readable file is read", e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const qint64 chunkSize = 1 + input.byte() % 64;
    const std::string bytes = input.rest();

    const QString path = fuzz::scratch().filePath(QStringLiteral("input.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            fuzz::fail("the input file can be written");
    }
    const LineList lines = readLines(path, chunkSize);
    fuzz::require(lines == readLines(path, TextLines::Reader::kChunkSize), "the chunk size changes no line",
                  [&] { return "chunk " + std::to_string(chunkSize) + ": " + fuzz::show(bytes); });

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
