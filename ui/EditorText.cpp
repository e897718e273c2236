#include "ui/EditorText.h"

#include "engine/ShownName.h"

#include "ui/PlainText.h"
#include "ui/TextCounts.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>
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

bool BrokenWithADictionary(char32_t c) {
    switch (QChar::script(c)) {
        case QChar::Script_Thai:
        case QChar::Script_Lao:
        case QChar::Script_Myanmar:
        case QChar::Script_Khmer:
        case QChar::Script_TaiLe:
        case QChar::Script_NewTaiLue:
        case QChar::Script_TaiTham:
        case QChar::Script_TaiViet:
        case QChar::Script_Ahom:
            return true;
        default:
            return false;
    }
}

qsizetype LayoutCost(char32_t c) {
    if (c < 0x300) return c == u'\t' ? kTabCost : 1;
    if (BrokenWithADictionary(c)) return 10;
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

bool ItemStarts::startsItem(char32_t c) {
    if (c < 0x80) return asciiStartsItem(static_cast<char16_t>(c));
    bool starts = false;
    const QChar::Script script = QChar::script(c);
    if (script > QChar::Script_Common && !JoinsCharacterBefore(c)) {
        starts = script_ > QChar::Script_Common && script != script_;
        script_ = script;
    }
    const QChar::Direction direction = QChar::direction(c);
    if (IsDirectionControl(direction)) {
        level_ = Level::None;
        return true;
    }
    Level level = Level::None;
    switch (direction) {
        case QChar::DirL: level = strong_ = Level::LeftToRight; break;
        case QChar::DirR:
        case QChar::DirAL: level = strong_ = Level::RightToLeft; break;
        case QChar::DirAN: level = Level::Number; break;
        case QChar::DirEN: level = digitLevel(); break;
        default: break;
    }
    return changesLevel(level) || starts;
}

bool ItemStarts::asciiStartsItem(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
        const bool starts = script_ > QChar::Script_Common && script_ != QChar::Script_Latin;
        script_ = QChar::Script_Latin;
        strong_ = Level::LeftToRight;
        return changesLevel(Level::LeftToRight) || starts;
    }
    if (c >= u'0' && c <= u'9') return changesLevel(digitLevel());
    return false;
}

ItemStarts::Level ItemStarts::digitLevel() const {
    return strong_ == Level::RightToLeft ? Level::Number : Level::LeftToRight;
}

bool ItemStarts::changesLevel(Level level) {
    if (level == Level::None) return false;
    const bool changes = level_ != Level::None && level != level_;
    level_ = level;
    return changes;
}

namespace {

// The long lines of a text (costing more than kLongEditorLine): how many, their cost together and
// the cost of the costliest line; and the characters of its lines costing at most
// kLongestLineAmongOthers.
struct LongLines {
    qsizetype count = 0;
    qsizetype cost = 0;
    qsizetype longest = 0;
    qsizetype others = 0;
    void add(qsizetype lineCost, qsizetype characters) {
        if (lineCost > kLongEditorLine) {
            ++count;
            cost += lineCost;
        }
        longest = std::max(longest, lineCost);
        if (lineCost <= kLongestLineAmongOthers) others += characters;
    }
    void add(const LongLines& more) {
        count += more.count;
        cost += more.cost;
        longest = std::max(longest, more.longest);
        others += more.others;
    }
};

// Counts the characters, the layout cost and the combining marks in a row of lines fed to it a
// piece at a time (the editor's text before a change, the change, the text after it), and says
// which line first costs more than `limit` or holds a character with too many marks. A surrogate
// pair split between two pieces still counts as one character. With `countItems`, each place where
// Qt starts a new item of a line adds kItemChangeCost to the line's cost.
class LineCounter {
public:
    LineCounter(qsizetype limit, qsizetype firstLine, bool countItems)
        : limit_(limit), line_(firstLine), countItems_(countItems) {}

    // Plain characters the current line holds beyond the text fed: they count in the line's length
    // and cost, not in the long lines of the text.
    void addPlain(qsizetype n) {
        settleMarks();
        characters_ += n;
        cost_ += n;
        beyond_ += n;
    }

    // Feeds a piece of text; where `endsLines`, its line ends end lines (the editor's lines around a
    // change hold none). Stops once the first line found too costly has ended.
    void feed(QStringView piece, bool endsLines) {
        for (qsizetype i = 0; i < piece.size() && !done_; ++i) {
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
        if (high_.unicode() && !done_) count(std::exchange(high_, QChar()).unicode());
        if (!done_) endLine();
        return found_;
    }

    // The length in characters of the line found, whatever was found on it.
    qsizetype foundLineCharacters() const { return foundLineCharacters_; }
    // The long lines ended so far, and the characters of the others.
    const LongLines& longLines() const { return longLines_; }

private:
    void count(char32_t c) {
        ++characters_;
        if (found_) return;  // the line with too many marks on a character: only its length counts now
        if (JoinsCharacterBefore(c)) ++marks_;
        else settleMarks();
        cost_ += LayoutCost(c);
        if (countItems_ && items_.startsItem(c)) {
            cost_ += kItemChangeCost;
            ++changes_;
        }
    }
    // A character's marks end: too many of them are what is found.
    void settleMarks() {
        if (marks_ > kMostMarksOnOneCharacter && !found_) found_ = OverlongRun{line_, 0, false, 0, marks_};
        marks_ = 0;
    }
    void endLine() {
        settleMarks();
        longLines_.add(cost_ - beyond_, characters_ - beyond_);
        if (!found_ && cost_ > limit_)
            found_ = OverlongRun{line_, characters_, true, cost_ == characters_ ? 0 : cost_, 0, changes_};
        if (found_) {
            foundLineCharacters_ = characters_;
            done_ = true;
        }
        characters_ = cost_ = changes_ = beyond_ = 0;
        items_ = ItemStarts();
        ++line_;
    }

    const qsizetype limit_;
    qsizetype line_;
    const bool countItems_;
    qsizetype characters_ = 0;
    qsizetype cost_ = 0;
    qsizetype marks_ = 0;
    qsizetype changes_ = 0;
    qsizetype beyond_ = 0;
    ItemStarts items_;
    QChar high_;
    std::optional<OverlongRun> found_;
    qsizetype foundLineCharacters_ = 0;
    LongLines longLines_;
    bool done_ = false;
};

// A line of the editor counted into `lines` as the editor's rule counts it.
void addLine(QStringView line, LongLines* lines) {
    LineCounter counter(std::numeric_limits<qsizetype>::max(), 1, true);
    counter.feed(line, false);
    counter.finish();
    lines->add(counter.longLines());
}

// The long lines past their bounds: together, or a very long one among too many other characters.
std::optional<OverlongRun> tooMuchInLongLines(const LongLines& lines) {
    OverlongRun run;
    run.wholeText = true;
    if (lines.cost > kMostInLongEditorLines) {
        run.longLines = lines.count;
        run.cost = lines.cost;
        return run;
    }
    if (lines.longest > kLongestLineAmongOthers && lines.others > kMostBesideALongestLine) {
        run.cost = lines.longest;
        run.beside = lines.others;
        return run;
    }
    return std::nullopt;
}

// The characters (code points) of `text`, more than `least` of them, or `least` where there are no
// more: a text is looked at whole only when its UTF-16 units alone pass the bound.
bool moreCharactersThan(QStringView text, qsizetype extra, qsizetype least, qsizetype* characters) {
    if (text.size() + extra <= least) return false;
    *characters = CharacterCount(text) + extra;
    return *characters > least;
}

}  // namespace

std::optional<OverlongLine> FirstOverlongLine(QStringView text, qsizetype before, qsizetype after,
                                              qsizetype firstNumber) {
    LineCounter counter(kLongestEditorLine, firstNumber, false);
    counter.addPlain(before);
    counter.feed(text, true);
    counter.addPlain(after);
    const std::optional<OverlongRun> found = counter.finish();
    if (!found) return std::nullopt;
    return OverlongLine{found->line, counter.foundLineCharacters()};
}

std::optional<OverlongRun> FirstOverlongRun(QStringView text, qsizetype firstLine, qsizetype firstExtra,
                                            qsizetype lastExtra) {
    LineCounter counter(kLongestEditorLineToLayOut, firstLine, true);
    counter.addPlain(firstExtra);
    counter.feed(text, true);
    counter.addPlain(lastExtra);
    if (const std::optional<OverlongRun> line = counter.finish()) return line;
    qsizetype characters = 0;
    if (moreCharactersThan(text, firstExtra + lastExtra, kMostEditorCharacters, &characters))
        return OverlongRun{0, characters, false, 0, 0, 0, true};
    return tooMuchInLongLines(counter.longLines());
}

namespace {

// The first line past `limit` (or with too many marks on one character) that replacing the
// editor's characters [from, to) with `text` would leave; with `editorRule`, the changes of script
// or direction counted and the whole text bounded, as the query editor's rule is.
std::optional<OverlongRun> overlongAfterReplacing(const QPlainTextEdit* editor, int from, int to, QStringView text,
                                                  qsizetype limit, bool editorRule) {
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
    LineCounter counter(limit, first.blockNumber() + 1, editorRule);
    counter.feed(before, false);
    counter.feed(text, true);
    counter.feed(after, false);
    if (const std::optional<OverlongRun> line = counter.finish()) return line;
    if (editorRule) {
        // The whole text after the change, in UTF-16 units first (the document's own count): its
        // characters are counted only when the units pass the bound.
        const qsizetype kept = document->characterCount() - 1 - (std::max(from, to) - std::min(from, to));
        if (kept + text.size() > kMostEditorCharacters) {
            const QString all = document->toRawText();
            const qsizetype a = std::clamp<qsizetype>(std::min(from, to), 0, all.size());
            const qsizetype b = std::clamp<qsizetype>(std::max(from, to), 0, all.size());
            const qsizetype characters = CharacterCount(QStringView(all).first(a)) + CharacterCount(text) +
                                         CharacterCount(QStringView(all).sliced(b));
            if (characters > kMostEditorCharacters) return OverlongRun{0, characters, false, 0, 0, 0, true};
        }
        // The long lines: a change that leaves one of its lines long, or one that leaves more than
        // kMostBesideALongestLine characters, may bring them past their bounds; then the editor's
        // other lines count with the change's. A line of at most kLongEditorLine / kMostCostOfAUnit
        // UTF-16 units cannot be long: its units stand for its characters until they matter.
        if (counter.longLines().count > 0 || kept + text.size() > kMostBesideALongestLine) {
            LongLines lines = counter.longLines();
            const int firstNumber = first.blockNumber();
            const int lastNumber = last.blockNumber();
            const auto eachOtherBlock = [&](const auto& take) {
                int number = 0;
                for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next(), ++number)
                    if (number < firstNumber || number > lastNumber) take(b);
            };
            constexpr int kMostUnitsOfAShortLine = kLongEditorLine / kMostCostOfAUnit;
            eachOtherBlock([&](const QTextBlock& b) {
                if (b.length() - 1 > kMostUnitsOfAShortLine) addLine(b.text(), &lines);
                else lines.others += b.length() - 1;
            });
            if (lines.longest > kLongestLineAmongOthers && lines.others > kMostBesideALongestLine) {
                eachOtherBlock([&](const QTextBlock& b) {
                    if (b.length() - 1 <= kMostUnitsOfAShortLine) lines.others -= b.length() - 1 - CharacterCount(b.text());
                });
            }
            return tooMuchInLongLines(lines);
        }
    }
    return std::nullopt;
}

// The words for `run` against the line bound `limit` of `taker` ("the query editor").
QString reasonFor(const OverlongRun& run, bool would, const QString& taker, qsizetype limit) {
    const QString holds = would ? QStringLiteral("would hold") : QStringLiteral("holds");
    if (run.wholeText && run.beside)
        return QStringLiteral("the query %1 a line that takes as long to lay out as %2 plain characters and %3 "
                              "characters in its other lines, and %4 takes a line of more than %5 plain characters "
                              "only where the other lines hold at most %6 characters")
            .arg(holds, GroupedNumber(run.cost), GroupedNumber(run.beside), taker,
                 GroupedNumber(kLongestLineAmongOthers), GroupedNumber(kMostBesideALongestLine));
    if (run.wholeText && run.longLines)
        return QStringLiteral("the query %1 %2 lines that each take as long to lay out as more than %3 plain "
                              "characters, as long as %4 together, and %5 takes at most %6 in such lines")
            .arg(holds, GroupedNumber(run.longLines), GroupedNumber(kLongEditorLine), GroupedNumber(run.cost), taker,
                 GroupedNumber(kMostInLongEditorLines));
    if (run.wholeText)
        return QStringLiteral("the query %1 %2 characters, and %3 takes at most %4 characters in all")
            .arg(holds, GroupedNumber(run.characters), taker, GroupedNumber(kMostEditorCharacters));
    if (run.marks)
        return QStringLiteral("line %1 %2 a character with %3 combining marks, and %4 takes at most %5 on one "
                              "character")
            .arg(GroupedNumber(run.line), holds, GroupedNumber(run.marks), taker,
                 GroupedNumber(kMostMarksOnOneCharacter));
    if (run.cost)
        return QStringLiteral("line %1 %2 %3 characters that take as long to lay out as %4 plain ones (%5 take "
                              "longer), and %6 takes lines of at most %7 plain characters")
            .arg(GroupedNumber(run.line), holds, GroupedNumber(run.characters), GroupedNumber(run.cost),
                 run.changes ? QStringLiteral("ideographs, emoji, Thai, combining marks and changes of script or "
                                              "direction between neighbouring characters")
                             : QStringLiteral("ideographs, emoji, Thai and combining marks"),
                 taker, GroupedNumber(limit));
    return QStringLiteral("line %1 %2 %3 characters, and %4 takes lines of at most %5 characters")
        .arg(GroupedNumber(run.line), holds, GroupedNumber(run.characters), taker, GroupedNumber(limit));
}

}  // namespace

std::optional<OverlongRun> OverlongRunAfterReplacing(const QPlainTextEdit* editor, int from, int to,
                                                     QStringView text) {
    return overlongAfterReplacing(editor, from, to, text, kLongestEditorLineToLayOut, true);
}

std::optional<OverlongRun> OverlongReviewLineAfterReplacing(const QPlainTextEdit* area, int from, int to,
                                                            QStringView text) {
    return overlongAfterReplacing(area, from, to, text, kLongestEditorLine, false);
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
