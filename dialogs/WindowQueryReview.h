#pragma once
// The query review window: shows the query of a past run, lets the user edit it, and hands it
// back with "Revert". Cancelled stays true unless "Revert" was pressed.
//
// A query with a line longer than a text area lays out in good time (kLongestEditorLine) is shown
// by its beginning and length and cannot be edited here; "Revert" hands it back whole.

#include <QDialog>
#include <optional>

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<QString> wholeQuery_;  // the query when it is shown by its beginning and length
};
