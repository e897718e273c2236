#include "ui/LongRunWrap.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

#include <algorithm>

namespace {

// The longest run without a blank, a Tab or a line end in a line of the editor.
qsizetype longestRunIn(const QString& line) {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : line) {
        if (c == u' ' || c == u'\t' || c == QChar::LineSeparator) {
            longest = std::max(longest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    return std::max(longest, run);
}

// The plain-text layout, which picks the document's wrap mode before it lays out a change: a change
// that makes a run longer than kLongestRunWrappedAtWords is laid out wrapped anywhere from the start
// (never first at word boundaries, which is what costs). Once the text holds no such run, a moment
// after the change that took the last one away, it wraps at word boundaries again.
class LongRunWrapLayout : public QPlainTextDocumentLayout {
public:
    explicit LongRunWrapLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {
        recheck_.setSingleShot(true);
        recheck_.setInterval(300);
        QObject::connect(&recheck_, &QTimer::timeout, this, [this] { recheckWhole(); });
    }

    void documentChanged(int from, int removed, int added) override {
        // The document tells of its new wrap mode by a change of the whole text: the lines laid out
        // before are laid out again once the change is over (relayoutLater).
        if (switching_) return;
        const QTextDocument* doc = document();
        if (!anywhere()) {
            qsizetype longest = 0;
            const QTextBlock last = doc->findBlock(from + added);
            for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
                longest = std::max(longest, longestRunIn(b.text()));
                if (b == last) break;
            }
            if (longest > kLongestRunWrappedAtWords) wrapAnywhere();
        } else if (removed > 0) {
            // The run may have gone: looked at when the user pauses, the whole text at once.
            recheck_.start();
        }
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

    // A block is laid out here when it is first needed, which may be inside an edit that has not
    // told the layout of its change yet (Qt's setPlainText moves a cursor over the new text before
    // its edit ends): the run is looked for here too. (Qt's own drop of text asks for the caret's
    // place inside its edit, where a block may still hold the lines of its text from before: the
    // editors that use this layout make a drop of text themselves, ui/DroppedText.h.)
    QRectF blockBoundingRect(const QTextBlock& block) const override {
        if (block.isValid()) {
            const QTextLayout* layout = block.layout();
            if (!switching_ && !anywhere() && layout->lineCount() == 0 &&
                longestRunIn(block.text()) > kLongestRunWrappedAtWords)
                const_cast<LongRunWrapLayout*>(this)->wrapAnywhere();
        }
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

    bool anywhere() const { return document()->defaultTextOption().wrapMode() == QTextOption::WrapAnywhere; }

private:
    void setWrapMode(QTextOption::WrapMode mode) {
        QTextOption option = document()->defaultTextOption();
        option.setWrapMode(mode);
        switching_ = true;
        document()->setDefaultTextOption(option);
        switching_ = false;
    }

    // Wraps anywhere from now on. The lines laid out so far keep their layout until the event loop
    // runs again: whoever asked for this one may hold a line of another block meanwhile.
    void wrapAnywhere() {
        setWrapMode(QTextOption::WrapAnywhere);
        QTimer::singleShot(0, this, [this] { relayoutOthers(); });
    }

    // The blocks laid out in another wrap mode than the document's are laid out again when next
    // needed.
    void relayoutOthers() {
        const QTextOption::WrapMode mode = document()->defaultTextOption().wrapMode();
        bool any = false;
        for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
            if (b.layout()->lineCount() == 0 || b.layout()->textOption().wrapMode() == mode) continue;
            b.clearLayout();
            b.setLineCount(b.isVisible() ? 1 : 0);
            any = true;
        }
        if (any) requestUpdate();
    }

    void recheckWhole() {
        if (!anywhere()) return;
        for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next())
            if (longestRunIn(b.text()) > kLongestRunWrappedAtWords) return;
        setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        relayoutOthers();
    }

    bool switching_ = false;
    QTimer recheck_;
};

}  // namespace

void LayOutLongRunsAnywhere(QPlainTextEdit* editor) {
    auto* document = new QTextDocument(editor);
    document->setDocumentLayout(new LongRunWrapLayout(document));
    document->setDefaultFont(editor->font());
    editor->setDocument(document);
}

bool WrapsAnywhere(const QPlainTextEdit* editor) {
    return editor->document()->defaultTextOption().wrapMode() == QTextOption::WrapAnywhere;
}
