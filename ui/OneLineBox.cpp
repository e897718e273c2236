#include "ui/OneLineBox.h"

#include "ui/PlainText.h"
#include "ui/TextCounts.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

bool fitsWhole(const QString& text) {
    // A character takes one or two UTF-16 units: a text of no more units fits without a count.
    return text.size() <= OneLineBox::kLongestBoxText || CharacterCount(text) <= OneLineBox::kLongestBoxText;
}

// Where the beginning of a value shown by ShownText stands in the shown form: after the length in
// front of it, for the UTF-16 units of its shown beginning (ShownBeginningUnits), then "…".
struct ShownParts {
    qsizetype beginningAt = 0;
    qsizetype beginningLength = 0;
};
ShownParts partsOf(const QString& value, const QString& shown) {
    const qsizetype beginning = ShownBeginningUnits(value);
    return {shown.size() - 1 - beginning, beginning};
}

}  // namespace

// Lets the box take texts of any length (Qt would cut them) and turns away, before the box lays
// it out, a text past the longest the box takes. The validator sees the text an edit would leave
// in the box; the box then puts its text back, and the helper hears of it once the edit returned.
class OneLineBoxGuard : public QValidator {
public:
    explicit OneLineBoxGuard(OneLineBox* helper) : QValidator(helper), helper_(helper) {}

    State validate(QString& input, int&) const override {
        if (fitsWhole(input)) return Acceptable;
        if (!pending_ || pendingText_ != input) {
            pending_ = true;
            pendingText_ = input;
            QTimer::singleShot(0, helper_, [this] {
                pending_ = false;
                const QString text = std::exchange(pendingText_, QString());
                // A text the program itself set stays; only an edit the box put back is the user's.
                if (helper_->box_->text() != text) helper_->edited(text, true);
            });
        }
        return Invalid;
    }

private:
    OneLineBox* helper_;
    mutable bool pending_ = false;
    mutable QString pendingText_;
};

OneLineBox::OneLineBox(QLineEdit* box) : QObject(box), box_(box) {
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setValidator(new OneLineBoxGuard(this));
}

OneLineBox* OneLineBox::attach(QLineEdit* box) {
    if (auto* existing = box->findChild<OneLineBox*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new OneLineBox(box);
}

void OneLineBox::attachAll(QWidget* window) {
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) attach(box);
}

QString OneLineBox::tooLongWords(qsizetype characters) {
    return QStringLiteral("The box was left as it was: it would hold %1 characters, and it takes at most %2.")
        .arg(GroupedNumber(characters), GroupedNumber(kLongestBoxText));
}

void OneLineBox::keepLongValues(std::function<void(const QString&)> changed) {
    if (!keepsValues_) {
        keepsValues_ = true;
        value_ = shown_ = box_->text();
        connect(box_, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!showing_ && text != shown_) edited(text, false);
        });
    }
    changed_ = std::move(changed);
}

void OneLineBox::setValue(const QString& value) {
    if (value == value_ && box_->text() == shown_) return;
    value_ = value;
    show(static_cast<int>(std::min<qsizetype>(box_->cursorPosition(), std::numeric_limits<int>::max())));
}

void OneLineBox::show(int caret) {
    const QString shown = fitsWhole(value_) ? value_ : ShownText(value_);
    shown_ = shown;
    showing_ = true;
    if (box_->text() != shown) box_->setText(shown);
    box_->setCursorPosition(std::clamp<int>(caret, 0, static_cast<int>(shown.size())));
    showing_ = false;
}

bool OneLineBox::valueAfterEdit(const QString& text, QString* value, bool* inBeginning) const {
    *inBeginning = false;
    if (shown_ == value_) {
        *value = text;  // the value shown as it stands is the box's text
        return true;
    }
    const ShownParts parts = partsOf(value_, shown_);
    const QStringView length = QStringView(shown_).first(parts.beginningAt);
    const bool keepsLength = text.startsWith(length);
    const bool keepsEnd = text.size() > parts.beginningAt && text.endsWith(QChar(0x2026));
    if (keepsLength && keepsEnd) {
        // Only the beginning changed: the value is the new beginning and the rest as it was.
        *value = text.mid(parts.beginningAt, text.size() - parts.beginningAt - 1) + value_.mid(parts.beginningLength);
        *inBeginning = true;
        return true;
    }
    if (!text.startsWith(QLatin1Char('(')) && !text.endsWith(QChar(0x2026))) {
        // Everything shown replaced: the new text is the value.
        *value = text;
        return true;
    }
    return false;
}

void OneLineBox::edited(const QString& text, bool overlong) {
    if (!keepsValues_) {
        if (overlong) refuseLater(tooLongWords(CharacterCount(text)));
        return;
    }
    // The caret in the value's own units, to be put back where the edit left it.
    const qsizetype beginningAt = shown_ == value_ ? 0 : partsOf(value_, shown_).beginningAt;
    const qsizetype caretNow = overlong ? box_->cursorPosition() + (text.size() - shown_.size()) : box_->cursorPosition();
    QString value;
    bool inBeginning = false;
    if (!valueAfterEdit(text, &value, &inBeginning)) {
        // The box shows the value's beginning and length; the edit reached past the beginning.
        const qsizetype caret = box_->cursorPosition();
        show(static_cast<int>(std::min<qsizetype>(caret, shown_.size())));
        refuseLater(QStringLiteral("The box was left as it was: it shows the first %1 of the %2 characters it holds. "
                                   "Change those, or select everything in the box and type or paste what replaces it.")
                        .arg(GroupedNumber(CharacterCount(QStringView(value_).first(ShownBeginningUnits(value_)))),
                             GroupedNumber(CharacterCount(value_))));
        return;
    }
    value_ = value;
    const qsizetype inValue = std::max<qsizetype>(inBeginning ? caretNow - beginningAt : caretNow, 0);
    if (fitsWhole(value_)) {
        show(static_cast<int>(std::min<qsizetype>(inValue, value_.size())));
    } else {
        const QString shown = ShownText(value_);
        const ShownParts parts = partsOf(value_, shown);
        show(static_cast<int>(parts.beginningAt + std::min(inValue, parts.beginningLength)));
    }
    if (changed_) changed_(value_);
}

void OneLineBox::refuseLater(const QString& words) {
    if (refusalPending_) return;
    refusalPending_ = true;
    QPointer<QLineEdit> box(box_);
    QTimer::singleShot(0, this, [this, box, words] {
        refusalPending_ = false;
        if (box) PlainMessageBox::tell(box->window(), QMessageBox::NoIcon, QStringLiteral("Ostrel"), words);
    });
}
