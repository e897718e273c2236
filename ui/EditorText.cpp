#include "ui/EditorText.h"

#include "ui/PlainText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <algorithm>

bool IsQueryLineEnd(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

QString SelectedQueryText(const QPlainTextEdit* editor) {
    QString text = editor->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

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

qsizetype CharacterCount(QStringView text) {
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) --count;
    return count;
}

qsizetype UnitsOfFirstCharacters(QStringView text, qsizetype characters) {
    qsizetype i = 0;
    for (qsizetype n = 0; n < characters && i < text.size(); ++n)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return i;
}

std::optional<OverlongLine> FirstOverlongLine(QStringView text, qsizetype before, qsizetype after,
                                              qsizetype firstNumber) {
    qsizetype number = firstNumber;
    qsizetype start = 0;
    qsizetype joined = before;
    const auto check = [&](qsizetype end) -> std::optional<OverlongLine> {
        // A line needs counting only when its UTF-16 units could make more characters than allowed.
        if (end - start + joined <= kLongestEditorLine) return std::nullopt;
        const qsizetype characters = CharacterCount(text.sliced(start, end - start)) + joined;
        if (characters <= kLongestEditorLine) return std::nullopt;
        return OverlongLine{number, characters};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r' && c != QChar::ParagraphSeparator) continue;
        if (const auto line = check(i)) return line;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
        joined = 0;
        ++number;
    }
    joined += after;
    return check(text.size());
}

namespace {

// The longest run, in characters, of a stretch that holds no blank and no line end: the stretch is
// cut where Unicode's line-breaking rules allow a break.
qsizetype LongestRunIn(QStringView stretch) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, stretch.data(), stretch.size());
    qsizetype longest = 0;
    qsizetype from = 0;
    while (from < stretch.size()) {
        qsizetype to = finder.toNextBoundary();
        if (to <= from || to > stretch.size()) to = stretch.size();
        longest = std::max(longest, CharacterCount(stretch.sliced(from, to - from)));
        from = to;
    }
    return longest;
}

}  // namespace

std::optional<OverlongRun> FirstOverlongRun(QStringView text, qsizetype firstLine, qsizetype firstExtra,
                                            qsizetype lastExtra) {
    // Blanks, Tabs and line ends are found in one cheap pass: Qt's layout breaks a line at each of
    // them (after "(" too, where Unicode's rules would not). Only a stretch between them that is
    // longer than allowed is looked at with the rules.
    qsizetype line = firstLine;
    qsizetype start = 0;
    qsizetype lineStart = 0;
    qsizetype extra = firstExtra;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        const QChar c = atEnd ? QChar() : text[i];
        if (!atEnd && c != u' ' && c != u'\t' && !IsQueryLineEnd(c)) continue;
        // A stretch of no more UTF-16 units than allowed holds no more characters either.
        if (i - start > kLongestUnbrokenRun) {
            const qsizetype run = LongestRunIn(text.sliced(start, i - start));
            if (run > kLongestUnbrokenRun) return OverlongRun{line, run};
        }
        const bool lineEnd = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
        if (atEnd || lineEnd) {
            const qsizetype beyond = extra + (atEnd ? lastExtra : 0);
            if (i - lineStart + beyond > kLongestEditorLineToLayOut) {
                const qsizetype characters = CharacterCount(text.sliced(lineStart, i - lineStart)) + beyond;
                if (characters > kLongestEditorLineToLayOut) return OverlongRun{line, characters, true};
            }
        }
        if (lineEnd) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            ++line;
            lineStart = i + 1;
            extra = 0;
        }
        start = i + 1;
    }
    return std::nullopt;
}

std::optional<OverlongRun> OverlongRunAfterReplacing(const QPlainTextEdit* editor, int from, int to,
                                                     QStringView text) {
    const QTextDocument* document = editor->document();
    const QTextBlock first = document->findBlock(from);
    const QTextBlock last = document->findBlock(to);
    const QString firstLine = first.text();
    const QString lastLine = last.text();
    // What stands beside the change on its lines, as far as a run the editor holds can reach and
    // one character more: a run of the editor's that the change lengthens is counted whole.
    constexpr qsizetype kReach = 2 * (kLongestUnbrokenRun + 1);
    QStringView before = QStringView(firstLine).first(std::clamp<qsizetype>(from - first.position(), 0, firstLine.size()));
    QStringView after = QStringView(lastLine).sliced(std::clamp<qsizetype>(to - last.position(), 0, lastLine.size()));
    // What lies beyond that still counts in the length of the first and the last line.
    qsizetype firstExtra = 0;
    qsizetype lastExtra = 0;
    if (before.size() > kReach) {
        firstExtra = CharacterCount(before.first(before.size() - kReach));
        before = before.last(kReach);
    }
    if (after.size() > kReach) {
        lastExtra = CharacterCount(after.sliced(kReach));
        after = after.first(kReach);
    }
    QString joined;
    joined.reserve(before.size() + text.size() + after.size());
    joined.append(before).append(text).append(after);
    return FirstOverlongRun(joined, first.blockNumber() + 1, firstExtra, lastExtra);
}

std::optional<OverlongRun> OverlongRunAfterInsert(const QPlainTextEdit* editor, QStringView text) {
    const QTextCursor cursor = editor->textCursor();
    return OverlongRunAfterReplacing(editor, cursor.selectionStart(), cursor.selectionEnd(), text);
}

QString OverlongRunReason(const OverlongRun& run, bool would) {
    const QString holds = would ? QStringLiteral("would hold") : QStringLiteral("holds");
    if (run.wholeLine)
        return QStringLiteral("line %1 %2 %3 characters, and the query editor takes lines of at most %4 characters")
            .arg(GroupedNumber(run.line), holds, GroupedNumber(run.characters), GroupedNumber(kLongestEditorLineToLayOut));
    return QStringLiteral("line %1 %2 %3 characters in a row with no place to break the line, and the query editor "
                          "takes at most %4 characters in a row")
        .arg(GroupedNumber(run.line), holds, GroupedNumber(run.characters), GroupedNumber(kLongestUnbrokenRun));
}
