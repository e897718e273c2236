#pragma once
// "Projects Folder Selection": shows the projects root, lets the user pick another folder named
// "Ostrel Projects" (Custom), and on every close settles the root (the default one in Documents
// when none is usable) and rewrites the preferences file.

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class Session;

class WindowSetProjectFolderParent : public QDialog {
    Q_OBJECT
public:
    // The one shared window, made when none is open; it goes away when it closes. The session's
    // project state holds the root it shows and settles, and its preferences file.
    static WindowSetProjectFolderParent* instance(Session& session, QWidget* parent = nullptr);

    explicit WindowSetProjectFolderParent(Session& session, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QLabel* LabelPathCurrent = nullptr;
    QLabel* LabelPathCurrentLabel = nullptr;
    QPushButton* PushButtonSave = nullptr;

    // Custom: a folder dialog in Documents; only a folder named "Ostrel Projects" (letter case
    // ignored) becomes the projects root.
    void PushButton1_Action();
    // Close.
    void PushButtonSave_Action();

    // The child "Ostrel Projects" of the user's Documents folder.
    static QString DefaultRoot();
    // Whether the folder exists or could be made: its nearest existing ancestor is writeable.
    static bool FolderCanBeMade(const QString& path);

    // Every way of closing the window (Close, the close box, Escape) ends here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Event_Open();
    void Event_Close();
    Session& session_;
    bool closed_ = false;
};
