#pragma once
// Fixed-width layout templates: a small comma-separated text file that lists a fixed-width
// file's fields, one a line, after the header line "FieldName,FieldStart,FieldLength":
//
//     FieldName,FieldStart,FieldLength
//     LastName,1,50
//
// The reader takes text and gives the fields or one message; the file functions around it read
// and write templates on disk.

#include <QByteArray>
#include <QList>
#include <QString>

namespace FixedWidthLayout {

// The header line a template must begin with (letter case ignored).
inline constexpr char kHeader[] = "FieldName,FieldStart,FieldLength";

// One field line: the name, 1-based start and length exactly as the template gives them (not
// trimmed and not converted; the field list checks them when it is accepted).
struct Field {
    QString name;
    QString start;
    QString length;
    bool operator==(const Field&) const = default;
};

// The fields of a template, or the message that says why it was refused (then no fields).
struct ReadResult {
    QList<Field> fields;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads a template's text. Lines end with LF, CR LF or CR. The first line must equal the header,
// letter case ignored, or the whole template is refused with "Missing header row: ..."; so is an
// empty text. Every further line is a field unless it is empty: it is split at "," with the
// double quote as quote character (a quoted name may hold commas) and its first three fields are
// taken; a line with fewer than three fields refuses the template with a message naming it.
ReadResult parseTemplate(const QString& text);

// Reads the template file at `path` the way data files are read (byte-order mark, encoding and
// line ends) and parses it. A file that cannot be read gives a message.
ReadResult readTemplateFile(const QString& path);

// The sample template: the header and three example fields, each line ended by CR LF.
QByteArray sampleTemplate();

// Writes the sample template to `path`, replacing a file of that name; the write is atomic, so a
// failed write leaves an old file as it was. Returns the empty text on success, else a message
// naming the file and the reason.
QString writeSampleTemplate(const QString& path);

}  // namespace FixedWidthLayout
