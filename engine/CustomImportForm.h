#pragma once
// The settings of the custom import window without its widgets: the delimiter, code, field-count,
// header and table-name boxes as texts, what each of them writes into the data file's record as
// it changes, the presets, "Try Settings" (the header step), the sample lines with the ones that
// do not fit greyed, and the rows of the column list. The window shows these texts and forwards
// the user's edits; everything it must tell the user comes back through the message callback.
//
// The cascade, as the boxes change:
//   delimiter box -> code box (the code of its first character) -> record's delimiter
//   code box      -> record's delimiter (the delimiter box keeps its text)
//   count box     -> record's expected field count (capped at kMaxFieldCount, with a message)
//   header box    -> its colour: whether it splits into the expected number of fields
//   preset        -> all four boxes and the table name, then the header step
// The delimiter, code and count boxes write into the record at once; the header box reaches the
// record only through the header step. The sample and the column list change only when they are
// asked for again (the window does that on "Try Settings", the arrows and the naming rule).

#include "engine/ClassDataFile.h"
#include "engine/ImportColumns.h"
#include "engine/ImportFilePresets.h"
#include "engine/ImportSample.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class SqlLog;

class CustomImportForm {
public:
    using MessageSink = std::function<void(const QString&)>;

    // The most fields a line may be expected to have: the most columns an SQLite table can have.
    static constexpr qint64 kMaxFieldCount = 2000;

    // Background of the header box: as designed until the header text is first checked against
    // a delimiter, then whether the header has exactly the expected number of fields.
    enum class HeaderFit { Unchecked, Fits, DoesNotFit };

    // A stretch of the sample text, in the text's own character positions (UTF-16 units).
    struct Range {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Range&) const = default;
    };

    // The sample text: lines 0..sampleSize(), each followed by a line feed, and the stretches of
    // the lines that do not split into the number in the count box.
    struct Sample {
        QString text;
        QList<Range> grey;
    };

    // The column list: its rows, and whether the Data column is headed "Data at Row n" (only when
    // the sample line has the expected number of fields) or just "Data".
    struct Columns {
        std::vector<ImportColumnRow> rows;
        bool dataHeading = false;
    };

    // The record is the caller's and must outlive the form; so must the presets and the log, where
    // the header step's column-name test reports a name SQLite refuses (none: not reported).
    CustomImportForm(ClassDataFile& record, const ModuleImportFilePresets::PresetTable& presets, MessageSink message,
                     SqlLog* log = nullptr);

    ClassDataFile& record() { return record_; }
    const ClassDataFile& record() const { return record_; }
    const ModuleImportFilePresets::PresetTable& presets() const { return presets_; }

    // ---- The boxes --------------------------------------------------------------------------
    const QString& delimiterText() const { return delimiterText_; }
    const QString& codeText() const { return codeText_; }
    const QString& fieldCountText() const { return fieldCountText_; }
    const QString& headerText() const { return headerText_; }
    const QString& tableNameText() const { return tableNameText_; }
    HeaderFit headerFit() const { return headerFit_; }

    // The delimiter box: the code box becomes the code of its first character (empty for an
    // empty box), which sets the record's delimiter.
    void setDelimiterText(const QString& text);
    // The code box: the record's delimiter becomes the character of that code, or empty when the
    // code names no usable character.
    void setCodeText(const QString& text);
    // The count box: the record's DelimiterGuessedFieldUbound becomes the count minus one,
    // truncated toward zero. A count above kMaxFieldCount is replaced by it, with a message.
    void setFieldCountText(const QString& text);
    // The header box: recoloured against the record's delimiter and expected field count (left
    // as it was while the record has no delimiter).
    void setHeaderText(const QString& text);
    void setTableNameText(const QString& text) { tableNameText_ = text; }

    // The preset box's text: for every preset whose name equals it (letter case ignored), its
    // delimiter, field count, header line and table name go into the boxes, then the header step.
    void choosePreset(const QString& text);

    // The header step: the header line becomes the record's HeaderLineKnown and its fields, each
    // trimmed, the column names, tested against SQLite. Refused while the code box gives no
    // delimiter. Refreshes nothing.
    void processHeadersDropped();

    // "Try Settings": the header step, then the sample and the column list are to be shown anew.
    void trySettings() { processHeadersDropped(); }

    // The "Set" step (its button is never shown): the header box's fields become the column
    // names, tested against SQLite, and their number goes into the count box. It neither sets
    // the header line nor checks the code box.
    void setNamesAndCountFromHeader();

    // ---- The sample's right-click menu ------------------------------------------------------
    // "Send selected text to Headers box": the header box gets the selection without any line end
    // (only its first line when it spans several).
    void sendSelectionToHeaders(const QString& selection);
    // "Use selected for field count": the count box gets the number of fields of the selection
    // split at the code box's delimiter.
    void useSelectionForFieldCount(const QString& selection);

    // ---- The sample ---------------------------------------------------------------------------
    qsizetype sampleSize() const { return sampleSize_; }
    qsizetype sampleRow() const { return sampleRow_; }
    // The arrows: one line up or down, kept within 0..sampleSize().
    void sampleUp();
    void sampleDown();
    // Marks each sample line that splits at the code box's delimiter into the number in the
    // count box (FileLinesIsRelevant).
    void qualifySample();
    const QList<bool>& linesRelevant() const { return linesRelevant_; }
    // Qualifies the sample, then returns its text and grey stretches.
    Sample sampleRefresh();

    // ---- The column list ----------------------------------------------------------------------
    // Rebuilds the include tracker (one true per expected field) and the rows: one per tested
    // header name when the record holds a header line, else one generic row per expected field
    // (field_name0, field_name1, ...). No rows while the record has no delimiter. A record with
    // more names than expected fields, or no sample line, ends the list early with a message.
    Columns columnsRefresh(bool strictNames);
    const QList<bool>& headerIncludeTracker() const { return headerIncludeTracker_; }

    // Accept: the table name as typed and the rows of the list (every row, included or not) go
    // into the record; a ticked "Remember" sets SaveRequested (it is never cleared here). Returns
    // the empty text. When the load would refuse the settings (no included column, an empty
    // table name or one naming another database, a name SQLite cannot take, fewer rows than the
    // field count or an included row past it) or, with "Remember" ticked, the settings file cannot hold them (a column name
    // holding a comma), the record is left as it was and the reason is returned, in plain words
    // (ModuleFileProcess::AcceptProblem).
    QString accept(const std::vector<ImportColumnRow>& rows, bool rememberTicked);

    // ---- Conversions --------------------------------------------------------------------------
    // The leading number of a text, as a typed number is meant: blanks, a sign, digits with an
    // optional fraction and exponent; 0 when the text does not begin with a number.
    static double textToNumber(const QString& text);
    // The code of the first character (a whole code point) as decimal text; empty for "".
    static QString codeOfFirstCharacter(const QString& text);
    // The one-character delimiter of a code text: codes 1 to 0xFFFF outside the surrogates; empty
    // for any other code, an empty text or one that is not a number.
    static QString delimiterForCode(const QString& codeText);

private:
    int fieldCountInBox() const;
    void message(const QString& text) const;

    ClassDataFile& record_;
    const ModuleImportFilePresets::PresetTable& presets_;
    MessageSink message_;
    SqlLog* log_;

    QString delimiterText_;
    QString codeText_;
    QString fieldCountText_;
    QString headerText_;
    QString tableNameText_;
    HeaderFit headerFit_ = HeaderFit::Unchecked;

    qsizetype sampleRow_ = 0;
    qsizetype sampleSize_ = 0;
    QList<bool> linesRelevant_;
    QList<bool> headerIncludeTracker_;
};
