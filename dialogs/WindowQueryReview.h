#pragma once
// The query review window: shows the query of a past run, lets the user edit it, and hands it
// back with "Revert". Cancelled stays true unless "Revert" was pressed.

#include <QDialog>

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
};
