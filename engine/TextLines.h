#pragma once
// Lines of a data file, held as UTF-8 bytes (half the memory of UTF-16 for the usual data),
// and the reading of a data file into them.

#include "engine/RegularFile.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QFile;
class UiYield;

using LineList = std::vector<std::string>;

namespace TextLines {

// Number of characters (code points) of a UTF-8 text.
qsizetype charCount(std::string_view utf8);

// The part of a UTF-8 text starting at character index `start` (0-based) with at most
// `length` characters; empty when start lies at or past the end.
std::string_view charMid(std::string_view utf8, qsizetype start, qsizetype length);

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string toUtf8(const QString& text) { return text.toStdString(); }

// Whether every byte is ASCII (then characters and bytes coincide).
bool isAscii(std::string_view bytes);

// Whether the bytes are valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// The file's size or modification time changed while it was being read: what was read may be
// a part of it, or of two versions of it. path() is the file that changed, as it was named to
// the reader, so that a load can tell its data file from its settings file.
class FileChangedError : public std::runtime_error {
public:
    explicit FileChangedError(const QString& path)
        : std::runtime_error(path.toStdString() + " changed while it was being read"), path_(path) {}
    const QString& path() const noexcept { return path_; }

private:
    QString path_;
};

// The file could not be opened: it is gone, is not a regular file (a FIFO, a folder) or may not
// be read. problem() says which, in words the user can act on.
class CannotOpenError : public std::runtime_error {
public:
    CannotOpenError(const QString& path, RegularFile::Problem problem)
        : std::runtime_error("cannot open " + path.toStdString() + ": " + problem.about(QStringLiteral("it")).toStdString()),
          problem_(std::move(problem)) {}
    const RegularFile::Problem& problem() const noexcept { return problem_; }

private:
    RegularFile::Problem problem_;
};

// What tells one version of a file from another: its size and modification time.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString& path);
    bool operator==(const FileStamp& other) const { return size == other.size && modified == other.modified; }
};

// Throws FileChangedError when the file's stamp differs from `before`.
void checkUnchanged(const QString& path, const FileStamp& before);

// How a data file's bytes are decoded (see readDataFile).
enum class Encoding { Utf8, Windows1252, Utf16LE, Utf16BE };

// Reads a data file chunk by chunk, decodes it to UTF-8 by the rules of readDataFile and cuts it
// into lines, handing out each chunk's lines as views of its own buffer: no line is copied.
class Reader {
public:
    static constexpr qint64 kChunkSize = 1 << 20;

    enum class Step {
        Lines,    // the lines this chunk completed (possibly none: a line may run on past it)
        Restart,  // the file is not UTF-8: every line handed out so far was decoded wrongly; the
                  // next call starts again from the first line, decoded as Windows-1252
        End,      // the last lines: the file is read to its end
    };

    // Opens the file; throws CannotOpenError when it cannot be opened or is not a regular file.
    // Without `encoding` the file's byte-order mark and bytes decide how it is decoded; with it (a
    // file whose encoding an earlier reading settled) the file is decoded so.
    explicit Reader(const QString& path, std::optional<Encoding> encoding = std::nullopt,
                    qint64 chunkSize = kChunkSize);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the next chunk. `lines` receives the lines it completed, without line ends; the
    // views stay valid until the next call. After End every call gives End and no lines.
    // Throws std::runtime_error when the file cannot be read.
    Step next(std::vector<std::string_view>& lines);

    Encoding encoding() const { return encoding_; }
    // Whether the encoding is final: the file has a UTF-16 mark, was found not to be UTF-8, was
    // read to its end, or its encoding was given. Otherwise every byte read so far was UTF-8 and
    // a later byte may still make the whole file Windows-1252.
    bool encodingSettled() const { return settled_; }

    // Reads the rest of the file only to settle its encoding (UTF-8 or Windows-1252) and returns
    // it; no further lines are handed out. Yields through `yield` (when given) between chunks.
    // When `goOn` (if given) says no between chunks, stops and returns UTF-8: nothing was found
    // that is not.
    Encoding settleEncoding(UiYield* yield = nullptr, const std::function<bool()>& goOn = {});

private:
    class Utf16Decoder;
    friend std::string decodeText(std::string_view bytes);  // decodes UTF-16 with Utf16Decoder

    qint64 readChunk(char* into, qint64 size);
    void restartAsWindows1252();
    // Cuts the lines that end in text_ from scan_ on; the rest stays for the next chunk.
    void cutLines(std::vector<std::string_view>& lines);

    QString path_;
    std::unique_ptr<QFile> file_;
    qint64 chunkSize_;
    Encoding encoding_ = Encoding::Utf8;
    bool settled_ = false;
    bool atStart_ = true;  // the byte-order mark is still to be looked at
    bool ended_ = false;
    std::string raw_;        // bytes as read, for encodings other than UTF-8
    std::string text_;       // UTF-8: an unfinished line from earlier chunks, then the new text
    size_t lineStart_ = 0;   // where the unfinished line starts in text_
    size_t scan_ = 0;        // text_ before this holds no line end after lineStart_
    size_t validated_ = 0;   // UTF-8: text_ before this is known to be valid
    bool pendingCR_ = false;  // the last chunk ended with CR: a LF starting the next is no line end
    std::unique_ptr<Utf16Decoder> utf16_;
};

// Reads a whole data file into lines.
// - A UTF-8 byte-order mark is removed.
// - A file that begins with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian), as
//   spreadsheets write "Unicode Text", is decoded as UTF-16 without its mark.
// - Any other file that is not valid UTF-8 is decoded as Windows-1252, so that the euro sign,
//   curly quotes and dashes read as written; the five bytes that code page leaves undefined (81,
//   8D, 8F, 90, 9D) become the characters of the same code, so no byte is lost.
// - LF, CR LF and lone CR end a line; a final line end adds no empty line; an empty file gives no
//   lines.
// Throws CannotOpenError when the file cannot be opened, std::runtime_error when it cannot be read,
// and FileChangedError when its size or modification time after the read differ from those before
// it. Yields through `yield` (when given) between chunks. `chunkSize` changes only how much is read
// at a time, never the lines (a fuzz target reads in chunks of a few bytes to put every kind of
// byte at a chunk's edge).
LineList readDataFile(const QString& path, UiYield* yield = nullptr, qint64 chunkSize = Reader::kChunkSize);

// The whole text of a file's bytes, decoded to UTF-8 by the rules of readDataFile (a UTF-8
// byte-order mark removed, UTF-16 with a byte-order mark, otherwise Windows-1252 when the bytes
// are not UTF-8), with every line end kept as it stands. For a text file read whole, such as a
// saved query.
std::string decodeText(std::string_view bytes);

// The first lines of a data file, read until `enough` says they are enough (or the file ends),
// and what a later reading of the whole file needs to read it the same way.
struct FileHead {
    LineList lines;
    bool wholeFile = false;  // the lines are every line of the file
    Encoding encoding = Encoding::Utf8;
    // False when the lines are plain ASCII and the rest of the file was not looked at: the file
    // may still turn out to be Windows-1252, which reads these lines the same.
    bool encodingSettled = false;
    FileStamp stamp;  // the file as it was before it was read
};

// Reads the first lines of a data file by the rules of readDataFile. When they hold characters
// beyond ASCII the rest of the file is read as well to settle its encoding, since a later byte
// that is not UTF-8 changes how they read. `enough` is asked after every chunk with all the lines
// so far, and with no lines whenever the reading starts again from the first line. Throws as
// readDataFile does; FileChangedError when the file changed while its head was read. Yields
// through `yield` (when given) between chunks.
FileHead readHead(const QString& path, const std::function<bool(const LineList&)>& enough, UiYield* yield = nullptr);

}  // namespace TextLines
