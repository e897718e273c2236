/*
 * Keeps the session's projects root (session_.project.ProjectFolderParent) and the preferences
 * file in step with this window. On construction, Event_Open shows the stored root, or DefaultRoot
 * when the stored one is unusable. Custom replaces the root only with a folder of the right name.
 * At close, done runs Event_Close once per showing, guarded by closed_, which showEvent resets.
 * Event_Close falls back to the default root, creating it where it can, then writes the
 * preferences file and logs or reports the outcome.
 */
#include "dialogs/WindowSetProjectFolderParent.h"

#include "engine/FileActivity.h"
#include "engine/Projects.h"
#include "engine/Session.h"
#include "engine/ShownName.h"
#include "ui/Anchors.h"
#include "ui/PlainFileDialog.h"
#include "ui/PlainText.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

WindowSetProjectFolderParent* WindowSetProjectFolderParent::instance(Session& session, QWidget* parent) {
    // The QPointer clears itself when the dialog is deleted on close, so the next call builds a
    // fresh window. A call while one is open returns that window and ignores its session and
    // parent arguments.
    static QPointer<WindowSetProjectFolderParent> shared;
    if (!shared) {
        shared = new WindowSetProjectFolderParent(session, parent);
        shared->setAttribute(Qt::WA_DeleteOnClose);
    }
    return shared;
}

WindowSetProjectFolderParent::WindowSetProjectFolderParent(Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("WindowSetProjectFolderParent"));
    setWindowTitle(QStringLiteral("Projects Folder Selection"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint);
    setModal(true);
    QFont consolas = font();
    consolas.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    consolas.setStyleHint(QFont::Monospace);
    setFont(consolas);
    const QSize design(600, 362);
    resize(design);
    auto* anchors = new Anchors(this, design);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setText(QStringLiteral("Choose the location for the 'Ostrel Projects' root folder.  This folder will be "
                                   "home to all Projects you create.\r\n\r\nIf you already have an exisitng folder "
                                   "called 'Ostrel Projects' in a custom location, choose Custom. "));
    anchors->add(Label1, QRect(20, 20, 560, 126), Anchors::Left | Anchors::Top | Anchors::Right);

    PushButton1 = new QPushButton(QStringLiteral("Custom"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setAutoDefault(false);
    anchors->add(PushButton1, QRect(260, 263, 80, 22), Anchors::Left | Anchors::Top);
    connect(PushButton1, &QPushButton::clicked, this, &WindowSetProjectFolderParent::PushButton1_Action);

    LabelPathCurrent = new QLabel(QStringLiteral("Projects Folder Path"), this);
    LabelPathCurrent->setObjectName(QStringLiteral("LabelPathCurrent"));
    LabelPathCurrent->setTextFormat(Qt::PlainText);  // it shows a folder's path
    anchors->add(LabelPathCurrent, QRect(20, 207, 560, 20), Anchors::Left | Anchors::Top);

    LabelPathCurrentLabel = new QLabel(QStringLiteral("Current Projects Folder Path"), this);
    LabelPathCurrentLabel->setObjectName(QStringLiteral("LabelPathCurrentLabel"));
    anchors->add(LabelPathCurrentLabel, QRect(20, 175, 560, 20), Anchors::Left | Anchors::Top);

    // Enter presses Close.
    PushButtonSave = new QPushButton(QStringLiteral("Close"), this);
    PushButtonSave->setObjectName(QStringLiteral("PushButtonSave"));
    PushButtonSave->setDefault(true);
    anchors->add(PushButtonSave, QRect(260, 305, 80, 22), Anchors::Left | Anchors::Top | Anchors::Right);
    connect(PushButtonSave, &QPushButton::clicked, this, &WindowSetProjectFolderParent::PushButtonSave_Action);

    Event_Open();
}

QString WindowSetProjectFolderParent::DefaultRoot() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Ostrel Projects"));
}

bool WindowSetProjectFolderParent::FolderCanBeMade(const QString& path) {
    // Example: for "Documents/Ostrel Projects" with only Documents existing, the loop climbs once
    // to Documents, and the answer is whether Documents is a writable folder. A path naming an
    // existing file skips the loop and fails isDir.
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    if (info.isDir()) return true;
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath()) return false;  // reached the top without finding one
        info = QFileInfo(parent);
    }
    return info.isDir() && info.isWritable();
}

void WindowSetProjectFolderParent::Event_Open() {
    // A stored root that is empty or no longer a folder shows the default instead, without storing
    // it; only Event_Close stores a root.
    const QString& root = session_.project.ProjectFolderParent;
    const bool usable = !root.isEmpty() && QFileInfo(root).isDir();
    LabelPathCurrent->setText(ShownPath(usable ? root : DefaultRoot()));
}

void WindowSetProjectFolderParent::PushButton1_Action() {
    const QString folder =
        PlainFileDialog::chooseFolder(this, QStringLiteral("Select Ostrel Projects folder"),
                                      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // An empty answer leaves the root and the label as they were.
    if (folder.isEmpty()) return;
    // cleanPath drops a trailing separator, so fileName gives the folder's own name: "x/Ostrel
    // Projects/" becomes "x/Ostrel Projects", whose fileName is "Ostrel Projects".
    const QString chosen = QDir::cleanPath(folder);
    if (QFileInfo(chosen).fileName().compare(QStringLiteral("Ostrel Projects"), Qt::CaseInsensitive) == 0) {
        // Only the session's state changes here; nothing is written until the window closes.
        session_.project.ProjectFolderParent = chosen;
        LabelPathCurrent->setText(ShownPath(chosen));
    } else {
        PlainMessageBox::tell(this, QMessageBox::NoIcon, QStringLiteral("Ostrel"),
                              QStringLiteral("Ostrel Projects folder was not selected.  Please retry."));
    }
}

void WindowSetProjectFolderParent::PushButtonSave_Action() { close(); }

void WindowSetProjectFolderParent::showEvent(QShowEvent* event) {
    // Reset on each showing, so the next close settles the root and writes the preferences again.
    closed_ = false;
    QDialog::showEvent(event);
}

void WindowSetProjectFolderParent::done(int result) {
    // Event_Close runs at most once per showing, even if done is reached again before the window
    // is shown anew.
    if (!closed_) {
        closed_ = true;
        Event_Close();
    }
    QDialog::done(result);
}

void WindowSetProjectFolderParent::Event_Close() {
    ProjectState& project = session_.project;
    QString root = project.ProjectFolderParent;
    // An empty root or one that is not an existing folder becomes the default. The default is
    // stored even when it cannot be made, and mkpath runs only when it is absent and
    // FolderCanBeMade allows it.
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        root = DefaultRoot();
        project.ProjectFolderParent = root;
        if (!QFileInfo::exists(root) && FolderCanBeMade(root)) QDir().mkpath(root);
    }
    // Held by reference, so the log line and the message below name project.PreferencesFile as it
    // stands after the write.
    const QString& PreferencesFile = project.PreferencesFile;
    const FileWrite::Outcome written =
        ModuleFileProcess::WritePreferencesFile(project, QDir::toNativeSeparators(root));
    if (written) {
        FileActivity::add(session_.host(), PreferencesFile, QStringLiteral("Preferences Saved"));
    } else {
        PlainMessageBox::tell(this, QMessageBox::NoIcon, QStringLiteral("Ostrel"),
                              QStringLiteral("The preferences file could not be written: ") +
                                  ShownPath(PreferencesFile) + QStringLiteral(" (") + ShownWords(written.reason, {PreferencesFile}) +
                                  QLatin1Char(')'));
    }
}
