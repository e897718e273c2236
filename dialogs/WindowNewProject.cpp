/*
 * Asks for a new project's folder name in a fixed-size modal dialog. OK copies the field's text
 * into ReturnedProjectName, clears Cancelled and accepts. AskModal runs one dialog on the stack
 * and turns the result into an optional.
 */
#include "dialogs/WindowNewProject.h"

#include "ui/OneLineBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

WindowNewProject::WindowNewProject(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WindowNewProject"));
    setWindowTitle(QStringLiteral("Name"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QFont consolas = font();
    // Family fallbacks plus the monospace hint still give a fixed-width font where Consolas is
    // absent.
    consolas.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    consolas.setStyleHint(QFont::Monospace);
    setFont(consolas);
    setFixedSize(600, 286);

    Label1 = new QLabel(QStringLiteral("New Project Folder Name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(209, 79, 183, 20);

    TextField1 = new QLineEdit(this);
    TextField1->setObjectName(QStringLiteral("TextField1"));
    TextField1->setGeometry(114, 124, 372, 22);
    OneLineBox::attach(TextField1);  // a long name is taken whole; making the folder says why it fails

    PushButtonSave = new QPushButton(QStringLiteral("OK"), this);
    PushButtonSave->setObjectName(QStringLiteral("PushButtonSave"));
    PushButtonSave->setDefault(true);
    PushButtonSave->setGeometry(260, 168, 80, 22);
    connect(PushButtonSave, &QPushButton::clicked, this, &WindowNewProject::PushButtonSave_Action);
}

std::optional<QString> WindowNewProject::AskModal(QWidget* parent) {
    // The dialog lives on the stack, so its result is copied out before AskModal returns.
    WindowNewProject dialog(parent);
    dialog.exec();
    // Escape or the close button leave Cancelled true, which gives nullopt.
    if (dialog.Cancelled) return std::nullopt;
    return dialog.ReturnedProjectName;
}

void WindowNewProject::PushButtonSave_Action() {
    Cancelled = false;
    // Taken as typed, with no trimming, so the name may be empty.
    ReturnedProjectName = TextField1->text();
    accept();
}
