/*
 * Builds the menu bar. Each title and item is given an objectName, by which item() and menu() find
 * it later, and the pointers the program binds are kept in items_. The constructor's order of
 * calls is the order of the titles from left to right.
 */
#include "workbench/MainMenuBar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

MainMenuBar* MainMenuBar::instance() {
    // The QPointer turns null when the window owning the bar deletes it, so the next call makes a
    // new bar.
    static QPointer<MainMenuBar> shared;
    if (!shared) shared = new MainMenuBar();
    return shared;
}

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent) {
    setObjectName(QStringLiteral("MainMenuBar"));
    FileMenu();
    EditMenu();
    ViewsMenu();
    ProjectMenu();
    HelpMenu();
}

QAction* MainMenuBar::item(const QString& name) const {
    // A title and its menu action carry the same name. A menu is searched first, so its name gives
    // the menu's action, and any other name is looked up among all actions below the bar.
    if (QMenu* m = menu(name)) return m->menuAction();
    return findChild<QAction*>(name);
}

// Only direct children: the menus are parented to the bar by addTitle.
QMenu* MainMenuBar::menu(const QString& name) const { return findChild<QMenu*>(name, Qt::FindDirectChildrenOnly); }

QMenu* MainMenuBar::addTitle(const char* name, const QString& caption) {
    auto* m = new QMenu(caption, this);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    addMenu(m);
    return m;
}

QAction* MainMenuBar::addItem(QMenu* menu, const char* name, const QString& caption, const QString& shortcut) {
    // Actions are parented to the bar, not to their menu, which keeps them in reach of item()'s
    // search of the bar's children.
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    // PortableText reads "Ctrl+Z" the same on every platform; an empty shortcut leaves the action
    // without one.
    if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
    menu->addAction(a);
    return a;
}

QAction* MainMenuBar::addSeparator(QMenu* menu, const char* name) {
    // No caption: a separator with text is drawn as a labelled section, showing the text.
    auto* a = new QAction(this);
    a->setObjectName(QString::fromLatin1(name));
    a->setSeparator(true);
    menu->addAction(a);
    return a;
}

void MainMenuBar::FileMenu() {
    QMenu* m = items_.FileMenu = addTitle("FileMenu", QStringLiteral("&File"));
    items_.OpenDB = addItem(m, "OpenDB", QStringLiteral("Load Database"));
    items_.SaveDB = addItem(m, "SaveDB", QStringLiteral("Save Database"));
    addSeparator(m, "UntitledSeparator");
    items_.FileLoadData = addItem(m, "FileLoadData", QStringLiteral("Load Data"));
    // Kept in the bar but never offered: hidden and disabled, with no command behind it.
    QAction* ignoreIni = addItem(m, "FileLoadDataIgnoreIni", QStringLiteral("Force Import Window"));
    ignoreIni->setVisible(false);
    ignoreIni->setEnabled(false);
    addSeparator(m, "UntitledSeparator0");
    items_.LoadQuery = addItem(m, "LoadQuery", QStringLiteral("Load Query"));
    items_.SaveQuery = addItem(m, "SaveQuery", QStringLiteral("Save Query"));
    addSeparator(m, "UntitledSeparator1");
    items_.FileQuit = addItem(m, "FileQuit", QStringLiteral("E&xit"));
    // QuitRole lets Qt move Exit to the application menu on macOS.
    items_.FileQuit->setMenuRole(QAction::QuitRole);
}

void MainMenuBar::EditMenu() {
    QMenu* m = addTitle("EditMenu", QStringLiteral("&Edit"));
    items_.EditUndo = addItem(m, "EditUndo", QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"));
    addSeparator(m, "EditSeparator1");
    items_.EditCut = addItem(m, "EditCut", QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X"));
    items_.EditCopy = addItem(m, "EditCopy", QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"));
    items_.EditPaste = addItem(m, "EditPaste", QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"));
    items_.EditClear = addItem(m, "EditClear", QStringLiteral("&Delete"));
    items_.EditReplace = addItem(m, "EditReplace", QStringLiteral("Replace"), QStringLiteral("Ctrl+H"));
    addSeparator(m, "EditSeparator2");
    items_.EditSelectAll = addItem(m, "EditSelectAll", QStringLiteral("Select &All"), QStringLiteral("Ctrl+A"));
    items_.EditPreferences = addItem(m, "EditPreferences", QStringLiteral("Preferences"));
}

// The Views title is made empty and is not kept in items_, so it is reached only by name.
void MainMenuBar::ViewsMenu() { addTitle("ViewsMenu", QStringLiteral("Views")); }

void MainMenuBar::ProjectMenu() {
    QMenu* m = items_.ProjectMenu = addTitle("ProjectMenu", QStringLiteral("Project"));
    items_.ProjectFolderCreateItem = addItem(m, "ProjectFolderCreateItem", QStringLiteral("Create Project Folder"));
    // The create item is index 1 of its indexed set.
    items_.ProjectFolderCreateItem->setProperty(kIndexProperty, 1);
    items_.ProjectFolderExploreItem = addItem(m, "ProjectFolderExploreItem", QStringLiteral("Explore Project Folder"));
    items_.ProjectFolderSelectItem = addItem(m, "ProjectFolderSelectItem", QStringLiteral("Select Project Folder"));
    addSeparator(m, "UntitledSeparator2");
    items_.CloseProjectItem = addItem(m, "CloseProjectItem", QStringLiteral("Close Project"));
}

void MainMenuBar::HelpMenu() {
    QMenu* m = addTitle("HelpMenu", QStringLiteral("Help"));
    items_.AboutItem = addItem(m, "AboutItem", QStringLiteral("About"));
}
