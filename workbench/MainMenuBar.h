#pragma once
// The program's one menu bar: File, Edit, Views, Project and Help. Every item carries a name
// (its objectName) by which the main window binds its commands; the bar has no behaviour beyond
// building its items.

#include <QMenuBar>
#include <QPointer>

class QAction;
class QMenu;

class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    // The one menu bar, made and built on the first call. The main window that installs it owns
    // it; once that window is gone the next call builds a fresh one.
    static MainMenuBar* instance();

    explicit MainMenuBar(QWidget* parent = nullptr);

    // The items the program's own code binds or enables, made with the bar.
    struct Items {
        QMenu* FileMenu = nullptr;
        QMenu* ProjectMenu = nullptr;
        QAction* OpenDB = nullptr;
        QAction* SaveDB = nullptr;
        QAction* FileLoadData = nullptr;
        QAction* LoadQuery = nullptr;
        QAction* SaveQuery = nullptr;
        QAction* FileQuit = nullptr;
        QAction* EditUndo = nullptr;
        QAction* EditCut = nullptr;
        QAction* EditCopy = nullptr;
        QAction* EditPaste = nullptr;
        QAction* EditClear = nullptr;
        QAction* EditReplace = nullptr;
        QAction* EditSelectAll = nullptr;
        QAction* EditPreferences = nullptr;
        QAction* ProjectFolderCreateItem = nullptr;
        QAction* ProjectFolderExploreItem = nullptr;
        QAction* ProjectFolderSelectItem = nullptr;
        QAction* CloseProjectItem = nullptr;
        QAction* AboutItem = nullptr;
    };
    const Items& items() const { return items_; }

    // The item or menu of that name, or nullptr.
    QAction* item(const QString& name) const;
    QMenu* menu(const QString& name) const;

    // The property holding an item's index within an indexed set of items of one name.
    static constexpr const char* kIndexProperty = "menuItemIndex";

private:
    void FileMenu();
    void EditMenu();
    void ViewsMenu();
    void ProjectMenu();
    void HelpMenu();

    QMenu* addTitle(const char* name, const QString& caption);
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QString& shortcut = {});
    QAction* addSeparator(QMenu* menu, const char* name);

    Items items_;
};
