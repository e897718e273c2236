#include "engine/SettingsFile.h"

#include "engine/FileWrite.h"
#include "engine/Projects.h"
#include "engine/ShownName.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <optional>
#include <stdexcept>

namespace ModuleFileProcess {

namespace {

const QString separator = QStringLiteral("==");

QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Whether the file or folder may be written. A file or folder whose write bits are all off
// counts as read-only even for a user (such as the superuser) whom the system would let write.
bool isWriteable(const QFileInfo& info) {
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.isWritable() && (info.permissions() & anyWrite);
}

// Why the settings file may not be written, in plain words; empty when it may. The settings file
// is replaced by a rename inside its folder, so the folder must be there and writeable, and an
// existing read-only settings file is left alone.
QString targetProblem(const QString& target) {
    const QFileInfo file(target);
    const QFileInfo folder(file.absolutePath());
    const QString folderName = ShownPath(folder.absoluteFilePath());
    if (!folder.exists()) return QStringLiteral("the folder ") + folderName + QStringLiteral(" does not exist");
    if (!folder.isDir()) return folderName + QStringLiteral(" is not a folder");
    if (!isWriteable(folder))
        return QStringLiteral("the folder ") + folderName + QStringLiteral(" may not be written to");
    if (file.exists() && !file.isDir() && !isWriteable(file))
        return QStringLiteral("the settings file ") + ShownPath(target) + QStringLiteral(" is read-only");
    return QString();
}

// Reads the leading decimal number of a text, as a number typed into a settings file would be
// meant: leading blanks, a sign, digits and a fraction; the fraction is cut off toward zero and
// a text without a leading number reads as 0. Nothing when the digits run past the integer range.
std::optional<qint64> leadingNumberInRange(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    constexpr qint64 maxValue = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const int digit = text[i].unicode() - '0';
        if (value > (maxValue - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// As leadingNumberInRange, with a number past the integer range clamped to it.
qint64 leadingNumber(const QString& text) {
    const std::optional<qint64> number = leadingNumberInRange(text);
    if (number) return *number;
    return text.trimmed().startsWith(QLatin1Char('-')) ? -std::numeric_limits<qint64>::max()
                                                       : std::numeric_limits<qint64>::max();
}

// A number of fields, a field start or a length. One past the integer range is clamped and kept
// as the file gives it, for the load's checks to quote (the clamped number is not the file's).
qint64 countedNumber(ClassDataFile& record, const char* key, const QString& text) {
    if (const std::optional<qint64> number = leadingNumberInRange(text)) return *number;
    if (record.SettingsNumberPastRange.isEmpty())
        record.SettingsNumberPastRange = QLatin1String(key) + QStringLiteral(" as ") + text.trimmed();
    return leadingNumber(text);
}

QStringList splitList(const QString& value) {
    return value.isEmpty() ? QStringList() : value.split(QLatin1Char(','));
}

bool sameKey(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// "True" or "False" in any letter case; anything else leaves the flag unchanged.
void readBool(const QString& value, bool& flag) {
    if (sameKey(value, "True")) flag = true;
    else if (sameKey(value, "False")) flag = false;
}

const char* const knownKeys[] = {
    "DelimiterGuessed",         "DelimiterGuessedFieldUbound", "FieldNamesStrict",
    "HasHeadersAtLineZero",     "HeaderLineKnown",             "HeadersCured",
    "HeadersGuessed",           "HeadersInclude",              "IsFixedDefineFieldsLengths",
    "IsFixedDefineFieldsNames", "IsFixedDefineFieldsStarts",   "IsFixedWidth",
    "IsFixedWidthSize",         "TableNameChosen",
};

bool isKnownKey(const QString& key) {
    for (const char* known : knownKeys)
        if (sameKey(key, known)) return true;
    return false;
}

void applySetting(ClassDataFile& record, const QString& key, const QString& value) {
    if (sameKey(key, "DelimiterGuessed")) {
        // The value usually comes without its pad characters ("LA" for a comma): the
        // decoder accepts that.
        record.DelimiterGuessed = QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
    } else if (sameKey(key, "DelimiterGuessedFieldUbound")) {
        record.DelimiterGuessedFieldUbound = countedNumber(record, "DelimiterGuessedFieldUbound", value);
    } else if (sameKey(key, "IsFixedWidthSize")) {
        record.IsFixedWidthSize = leadingNumber(value);
    } else if (sameKey(key, "FieldNamesStrict")) {
        readBool(value, record.FieldNamesStrict);
    } else if (sameKey(key, "HasHeadersAtLineZero")) {
        readBool(value, record.HasHeadersAtLineZero);
    } else if (sameKey(key, "IsFixedWidth")) {
        readBool(value, record.IsFixedWidth);
    } else if (sameKey(key, "HeaderLineKnown")) {
        record.HeaderLineKnown = value;
    } else if (sameKey(key, "TableNameChosen")) {
        record.TableNameChosen = value;
    } else if (sameKey(key, "HeadersCured")) {
        record.HeadersCured = splitList(value);
    } else if (sameKey(key, "HeadersGuessed")) {
        record.HeadersGuessed = splitList(value);
    } else if (sameKey(key, "IsFixedDefineFieldsNames")) {
        record.IsFixedDefineFieldsNames = splitList(value);
    } else if (sameKey(key, "HeadersInclude")) {
        for (const QString& item : splitList(value)) {
            if (sameKey(item, "True")) record.HeadersInclude.append(true);
            else if (sameKey(item, "False")) record.HeadersInclude.append(false);
        }
    } else if (sameKey(key, "IsFixedDefineFieldsLengths")) {
        for (const QString& item : splitList(value))
            record.IsFixedDefineFieldsLengths.append(countedNumber(record, "IsFixedDefineFieldsLengths", item));
    } else if (sameKey(key, "IsFixedDefineFieldsStarts")) {
        for (const QString& item : splitList(value))
            record.IsFixedDefineFieldsStarts.append(countedNumber(record, "IsFixedDefineFieldsStarts", item));
    }
}

// Whether a value would end its line early: the reader ends a line at LF, CR LF or a lone CR.
bool holdsLineBreak(const QString& value) {
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

// Why `value`, written after `key==`, would read back as something else; empty when it would not.
// `what` names the value for the user ("the column name \"a,b\""); `commaRefused` when a comma in
// the value would change what is read back (a name in a list the reader splits at commas).
QString valueProblem(const QString& what, const QString& value, bool commaRefused) {
    if (commaRefused && value.contains(QLatin1Char(',')))
        return what + QStringLiteral(" holds a comma, which separates the names in the settings file");
    if (value.contains(separator))
        return what + QStringLiteral(" holds \"==\", which separates a setting from its value in the settings file");
    if (holdsLineBreak(value)) return what + QStringLiteral(" holds a line break, which ends a setting in the settings file");
    return QString();
}

}  // namespace

QString SettingsFileProblem(const ClassDataFile& s) {
    const auto quoted = [](const QString& text) { return QLatin1Char('"') + ShownName(text) + QLatin1Char('"'); };
    const auto listProblem = [&](const QString& noun, const QStringList& items, bool commaRefused) {
        for (const QString& item : items)
            if (QString problem = valueProblem(noun + QLatin1Char(' ') + quoted(item), item, commaRefused); !problem.isEmpty())
                return problem;
        return QString();
    };
    // The names of the columns are read back by splitting at commas: none of them may hold one.
    // The header texts are kept for the import window only, which a load with remembered settings
    // never shows: a comma in them (the header of a Tab file may hold one) is written as it is. No
    // value may hold "==" or a line break, which would cut its line or start another setting.
    const QString problems[] = {
        listProblem(QStringLiteral("the column name"), s.HeadersCured, true),
        listProblem(QStringLiteral("the column name"), s.IsFixedDefineFieldsNames, true),
        listProblem(QStringLiteral("the header"), s.HeadersGuessed, false),
        valueProblem(QStringLiteral("the table name ") + quoted(s.TableNameChosen), s.TableNameChosen, false),
        valueProblem(QStringLiteral("the header line"), s.HeaderLineKnown, false),
    };
    for (const QString& problem : problems)
        if (!problem.isEmpty()) return problem;
    return QString();
}

QString SettingsFilePath(const ProjectState& project, const QString& dataFilePath) {
    const QString folder = ProjectSubfolder(project, QStringLiteral("Data Sources"));
    const QString name = QFileInfo(QDir::fromNativeSeparators(dataFilePath)).fileName();
    if (folder.isEmpty() || name.isEmpty()) return {};
    return QDir::toNativeSeparators(QDir(QDir::fromNativeSeparators(folder)).filePath(name + QStringLiteral(".conf")));
}

void SavedSettingsWriteDataConfFile(const ProjectState& project, const QString& dataFilePath,
                                    const ClassDataFile& s) {
    const QString target = SettingsFilePath(project, dataFilePath);
    if (target.isEmpty()) return;
    // A settings file that may not be written there is not written, and the caller is told why.
    if (const QString problem = targetProblem(target); !problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    // What the reader would read back otherwise is not written at all.
    if (const QString problem = SettingsFileProblem(s); !problem.isEmpty()) throw std::runtime_error(problem.toStdString());

    QStringList numbers;
    const auto joinNumbers = [&numbers](const QList<qint64>& list) {
        numbers.clear();
        for (qint64 n : list) numbers << QString::number(n);
        return numbers.join(QLatin1Char(','));
    };
    QStringList flags;
    for (bool b : s.HeadersInclude) flags << boolText(b);

    // The delimiter is one character, so its Base64 form (at most 8 characters) always stays
    // on the value's own line.
    const std::pair<const char*, QString> lines[] = {
        {"DelimiterGuessed", QString::fromLatin1(s.DelimiterGuessed.toUtf8().toBase64())},
        {"DelimiterGuessedFieldUbound", QString::number(s.DelimiterGuessedFieldUbound)},
        {"FieldNamesStrict", boolText(s.FieldNamesStrict)},
        {"HasHeadersAtLineZero", boolText(s.HasHeadersAtLineZero)},
        {"HeaderLineKnown", s.HeaderLineKnown},
        {"HeadersCured", s.HeadersCured.join(QLatin1Char(','))},
        {"HeadersGuessed", s.HeadersGuessed.join(QLatin1Char(','))},
        {"HeadersInclude", flags.join(QLatin1Char(','))},
        {"IsFixedDefineFieldsLengths", joinNumbers(s.IsFixedDefineFieldsLengths)},
        {"IsFixedDefineFieldsNames", s.IsFixedDefineFieldsNames.join(QLatin1Char(','))},
        {"IsFixedDefineFieldsStarts", joinNumbers(s.IsFixedDefineFieldsStarts)},
        {"IsFixedWidth", boolText(s.IsFixedWidth)},
        {"IsFixedWidthSize", QString::number(s.IsFixedWidthSize)},
        {"TableNameChosen", s.TableNameChosen},
    };
    QByteArray bytes;
    for (const auto& [key, value] : lines) bytes += (QLatin1String(key) + separator + value).toUtf8() + "\r\n";

    // A failure leaves the old file (or none) as it was.
    if (const FileWrite::Outcome written = FileWrite::writeWhole(target, bytes); !written)
        throw std::runtime_error(written.reason.toStdString());
}

DataFilePtr SavedSettingsReadDataConfFile(const ProjectState& project, const QString& dataFilePath) {
    auto record = std::make_shared<ClassDataFile>();
    const QString path = SettingsFilePath(project, dataFilePath);
    if (path.isEmpty()) throw std::runtime_error("no settings file for " + dataFilePath.toStdString());
    const LineList lines = TextLines::readDataFile(path);

    for (const std::string& raw : lines) {
        if (raw.empty()) continue;
        const QString line = TextLines::toQString(raw);
        // A value never holds "==": whatever follows a second "==" is dropped, which is also
        // where the two pad characters of a one-byte delimiter go.
        const QStringList fields = line.split(separator);
        const QString& key = fields.first();
        if (fields.size() < 2) {
            if (isKnownKey(key)) throw SettingWithoutValue(key);
            continue;  // "IgnoreLinesBeginningWith" alone and unknown text alike
        }
        applySetting(*record, key, fields[1]);
    }
    record->DataImportedFromSaved = true;
    return record;
}

}  // namespace ModuleFileProcess
