#include "ui/EditorText.h"

#include "ui/PlainText.h"
#include "ui/TextCounts.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

bool IsQueryLineEnd(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

namespace {
// The editor's own line breaks in a text it holds become "\n"; nothing else changes.
QString withLineEnds(QString held) {
    held.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    held.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return held;
}
}  // namespace

QString QueryText(const QPlainTextEdit* editor) { return withLineEnds(editor->document()->toRawText()); }

QString SelectedQueryText(const QPlainTextEdit* editor) { return withLineEnds(editor->textCursor().selectedText()); }

bool DropLastSelectedChar(QPlainTextEdit* editor, const std::function<bool(QChar)>& test) {
    QTextCursor cursor = editor->textCursor();
    if (!cursor.hasSelection()) return false;
    const QString selected = cursor.selectedText();
    if (selected.isEmpty() || !test(selected.back())) return false;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd() - 1;
    // Keep the direction in which the user made the selection.
    if (cursor.anchor() <= cursor.position()) {
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(end);
        cursor.setPosition(start, QTextCursor::KeepAnchor);
    }
    editor->setTextCursor(cursor);
    return true;
}

qsizetype LayoutCost(char32_t c) {
    if (c < 0x300) return 1;
    // Thai and Lao; Myanmar; Khmer; New Tai Lue, Khmer symbols, Tai Tham; Myanmar's extensions (their
    // vowel signs and tone marks too).
    if ((c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) ||
        (c >= 0x1980 && c <= 0x1AAF) || (c >= 0xA9E0 && c <= 0xA9FF) || (c >= 0xAA60 && c <= 0xAADF))
        return 10;
    if (JoinsCharacterBefore(c)) return 5;
    if (c >= 0x10000) return 2;
    // Hangul Jamo; the CJK radicals, kana, ideographs and Yi; Hangul syllables; compatibility
    // ideographs; vertical and full-width forms.
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
        (c >= 0xFFE0 && c <= 0xFFE6))
        return 2;
    return 1;
}

namespace {

// Counts the characters, the layout cost and the combining marks in a row of lines fed to it a
// piece at a time (the editor's text before a change, the change, the text after it), and says
// which line first costs more than `limit` or holds a character with too many marks. A surrogate
// pair split between two pieces still counts as one character.
class LineCounter {
public:
    LineCounter(qsizetype limit, qsizetype firstLine) : limit_(limit), line_(firstLine) {}

    // Plain characters the current line holds beyond the text fed.
    void addPlain(qsizetype n) {
        settleMarks();
        characters_ += n;
        cost_ += n;
    }

    // Feeds a piece of text; where `endsLines`, its line ends end lines (the editor's lines around a
    // change hold none). Stops at the first line found too costly.
    void feed(QStringView piece, bool endsLines) {
        for (qsizetype i = 0; i < piece.size() && !found_; ++i) {
            const QChar c = piece[i];
            if (high_.unicode()) {
                const QChar high = std::exchange(high_, QChar());
                if (c.isLowSurrogate()) {
                    count(QChar::surrogateToUcs4(high, c));
                    continue;
                }
                count(high.unicode());
            }
            if (c.isHighSurrogate()) {
                high_ = c;
            } else if (endsLines && (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)) {
                endLine();
                if (c == u'\r' && i + 1 < piece.size() && piece[i + 1] == u'\n') ++i;
            } else {
                count(c.unicode());
            }
        }
    }

    // Ends the last line; the first line found too costly, or none.
    std::optional<OverlongRun> finish() {
        if (high_.unicode()) count(std::exchange(high_, QChar()).unicode());
        endLine();
        return found_;
    }

private:
    void count(char32_t c) {
        if (found_) return;
        if (JoinsCharacterBefore(c)) ++marks_;
        else settleMarks();
        ++characters_;
        cost_ += LayoutCost(c);
    }
    // A character's marks end: too many of them are what is found.
    void settleMarks() {
        if (marks_ > kMostMarksOnOneCharacter && !found_) found_ = OverlongRun{line_, 0, false, 0, marks_};
        marks_ = 0;
    }
    void endLine() {
        settleMarks();
        if (!found_ && cost_ > limit_)
            found_ = OverlongRun{line_, characters_, true, cost_ == characters_ ? 0 : cost_, 0};
        characters_ = cost_ = 0;
        ++line_;
    }

    const qsizetype limit_;
    qsizetype line_;
    qsizetype characters_ = 0;
    qsizetype cost_ = 0;
    qsizetype marks_ = 0;
    QChar high_;
    std::optional<OverlongRun> found_;
};

}  // namespace

std::optional<OverlongLine> FirstOverlongLine(QStringView text, qsizetype before, qsizetype after,
                                              qsizetype firstNumber) {
    LineCounter counter(kLongestEditorLine, firstNumber);
    counter.addPlain(before);
    counter.feed(text, true);
    counter.addPlain(after);
    const std::optional<OverlongRun> found = counter.finish();
    if (!found) return std::nullopt;
    return OverlongLine{found->line, found->marks ? found->marks + 1 : found->characters};
}

std::optional<OverlongRun> FirstOverlongRun(QStringView text, qsizetype firstLine, qsizetype firstExtra,
                                            qsizetype lastExtra) {
    LineCounter counter(kLongestEditorLineToLayOut, firstLine);
    counter.addPlain(firstExtra);
    counter.feed(text, true);
    counter.addPlain(lastExtra);
    return counter.finish();
}

namespace {

// The first line past `limit` (or with too many marks on one character) that replacing the
// editor's characters [from, to) with `text` would leave.
std::optional<OverlongRun> overlongAfterReplacing(const QPlainTextEdit* editor, int from, int to, QStringView text,
                                                  qsizetype limit) {
    const QTextDocument* document = editor->document();
    const QTextBlock first = document->findBlock(from);
    const QTextBlock last = document->findBlock(to);
    const QString firstLine = first.text();
    const QString lastLine = last.text();
    // The first and the last line are counted whole: what stands before the change on the first
    // and after it on the last.
    const QStringView before =
        QStringView(firstLine).first(std::clamp<qsizetype>(from - first.position(), 0, firstLine.size()));
    const QStringView after =
        QStringView(lastLine).sliced(std::clamp<qsizetype>(to - last.position(), 0, lastLine.size()));
    LineCounter counter(limit, first.blockNumber() + 1);
    counter.feed(before, false);
    counter.feed(text, true);
    counter.feed(after, false);
    return counter.finish();
}

// The words for `run` against the line bound `limit` of `taker` ("the query editor").
QString reasonFor(const OverlongRun& run, bool would, const QString& taker, qsizetype limit) {
    const QString holds = would ? QStringLiteral("would hold") : QStringLiteral("holds");
    if (run.marks)
        return QStringLiteral("line %1 %2 a character with %3 combining marks, and %4 takes at most %5 on one "
                              "character")
            .arg(GroupedNumber(run.line), holds, GroupedNumber(run.marks), taker,
                 GroupedNumber(kMostMarksOnOneCharacter));
    if (run.cost)
        return QStringLiteral("line %1 %2 %3 characters that take as long to lay out as %4 plain ones (ideographs, "
                              "emoji, Thai and combining marks take longer), and %5 takes lines of at most %6 plain "
                              "characters")
            .arg(GroupedNumber(run.line), holds, GroupedNumber(run.characters), GroupedNumber(run.cost), taker,
                 GroupedNumber(limit));
    return QStringLiteral("line %1 %2 %3 characters, and %4 takes lines of at most %5 characters")
        .arg(GroupedNumber(run.line), holds, GroupedNumber(run.characters), taker, GroupedNumber(limit));
}

}  // namespace

std::optional<OverlongRun> OverlongRunAfterReplacing(const QPlainTextEdit* editor, int from, int to,
                                                     QStringView text) {
    return overlongAfterReplacing(editor, from, to, text, kLongestEditorLineToLayOut);
}

std::optional<OverlongRun> OverlongReviewLineAfterReplacing(const QPlainTextEdit* area, int from, int to,
                                                            QStringView text) {
    return overlongAfterReplacing(area, from, to, text, kLongestEditorLine);
}

std::optional<OverlongRun> OverlongRunAfterInsert(const QPlainTextEdit* editor, QStringView text) {
    const QTextCursor cursor = editor->textCursor();
    return OverlongRunAfterReplacing(editor, cursor.selectionStart(), cursor.selectionEnd(), text);
}

QString OverlongRunReason(const OverlongRun& run, bool would) {
    return reasonFor(run, would, QStringLiteral("the query editor"), kLongestEditorLineToLayOut);
}

QString OverlongReviewLineReason(const OverlongRun& run) {
    return reasonFor(run, true, QStringLiteral("the Query Review window"), kLongestEditorLine);
}
