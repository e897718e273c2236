#include "ui/LongRunWrap.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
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
        // The document tells of its new wrap mode by a change of the whole text: laid out below.
        if (switching_) return;
        const QTextDocument* doc = document();
        if (!anywhere()) {
            qsizetype longest = 0;
            const QTextBlock last = doc->findBlock(from + added);
            for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
                longest = std::max(longest, longestRunIn(b.text()));
                if (b == last) break;
            }
            if (longest > kLongestRunWrappedAtWords) {
                setAnywhere(true);
                QPlainTextDocumentLayout::documentChanged(0, 0, doc->characterCount());
                return;
            }
        } else if (removed > 0) {
            // The run may have gone: looked at when the user pauses, the whole text at once.
            recheck_.start();
        }
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

    // A block is laid out here when it is first needed, which may be inside an edit that has not
    // told the layout of its change yet (Qt's setPlainText moves a cursor over the new text before
    // its edit ends): the run is looked for here too.
    QRectF blockBoundingRect(const QTextBlock& block) const override {
        if (!switching_ && !anywhere() && block.isValid() && block.layout()->lineCount() == 0 &&
            longestRunIn(block.text()) > kLongestRunWrappedAtWords)
            const_cast<LongRunWrapLayout*>(this)->wrapAnywhereNow();
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

    bool anywhere() const { return document()->defaultTextOption().wrapMode() == QTextOption::WrapAnywhere; }

private:
    void setAnywhere(bool anywhere) {
        QTextOption option = document()->defaultTextOption();
        option.setWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
        switching_ = true;
        document()->setDefaultTextOption(option);
        switching_ = false;
    }

    // Wraps anywhere from now on: the lines laid out so far are laid out again when next needed.
    void wrapAnywhereNow() {
        setAnywhere(true);
        for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
            if (b.layout()->lineCount() == 0) continue;
            b.clearLayout();
            b.setLineCount(b.isVisible() ? 1 : 0);
        }
        requestUpdate();
    }

    void recheckWhole() {
        if (!anywhere()) return;
        for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next())
            if (longestRunIn(b.text()) > kLongestRunWrappedAtWords) return;
        setAnywhere(false);
        QPlainTextDocumentLayout::documentChanged(0, 0, document()->characterCount());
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
