#include "ui/LongRunWrap.h"

#include "ui/EditorText.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

// Looking through a plain character again costs this share of laying it out (a line of runs of
// 3,200 letters took 0.64 s to wrap at word ends where anywhere took 0.13 s: 57 million characters
// looked through again).
constexpr qsizetype kLookThroughsPerPlainCharacter = 20;

}  // namespace

qsizetype WordWrapExcess(QStringView line) {
    const qsizetype width = kNarrowestLineCharacters;
    qsizetype excess = 0;
    qsizetype run = 0;
    qsizetype changes = 0;
    ItemStarts items;
    const auto endRun = [&] {
        // Looked through again about run / (2 × width) times, each time at this cost.
        if (run > width)
            excess += run * (run + kLookThroughsPerPlainCharacter * changes) / (2 * width * kLookThroughsPerPlainCharacter);
        run = changes = 0;
    };
    for (qsizetype i = 0; i < line.size() && excess <= kMostWordWrapExcess; ++i) {
        const QChar c = line[i];
        if (c == u' ' || c == u'\t' || c == QChar::LineSeparator) {
            endRun();
            continue;
        }
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, line[++i]);
        if (items.startsItem(code)) ++changes;
        ++run;
    }
    endRun();
    return excess;
}

bool WrapsLineAnywhere(QStringView line) { return WordWrapExcess(line) > kMostWordWrapExcess; }

namespace {

// The line as Qt lays it out: its text, with an input method's composing text where it stands.
bool wrapsAnywhere(const QTextBlock& block) {
    if (!block.isValid()) return false;
    const QTextLayout* layout = block.layout();
    const QString composing = layout->preeditAreaText();
    if (composing.isEmpty()) return WrapsLineAnywhere(block.text());
    QString line = block.text();
    line.insert(std::clamp<qsizetype>(layout->preeditAreaPosition(), 0, line.size()), composing);
    return WrapsLineAnywhere(line);
}

// The plain-text layout, which lays each line out in the wrap mode the line needs. Qt's plain-text
// layout lays a line out with the document's wrap mode: the mode is set to the line's for the
// moment the line is laid out (where a line is first needed, and where a change of one line is laid
// out at once), and set back to word ends after it.
class LongRunWrapLayout : public QPlainTextDocumentLayout {
public:
    explicit LongRunWrapLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

    void documentChanged(int from, int removed, int added) override {
        // The document tells of a new wrap mode by a change of the whole text: the mode is the
        // layout's own doing here.
        if (switching_) return;
        // A change within one line (the whole text put in by Load Query, an input method's
        // composing text among them) is laid out at once, in the mode of the line as it is now; the
        // lines of a wider change are laid out when next needed (blockBoundingRect).
        const WrapFor wrap(this, wrapsAnywhere(document()->findBlock(from)));
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        if (!block.isValid() || block.layout()->lineCount() > 0 || switching_)
            return QPlainTextDocumentLayout::blockBoundingRect(block);
        auto* self = const_cast<LongRunWrapLayout*>(this);
        const WrapFor wrap(self, wrapsAnywhere(block));
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

private:
    // The document's wrap mode for a line laid out while it lives (anywhere or at word ends); the
    // mode before it afterwards.
    class WrapFor {
    public:
        WrapFor(LongRunWrapLayout* layout, bool anywhere)
            : layout_(layout), before_(layout->document()->defaultTextOption().wrapMode()) {
            layout_->setWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
        ~WrapFor() { layout_->setWrapMode(before_); }
        WrapFor(const WrapFor&) = delete;
        WrapFor& operator=(const WrapFor&) = delete;

    private:
        LongRunWrapLayout* layout_;
        QTextOption::WrapMode before_;
    };

    void setWrapMode(QTextOption::WrapMode mode) {
        QTextOption option = document()->defaultTextOption();
        if (option.wrapMode() == mode) return;
        option.setWrapMode(mode);
        switching_ = true;
        document()->setDefaultTextOption(option);
        switching_ = false;
    }

    bool switching_ = false;
};

}  // namespace

void LayOutLongRunsAnywhere(QPlainTextEdit* editor) {
    auto* document = new QTextDocument(editor);
    document->setDocumentLayout(new LongRunWrapLayout(document));
    document->setDefaultFont(editor->font());
    editor->setDocument(document);
}

bool LaidOutAnywhere(const QTextBlock& block) {
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    return layout && layout->lineCount() > 0 && layout->textOption().wrapMode() == QTextOption::WrapAnywhere;
}
