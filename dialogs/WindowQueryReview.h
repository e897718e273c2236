#pragma once
// The query review window: shows the query of a past run, lets the user edit it, and hands it
// back with "Revert". Cancelled stays true unless "Revert" was pressed.
//
// A query of megabytes goes into the text area a slice at a time, the window painting and
// answering in between: laid in at once it would hold the window for a few hundred
// milliseconds. Until the whole query is in, the text area can be neither edited nor selected,
// and "Revert" hands back the whole query.
//
// A query with a line longer than a text area lays out in good time (kLongestEditorLine) is shown
// by its beginning and length and cannot be edited here; "Revert" hands it back whole.
//
// A paste or a drop into the text area, or its menu's Cut or Delete, that would leave a line longer
// than that, or what the query editor does not take, is refused with a box that says why, the text
// area left as it was; a drag of such text is refused while it moves over the text area, and a drag
// of the selection out whose taking out would leave such a line copies it. A key or an input
// method's text (what it commits and what it composes) is held to the same rule, with the reason at
// the caret.
//
// A copy or a drag from the text area gives the query as it stands: the whole query while it is
// unedited and all of it selected, or shown by its beginning and length; the selected text, as the
// text area holds it, otherwise. "Revert" hands back the text as it holds it too: a no-break space
// stays one.

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

class WindowPerfQuery : public QDialog {
    Q_OBJECT
public:
    // Shows the query in the text area and the title (the run's begin time) as the window title.
    WindowPerfQuery(const QString& query, const QString& title, QWidget* parent = nullptr);

    bool Cancelled = true;
    QString ReturnQuery;

    QPlainTextEdit* TextAreaQueryReview = nullptr;
    QPushButton* PushButtonRevert = nullptr;
    QPushButton* PushButtonClose = nullptr;

    void PushButtonRevert_Action();
    void PushButtonClose_Action();

    // True once the text area shows the whole query (or its beginning and length) and takes edits
    // and selections as it should.
    bool filled() const { return filledTo_ == query_.size(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts the next part of the query into the text area, for as long as one slice may hold the
    // window, and asks for the next slice while some is left.
    void fillSlice();
    // What a copy or a drag of the text area's selection hands over.
    QString copiedText() const;

    QString query_;
    qsizetype filledTo_ = 0;     // how much of the query the text area holds
    bool shownByBeginning_ = false;
    bool inserting_ = false;     // the window itself is putting a part of the query in
    bool edited_ = false;        // the user changed the text area's text
};
