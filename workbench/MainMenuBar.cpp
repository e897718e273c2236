#include "workbench/MainMenuBar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

MainMenuBar* MainMenuBar::instance() {
    if (!shared_) shared_ = new MainMenuBar();
    return shared_;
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
    if (QMenu* m = menu(name)) return m->menuAction();
    return findChild<QAction*>(name);
}

QMenu* MainMenuBar::menu(const QString& name) const { return findChild<QMenu*>(name, Qt::FindDirectChildrenOnly); }

QMenu* MainMenuBar::addTitle(const char* name, const QString& caption) {
    auto* m = new QMenu(caption, this);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    addMenu(m);
    return m;
}

QAction* MainMenuBar::addItem(QMenu* menu, const char* name, const QString& caption, const QString& shortcut) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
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
    QMenu* m = addTitle("FileMenu", QStringLiteral("&File"));
    addItem(m, "OpenDB", QStringLiteral("Load Database"));
    addItem(m, "SaveDB", QStringLiteral("Save Database"));
    addSeparator(m, "UntitledSeparator");
    addItem(m, "FileLoadData", QStringLiteral("Load Data"));
    // Kept in the bar but never offered: hidden and disabled, with no command behind it.
    QAction* ignoreIni = addItem(m, "FileLoadDataIgnoreIni", QStringLiteral("Force Import Window"));
    ignoreIni->setVisible(false);
    ignoreIni->setEnabled(false);
    addSeparator(m, "UntitledSeparator0");
    addItem(m, "LoadQuery", QStringLiteral("Load Query"));
    addItem(m, "SaveQuery", QStringLiteral("Save Query"));
    addSeparator(m, "UntitledSeparator1");
    QAction* quit = addItem(m, "FileQuit", QStringLiteral("E&xit"));
    quit->setMenuRole(QAction::QuitRole);
}

void MainMenuBar::EditMenu() {
    QMenu* m = addTitle("EditMenu", QStringLiteral("&Edit"));
    addItem(m, "EditUndo", QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"));
    addSeparator(m, "EditSeparator1");
    addItem(m, "EditCut", QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X"));
    addItem(m, "EditCopy", QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"));
    addItem(m, "EditPaste", QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"));
    addItem(m, "EditClear", QStringLiteral("&Delete"));
    addItem(m, "EditReplace", QStringLiteral("Replace"), QStringLiteral("Ctrl+H"));
    addSeparator(m, "EditSeparator2");
    addItem(m, "EditSelectAll", QStringLiteral("Select &All"), QStringLiteral("Ctrl+A"));
    addItem(m, "EditPreferences", QStringLiteral("Preferences"));
}

void MainMenuBar::ViewsMenu() { addTitle("ViewsMenu", QStringLiteral("Views")); }

void MainMenuBar::ProjectMenu() {
    QMenu* m = addTitle("ProjectMenu", QStringLiteral("Project"));
    QAction* create = addItem(m, "ProjectFolderCreateItem", QStringLiteral("Create Project Folder"));
    create->setProperty(kIndexProperty, 1);
    addItem(m, "ProjectFolderExploreItem", QStringLiteral("Explore Project Folder"));
    addItem(m, "ProjectFolderSelectItem", QStringLiteral("Select Project Folder"));
    addSeparator(m, "UntitledSeparator2");
    addItem(m, "CloseProjectItem", QStringLiteral("Close Project"));
}

void MainMenuBar::HelpMenu() {
    QMenu* m = addTitle("HelpMenu", QStringLiteral("Help"));
    addItem(m, "AboutItem", QStringLiteral("About"));
}
