#pragma once
// "Name": asks for the folder name of a new project. Made anew for each use; the caller reads
// Cancelled and ReturnedProjectName once it has closed.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class WindowNewProject : public QDialog {
    Q_OBJECT
public:
    explicit WindowNewProject(QWidget* parent = nullptr);

    // True until OK is pressed.
    bool Cancelled = true;
    // The name exactly as typed (OK only).
    QString ReturnedProjectName;

    QLabel* Label1 = nullptr;
    QLineEdit* TextField1 = nullptr;
    QPushButton* PushButtonSave = nullptr;

    void PushButtonSave_Action();
};
