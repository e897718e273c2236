#include "engine/CustomImportForm.h"

#include "engine/LineSplitter.h"
#include "engine/LoadChecks.h"
#include "engine/SqlNames.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

const QString kChooseDelimiter = QStringLiteral("Please choose a delimiter first.");
const QString kCountsDisagree = QStringLiteral("Header count and field count disagree.");
const QString kHeaderStepFailed = QStringLiteral("Error in ProcessHeadersDropped");
const QString kQualifyFailed = QStringLiteral("Error in TextAreaSampleQualify");
const QString kSampleFailed = QStringLiteral("Error in TextAreaSampleRefresh");
const QString kColumnsFailed = QStringLiteral("Error in ListBoxColumnRefresh");

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(QChar::LineSeparator) ||
           c == QChar(QChar::ParagraphSeparator);
}

// A header line never holds a line end: it is matched against single lines of the data file and
// stored as one line of the settings file.
QString withoutLineEnds(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isLineEnd(c)) out.append(c);
    return out;
}

// One true per expected field (none when the expected count is 0 or less).
QList<bool> trackerFor(qint64 ubound) {
    if (ubound < 0) return {};
    return QList<bool>(static_cast<qsizetype>(ubound) + 1, true);
}

// A number truncated toward zero and kept within the range of int.
int truncatedToInt(double value) {
    const double t = std::trunc(value);
    if (!(t > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (!(t < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

QStringList fieldsOf(const QString& text, const QString& delimiter) {
    return SplitCommaSeparatedValuesMBS(text, delimiter, QStringLiteral("\""));
}

}  // namespace

CustomImportForm::CustomImportForm(ClassDataFile& record, const ModuleImportFilePresets::PresetTable& presets,
                                   MessageSink message, SqlLog* log)
    : record_(record), presets_(presets), message_(std::move(message)), log_(log) {
    tableNameText_ = ImportSample::ProposedTableName(record_.DataFileName);
    sampleSize_ = ImportSample::SampleSizeOf(record_);
    linesRelevant_ = QList<bool>(ImportSample::kLastSampleLine + 1, false);
    headerIncludeTracker_ = trackerFor(record_.DelimiterGuessedFieldUbound);
}

void CustomImportForm::message(const QString& text) const {
    if (message_) message_(text);
}

// ---- Conversions -------------------------------------------------------------------------------

double CustomImportForm::textToNumber(const QString& text) {
    static const QRegularExpression leadingNumber(
        QStringLiteral("\\A\\s*([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)"));
    const QRegularExpressionMatch m = leadingNumber.match(text);
    if (!m.hasMatch()) return 0.0;
    // Beyond the range of double the conversion gives an infinity (or 0 for a tiny value).
    return QLocale::c().toDouble(m.captured(1));
}

QString CustomImportForm::codeOfFirstCharacter(const QString& text) {
    if (text.isEmpty()) return {};
    char32_t code = text.at(0).unicode();
    if (text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        code = QChar::surrogateToUcs4(text.at(0), text.at(1));
    return QString::number(code);
}

QString CustomImportForm::delimiterForCode(const QString& codeText) {
    const double code = std::trunc(textToNumber(codeText));
    if (!(code >= 1 && code <= 0xFFFF)) return {};
    const auto unit = static_cast<char16_t>(code);
    if (QChar::isSurrogate(unit)) return {};
    return QString(QChar(unit));
}

int CustomImportForm::fieldCountInBox() const { return truncatedToInt(textToNumber(fieldCountText_)); }

// ---- The boxes ---------------------------------------------------------------------------------

void CustomImportForm::setDelimiterText(const QString& text) {
    delimiterText_ = text;
    setCodeText(codeOfFirstCharacter(text));
}

void CustomImportForm::setCodeText(const QString& text) {
    codeText_ = text;
    record_.DelimiterGuessed = delimiterForCode(text);
}

void CustomImportForm::setFieldCountText(const QString& text) {
    fieldCountText_ = text;
    const double ubound = std::trunc(textToNumber(text) - 1);
    if (ubound > kMaxFieldCount - 1) {
        fieldCountText_ = QString::number(kMaxFieldCount);
        record_.DelimiterGuessedFieldUbound = kMaxFieldCount - 1;
        message(QStringLiteral("A table can have at most %1 columns; the field count is set to %1.").arg(kMaxFieldCount));
        return;
    }
    record_.DelimiterGuessedFieldUbound = truncatedToInt(ubound);
}

void CustomImportForm::setHeaderText(const QString& text) {
    headerText_ = text;
    if (record_.DelimiterGuessed.isEmpty()) return;
    const QStringList fields = fieldsOf(QString(text).remove(QLatin1Char('\r')), record_.DelimiterGuessed);
    headerFit_ = fields.size() - 1 == record_.DelimiterGuessedFieldUbound ? HeaderFit::Fits : HeaderFit::DoesNotFit;
}

void CustomImportForm::choosePreset(const QString& text) {
    for (qsizetype i = 0; i < presets_.size(); ++i) {
        if (text.compare(presets_.PresetName[i], Qt::CaseInsensitive) != 0) continue;
        // The code box and the record are set here, not through the delimiter box: the record
        // must follow the preset even when the delimiter box already shows its character.
        delimiterText_ = presets_.PresetDelimiter.value(i);
        codeText_ = codeOfFirstCharacter(delimiterText_);
        record_.DelimiterGuessed = delimiterForCode(codeText_);
        setFieldCountText(presets_.PresetFieldCount.value(i));
        setHeaderText(presets_.PresetHeaders.value(i));
        tableNameText_ = presets_.PresetTableName.value(i);
        processHeadersDropped();
    }
}

void CustomImportForm::processHeadersDropped() {
    const QString delimiter = delimiterForCode(codeText_);
    if (delimiter.isEmpty()) {
        message(kChooseDelimiter);
        return;
    }
    try {
        const QString line = withoutLineEnds(headerText_);
        record_.HeaderLineKnown = line;

        // An empty header line names no columns.
        QStringList names;
        if (!line.isEmpty()) {
            names = fieldsOf(line, delimiter);
            for (QString& name : names) name = name.trimmed();
        }

        record_.HeadersCured.clear();
        record_.HeadersInclude.clear();
        record_.HeadersGuessed.clear();
        headerIncludeTracker_.clear();
        record_.HeadersGuessed = names;

        // Whether every name passed does not matter here: the column list shows the names that
        // did, and a refused name has been logged by the test itself.
        record_.subSqlColumnNameUsable(names, log_);

        headerIncludeTracker_ = trackerFor(record_.DelimiterGuessedFieldUbound);

        if (!headerText_.isEmpty() && static_cast<double>(names.size()) != textToNumber(fieldCountText_))
            message(kCountsDisagree);
    } catch (const std::exception&) {
        message(kHeaderStepFailed);
    }
}

void CustomImportForm::setNamesAndCountFromHeader() {
    QStringList names = fieldsOf(headerText_, delimiterForCode(codeText_));
    for (QString& name : names) name = name.trimmed();
    record_.HeadersCured.clear();
    record_.HeadersInclude.clear();
    record_.HeadersGuessed = names;
    record_.subSqlColumnNameUsable(names, log_);
    setFieldCountText(QString::number(names.size()));
    headerIncludeTracker_ = trackerFor(record_.DelimiterGuessedFieldUbound);
}

// ---- The sample's right-click menu -------------------------------------------------------------

void CustomImportForm::sendSelectionToHeaders(const QString& selection) {
    QString text = selection;
    text.remove(QLatin1Char('\r'));
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isLineEnd(text[begin])) ++begin;
    while (end > begin && isLineEnd(text[end - 1])) --end;
    text = text.mid(begin, end - begin);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineEnd(text[i])) {
            text.truncate(i);
            break;
        }
    }
    setHeaderText(text);
}

void CustomImportForm::useSelectionForFieldCount(const QString& selection) {
    const QString text = QString(selection).remove(QLatin1Char('\r'));
    setFieldCountText(QString::number(fieldsOf(text, delimiterForCode(codeText_)).size()));
}

// ---- The sample --------------------------------------------------------------------------------

void CustomImportForm::sampleUp() { sampleRow_ = std::max<qsizetype>(sampleRow_ - 1, 0); }

void CustomImportForm::sampleDown() { sampleRow_ = std::max<qsizetype>(std::min(sampleRow_ + 1, sampleSize_), 0); }

void CustomImportForm::qualifySample() {
    try {
        const QString delimiter = delimiterForCode(codeText_);
        const int count = fieldCountInBox();
        for (qsizetype i = 0; i <= sampleSize_; ++i)
            linesRelevant_[i] = fieldsOf(record_.lineText(i), delimiter).size() == count;
    } catch (const std::exception&) {
        message(kQualifyFailed);
    }
}

CustomImportForm::Sample CustomImportForm::sampleRefresh() {
    qualifySample();
    Sample sample;
    try {
        for (qsizetype i = 0; i <= sampleSize_; ++i) {
            const QString line = record_.lineText(i);
            if (!linesRelevant_.value(i) && !line.isEmpty()) sample.grey.append({sample.text.size(), line.size()});
            sample.text += line;
            sample.text += QLatin1Char('\n');
        }
    } catch (const std::exception&) {
        message(kSampleFailed);
    }
    return sample;
}

// ---- The column list ---------------------------------------------------------------------------

CustomImportForm::Columns CustomImportForm::columnsRefresh(bool strictNames) {
    Columns columns;
    auto& rows = columns.rows;
    try {
        const qint64 ubound = record_.DelimiterGuessedFieldUbound;
        headerIncludeTracker_ = trackerFor(ubound);
        if (record_.DelimiterGuessed.isEmpty()) return columns;

        // The sample line's fields fill the Data column only when there are as many as expected.
        const QStringList sample = fieldsOf(record_.lineText(sampleRow_), record_.DelimiterGuessed);
        const bool fits = sample.size() == ubound + 1;
        auto dataOf = [&](qsizetype j) {
            if (fits) columns.dataHeading = true;
            return fits ? sample.value(j) : QString();
        };

        if (!record_.HeaderLineKnown.isEmpty()) {
            for (qsizetype j = 0; j < record_.HeadersCured.size(); ++j) {
                const QString& cured = record_.HeadersCured[j];
                rows.push_back({strictNames ? cured : ModuleFileProcess::CleanForSQL(cured), false, {}, {}});
                // More names than expected fields: the row shows its name, unticked, and the list
                // ends there.
                if (j >= headerIncludeTracker_.size() || j >= record_.HeadersExclude.size())
                    throw std::out_of_range("more column names than expected fields");
                rows.back().include = headerIncludeTracker_[j] && !record_.HeadersExclude[j];
                rows.back().data = dataOf(j);
                if (j >= record_.HeadersGuessed.size()) throw std::out_of_range("column name without its header text");
                rows.back().header = record_.HeadersGuessed[j];
            }
        } else {
            for (qsizetype k = 0; k < headerIncludeTracker_.size(); ++k) {
                const QString position = QString::number(k);
                rows.push_back({QStringLiteral("field_name") + position, headerIncludeTracker_[k], dataOf(k), position});
            }
        }
    } catch (const std::exception&) {
        message(kColumnsFailed);
    }
    return columns;
}

// ---- Accept ------------------------------------------------------------------------------------

QString CustomImportForm::accept(const std::vector<ImportColumnRow>& rows, bool rememberTicked) {
    // Filled on a copy: the record changes only when the load can take the settings. The copy
    // holds the field count of the count box (DelimiterGuessedFieldUbound) already, which the
    // load matches against the rows.
    ClassDataFile filled = record_;
    filled.TableNameChosen = tableNameText_;
    filled.HeadersCured.clear();
    filled.HeadersGuessed.clear();
    filled.HeadersInclude.clear();
    for (const ImportColumnRow& row : rows) {
        filled.HeadersCured.append(row.name);
        filled.HeadersGuessed.append(row.header);
        filled.HeadersInclude.append(row.include);
    }
    if (rememberTicked) filled.SaveRequested = true;
    // The column list is made by "Try Settings" (and the presets) from the header and the count
    // box; a header or a count changed since leaves the list behind them, which the user may not
    // see (the boxes look right).
    if (const QString lists = ModuleFileProcess::SettingsListsProblem(filled);
        !lists.isEmpty() && filled.DelimiterGuessedFieldUbound >= 0)
        return ModuleFileProcess::AsSentence(lists) +
               QStringLiteral(" The column list is the one made at the last \"Try Settings\": press \"Try Settings\" to "
                              "make it again from the header and the field count.");
    if (const QString problem = ModuleFileProcess::AcceptProblem(filled); !problem.isEmpty()) return problem;
    record_ = std::move(filled);
    return {};
}
