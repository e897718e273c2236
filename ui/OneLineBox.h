#pragma once
// One-line boxes (QLineEdit) that never cut a text. Unless told otherwise, Qt's QLineEdit holds
// at most 32,767 characters and cuts whatever is typed, pasted or dropped past that without a
// word: a header line of a file of thousands of columns, pasted into a box, would lose its end.
// Every one-line box of the program is made one of these.
//
// A QLineEdit lays out its whole text at every keystroke: about 30 ms for 100,000 characters and
// 50 ms for 200,000 (offscreen and under X), growing with the length. A box therefore takes a text
// of up to kLongestBoxText characters whole; an edit that would make it longer is refused with
// words, or, in a box that keeps long values, kept whole as the box's value and shown by its
// beginning and length (ShownText).

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

class OneLineBox : public QObject {
    Q_OBJECT
public:
    // The most characters (code points) a box shows and takes as it stands.
    static constexpr qsizetype kLongestBoxText = 200000;

    // Makes `box` take texts of up to kLongestBoxText characters whole. An edit (typed, pasted,
    // dropped) that would make it hold more is not made: the box keeps its text and a message box
    // over its window says why. The helper belongs to the box and goes with it.
    static OneLineBox* attach(QLineEdit* box);
    // Attaches every one-line box inside `window` (an editable combo box's too).
    static void attachAll(QWidget* window);

    // Makes the box keep a value of any length: a value of up to kLongestBoxText characters is
    // shown as it stands, a longer one by ShownText. An edit of a value shown so changes the
    // value's own characters (typed or pasted among the shown beginning, or the whole value
    // replaced when everything shown is); an edit that would change the length or the "…" in
    // front of or after them is refused with words. A text pasted into the box past
    // kLongestBoxText characters becomes the value. `changed` gets every new value the user
    // makes (and one set by setText on the box), never one given to setValue.
    void keepLongValues(std::function<void(const QString&)> changed);
    // The box's value (keepLongValues): shown in the box, whole or by its beginning and length.
    void setValue(const QString& value);
    const QString& value() const { return value_; }

    // The words of a box's refusal of a text of `characters` characters.
    static QString tooLongWords(qsizetype characters);

private:
    explicit OneLineBox(QLineEdit* box);
    friend class OneLineBoxGuard;

    // The box's text is about to become `text`, the user's doing; `overlong` when the box did not
    // take it for its length.
    void edited(const QString& text, bool overlong);
    // The value an edit of the shown form into `text` makes, and whether the edit changed the
    // beginning of a value shown by its length and beginning (not all of it); false when the edit
    // reaches into the length or the "…".
    bool valueAfterEdit(const QString& text, QString* value, bool* inBeginning) const;
    void show(int caret);
    void refuseLater(const QString& words);

    QLineEdit* box_;
    bool keepsValues_ = false;
    std::function<void(const QString&)> changed_;
    QString value_;
    QString shown_;       // what this helper last put in the box
    bool showing_ = false;  // set while it puts it there
    bool refusalPending_ = false;
};
