#pragma once
// "Name": asks for the folder name of a new project. Made anew for each use; the caller reads
// Cancelled and ReturnedProjectName once it has closed.

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class WindowNewProject : public QDialog {
    Q_OBJECT
public:
    explicit WindowNewProject(QWidget* parent = nullptr);

    // Shows a new dialog modally and returns once it is closed: the name as typed when OK was
    // pressed (possibly empty), nothing when it was closed another way.
    static std::optional<QString> AskModal(QWidget* parent);

    // True until OK is pressed.
    bool Cancelled = true;
    // The name exactly as typed (OK only).
    QString ReturnedProjectName;

    QLabel* Label1 = nullptr;
    QLineEdit* TextField1 = nullptr;
    QPushButton* PushButtonSave = nullptr;

    void PushButtonSave_Action();
};
