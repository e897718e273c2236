#include "workbench/Window1.h"

#include "dialogs/WindowAbout.h"
#include "dialogs/WindowReplaceDialog.h"
#include "dialogs/WindowSetProjectFolderParent.h"
#include "engine/LoadQueue.h"
#include "engine/ModuleState.h"
#include "engine/Projects.h"
#include "engine/SqlNames.h"
#include "workbench/Anchors.h"
#include "workbench/App.h"
#include "workbench/DatabaseFiles.h"
#include "workbench/InfoPage.h"
#include "workbench/MainMenuBar.h"
#include "workbench/ModuleQueryProcess.h"
#include "workbench/QueryFiles.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListView.h"
#include "workbench/SqlInfo.h"
#include "workbench/WorkbenchHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The window's content area as laid out in the design, and the tab panel's place in it.
constexpr QSize kDesignSize(1244, 792);
constexpr QRect kTabPanelRect(20, 20, 1204, 741);

// The rectangle (in tab panel coordinates) that a tab panel of the given size gives its pages.
QRect pageRect(QTabWidget* tabs, QSize size) {
    QStyleOptionTabWidgetFrame option;
    option.initFrom(tabs);
    option.rect = QRect(QPoint(0, 0), size);
    option.lineWidth = tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
    option.shape = QTabBar::RoundedNorth;
    option.tabBarSize = tabs->tabBar()->sizeHint();
    return tabs->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, tabs);
}

QFont consolasFont(const QFont& base) {
    QFont f = base;
    f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    return f;
}

// Makes a control and gives it its name, so tests and style rules can find it.
template <typename Control, typename... Args>
Control* makeNamed(const char* name, Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)...);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

template <typename Edit>
void editCommand(Edit* edit, const QString& command) {
    if (command == QLatin1String("EditUndo")) edit->undo();
    else if (command == QLatin1String("EditCut")) edit->cut();
    else if (command == QLatin1String("EditCopy")) edit->copy();
    else if (command == QLatin1String("EditPaste")) edit->paste();
    else if (command == QLatin1String("EditSelectAll")) edit->selectAll();
    else if (command == QLatin1String("EditClear") && !edit->isReadOnly()) edit->textCursor().removeSelectedText();
}

// The busy indicator: a progress bar in busy mode, drawn as a turning wheel. At its small size
// the style's own busy bar is a still-looking block that does not read as work going on.
class BusyWheel : public QProgressBar {
public:
    explicit BusyWheel(QWidget* parent) : QProgressBar(parent) {
        setRange(0, 0);
        setTextVisible(false);
        turn_.setInterval(80);
        QObject::connect(&turn_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent* event) override {
        turn_.start();
        QProgressBar::showEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        turn_.stop();
        QProgressBar::hideEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal pen = 2.5;
        const qreal side = qMin(width(), height()) - 2 * pen;
        const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
        painter.setPen(QPen(palette().color(QPalette::Mid), pen));
        painter.drawEllipse(ring);
        painter.setPen(QPen(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, -angle_ * 16, 100 * 16);
    }

private:
    QTimer turn_;
    int angle_ = 0;
};

}  // namespace

// ---- Construction ----------------------------------------------------------------------------

Window1::Window1(QWidget* parent) : QMainWindow(parent), host_(std::make_unique<WorkbenchHost>(*this)) {
    setObjectName(QStringLiteral("Window1"));
    if (!current_) current_ = this;
    Engine::setHost(host_.get());
    Layout();
    CreateControls();
    AddMenuHandlers();
    OpenControls();
}

Window1::~Window1() {
    // The query runner, a child of the window, stops a running worker as it goes.
    if (&Engine::host() == host_.get()) Engine::setHost(nullptr);
    if (current_ == this) current_ = nullptr;
}

Window1* Window1::instance() {
    if (!current_) {
        auto* window = new Window1();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->Event_Open();
    }
    return current_;
}

Window1* Window1::current() { return current_; }

void Window1::Layout() {
    setMenuBar(MainMenuBar::instance());
    setWindowTitle(QStringLiteral("Ostrel"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint);
    resize(kDesignSize.width(), kDesignSize.height() + menuBar()->sizeHint().height());
}

void Window1::CreateControls() { _CreateControls0(); }

void Window1::_CreateControls0() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Window1Content"));
    setCentralWidget(central);
    central->resize(kDesignSize);
    auto* windowAnchors = new Anchors(central, kDesignSize);

    LabelInfo = makeNamed<QLabel>("LabelInfo", kCredit, central);
    LabelInfo->setAlignment(Qt::AlignCenter);
    windowAnchors->add(LabelInfo, QRect(133, 764, 886, 20), Anchors::Left | Anchors::Right | Anchors::Bottom);

    TabPanelMain = makeNamed<QTabWidget>("TabPanelMain", central);
    const char* const pageNames[] = {"Query Editor", "Query Results", "Item Details", "Info"};
    QWidget* pages[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(QStringLiteral("TabPanelMainPage%1").arg(i));
        TabPanelMain->addTab(pages[i], QString::fromLatin1(pageNames[i]));
    }
    TabPanelMain->setCurrentIndex(0);
    windowAnchors->add(TabPanelMain, kTabPanelRect, Anchors::All);

    // Controls on the pages are given in window coordinates, as in the design; each page places
    // them relative to its own origin and grows with the tab panel.
    const QRect inner = pageRect(TabPanelMain, kTabPanelRect.size());
    const QPoint pageOrigin = kTabPanelRect.topLeft() + inner.topLeft();
    Anchors* pageAnchors[4];
    for (int i = 0; i < 4; ++i) {
        pages[i]->resize(inner.size());
        pageAnchors[i] = new Anchors(pages[i], kTabPanelRect.size(), TabPanelMain);
    }
    auto place = [&](int page, QWidget* w, QRect windowRect, int locks) {
        pageAnchors[page]->add(w, windowRect.translated(-pageOrigin), locks);
    };

    PushButtonColorQuery = makeNamed<QPushButton>("PushButtonColorQuery", QStringLiteral("Style"), pages[0]);
    PushButtonColorQuery->setFont(consolasFont(PushButtonColorQuery->font()));
    place(0, PushButtonColorQuery, QRect(987, 50, 80, 22), Anchors::Top | Anchors::Right);

    // The editor sets itself up (wrapping, vertical scroll bar, Tab moves the focus, font size).
    TextAreaQuery = makeNamed<QueryTextArea>("TextAreaQuery", pages[0]);
    place(0, TextAreaQuery, QRect(30, 76, 1181, 655), Anchors::All);

    // The list sets itself up (header row, row height, font size, one row selectable).
    ListboxQueryResults = makeNamed<ResultListView>("ListboxQueryResults", pages[1]);
    place(1, ListboxQueryResults, QRect(30, 76, 1184, 624), Anchors::All);

    PushButtonExportQueryResults = makeNamed<QPushButton>("PushButtonExportQueryResults", QStringLiteral("Export"), pages[1]);
    PushButtonExportQueryResults->setToolTip(QStringLiteral("Export results."));
    place(1, PushButtonExportQueryResults, QRect(1134, 50, 80, 22), Anchors::Top | Anchors::Right);

    LabelRecordCount = makeNamed<QLabel>("LabelRecordCount", pages[1]);
    LabelRecordCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(1, LabelRecordCount, QRect(1074, 732, 141, 20), Anchors::Right | Anchors::Bottom);

    LabelSpotlight = makeNamed<QLabel>("LabelSpotlight", pages[1]);
    LabelSpotlight->setWordWrap(true);
    LabelSpotlight->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(1, LabelSpotlight, QRect(31, 707, 1020, 44), Anchors::Left | Anchors::Bottom);

    TextAreaInspector = makeNamed<QPlainTextEdit>("TextAreaInspector", pages[2]);
    TextAreaInspector->setLineWrapMode(QPlainTextEdit::NoWrap);
    place(2, TextAreaInspector, QRect(40, 58, 1164, 683), Anchors::All);

    LabelQuerySaveStatus = makeNamed<QLabel>("LabelQuerySaveStatus", pages[0]);
    place(0, LabelQuerySaveStatus, QRect(30, 51, 100, 20), Anchors::Left | Anchors::Top);

    ListboxFileUse = makeNamed<QTreeWidget>("ListboxFileUse", pages[3]);
    place(3, ListboxFileUse, QRect(30, 76, 1181, 130), Anchors::Left | Anchors::Top | Anchors::Right);

    LabelFileUse = makeNamed<QLabel>("LabelFileUse", QStringLiteral("File Activity"), pages[3]);
    place(3, LabelFileUse, QRect(30, 51, 100, 20), Anchors::Left | Anchors::Top);

    ListboxSQLinfo = makeNamed<QTreeWidget>("ListboxSQLinfo", pages[3]);
    place(3, ListboxSQLinfo, QRect(31, 240, 1181, 160), Anchors::Left | Anchors::Top | Anchors::Right);

    LabelFileUse1 = makeNamed<QLabel>("LabelFileUse1", QStringLiteral("SQL Table Info"), pages[3]);
    place(3, LabelFileUse1, QRect(30, 214, 100, 20), Anchors::Left | Anchors::Top);

    PushButtonRefreshInfo = makeNamed<QPushButton>("PushButtonRefreshInfo", QStringLiteral("Refresh"), pages[3]);
    place(3, PushButtonRefreshInfo, QRect(1131, 213, 80, 22), Anchors::Top | Anchors::Right);

    ListboxPerf = makeNamed<QTreeWidget>("ListboxPerf", pages[3]);
    place(3, ListboxPerf, QRect(31, 432, 1181, 129), Anchors::Left | Anchors::Top | Anchors::Right);

    LabelFileUse2 = makeNamed<QLabel>("LabelFileUse2", QStringLiteral("Query Performance"), pages[3]);
    place(3, LabelFileUse2, QRect(30, 407, 123, 20), Anchors::Left | Anchors::Top);

    LabelFileUse3 = makeNamed<QLabel>("LabelFileUse3", QStringLiteral("SQL Log"), pages[3]);
    place(3, LabelFileUse3, QRect(31, 573, 123, 20), Anchors::Left | Anchors::Top);

    TextAreaSqlLog = makeNamed<QPlainTextEdit>("TextAreaSqlLog", pages[3]);
    TextAreaSqlLog->setReadOnly(true);
    TextAreaSqlLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    place(3, TextAreaSqlLog, QRect(30, 605, 1181, 137), Anchors::All);

    PushButtonRunQueryNew = makeNamed<QPushButton>("PushButtonRunQueryNew", QStringLiteral("Run Query"), pages[0]);
    place(0, PushButtonRunQueryNew, QRect(1103, 50, 108, 22), Anchors::Top | Anchors::Right);

    ProgressWheelQueryThread = makeNamed<BusyWheel>("ProgressWheelQueryThread", pages[0]);
    place(0, ProgressWheelQueryThread, QRect(1079, 53, 23, 19), Anchors::Top | Anchors::Right);
    ProgressWheelQueryThread->hide();

    // Lies 7 pixels beyond the right edge at every width: never seen, but the keyboard reaches it.
    PushButtonRunQuery = makeNamed<QPushButton>("PushButtonRunQuery", QStringLiteral("Run Query"), central);
    PushButtonRunQuery->setToolTip(QStringLiteral("Exectute the query."));
    PushButtonRunQuery->setFocusPolicy(Qt::StrongFocus);
    windowAnchors->add(PushButtonRunQuery, QRect(1251, 53, 125, 22), Anchors::Top | Anchors::Right);

    HTMLViewer1 = makeNamed<QTextBrowser>("HTMLViewer1", central);
    HTMLViewer1->setOpenLinks(false);
    windowAnchors->add(HTMLViewer1, QRect(1299, 462, 300, 200), Anchors::Left | Anchors::Top);
    HTMLViewer1->hide();

    // The query run drives the controls above; it owns the worker thread and the poll timer,
    // which it connects itself.
    queryRunner = new QueryRunner({TextAreaQuery, LabelRecordCount, ListboxQueryResults, ProgressWheelQueryThread,
                                   TabPanelMain, ListboxPerf, TextAreaSqlLog, PushButtonRunQueryNew, PushButtonRunQuery},
                                  this);
    ThreadQueryProcess()->setObjectName(QStringLiteral("ThreadQueryProcess"));
    TimerQueryProcess()->setObjectName(QStringLiteral("TimerQueryProcess"));

    ListboxQueryResults->setCompanions(LabelSpotlight, TextAreaInspector, TabPanelMain);
    TextAreaQuery->setSaveStatusLabel(LabelQuerySaveStatus);
    TextAreaQuery->setDropHandler([this](const QStringList& paths) { DataFilesDropped(paths); });

    connect(PushButtonColorQuery, &QPushButton::clicked, this, &Window1::PushButtonColorQuery_Action);
    connect(PushButtonExportQueryResults, &QPushButton::clicked, this, &Window1::PushButtonExportQueryResults_Action);
    connect(PushButtonRefreshInfo, &QPushButton::clicked, this, &Window1::PushButtonRefreshInfo_Action);
    connect(ListboxPerf, &QTreeWidget::itemDoubleClicked, this, &Window1::ListboxPerf_DoubleClick);
    connect(PushButtonRunQueryNew, &QPushButton::clicked, this, &Window1::PushButtonRunQueryNew_Action);
    connect(PushButtonRunQuery, &QPushButton::clicked, this, &Window1::PushButtonRunQuery_Action);
}

// The controls' own opening: headers and columns of the lists, blank labels.
void Window1::OpenControls() {
    InfoPage::LabelRecordCount_Open(LabelRecordCount);
    InfoPage::LabelRecordCount_Open(LabelSpotlight);
    InfoPage::LabelRecordCount_Open(LabelQuerySaveStatus);
    InfoPage::ListboxFileUse_Open(ListboxFileUse);
    InfoPage::ListboxSQLinfo_Open(ListboxSQLinfo);
    InfoPage::ListboxPerf_Open(ListboxPerf);

    // Starting widths that fit the usual cells; the last column takes the rest.
    const std::pair<QTreeWidget*, QList<int>> widths[] = {
        {ListboxFileUse, {200, 130, 170, 170}}, {ListboxSQLinfo, {200, 200, 80}}, {ListboxPerf, {170, 170, 170}}};
    for (const auto& [list, columnWidths] : widths) {
        int c = 0;
        for (int width : columnWidths) list->setColumnWidth(c++, width);
    }
}

// ---- Menu items --------------------------------------------------------------------------------

QAction* Window1::menuItem(const QString& name) const {
    auto* bar = qobject_cast<MainMenuBar*>(menuBar());
    return bar ? bar->item(name) : nullptr;
}

namespace {
QMenu* menuOf(const QMainWindow* w, const char* name) {
    auto* bar = qobject_cast<MainMenuBar*>(w->menuBar());
    return bar ? bar->menu(QString::fromLatin1(name)) : nullptr;
}
}  // namespace

QMenu* Window1::HelpMenu() const { return menuOf(this, "HelpMenu"); }
QAction* Window1::AboutItem() const { return menuItem(QStringLiteral("AboutItem")); }
QMenu* Window1::ProjectMenu() const { return menuOf(this, "ProjectMenu"); }
QAction* Window1::CloseProjectItem() const { return menuItem(QStringLiteral("CloseProjectItem")); }
QAction* Window1::UntitledSeparator2() const { return menuItem(QStringLiteral("UntitledSeparator2")); }
QAction* Window1::ProjectFolderSelectItem() const { return menuItem(QStringLiteral("ProjectFolderSelectItem")); }
QAction* Window1::ProjectFolderExploreItem() const { return menuItem(QStringLiteral("ProjectFolderExploreItem")); }
QAction* Window1::ProjectFolderCreateItem(int index) const {
    QAction* item = menuItem(QStringLiteral("ProjectFolderCreateItem"));
    return item && item->property(MainMenuBar::kIndexProperty).toInt() == index ? item : nullptr;
}
QMenu* Window1::ViewsMenu() const { return menuOf(this, "ViewsMenu"); }
QMenu* Window1::EditMenu() const { return menuOf(this, "EditMenu"); }
QAction* Window1::EditPreferences() const { return menuItem(QStringLiteral("EditPreferences")); }
QAction* Window1::EditSelectAll() const { return menuItem(QStringLiteral("EditSelectAll")); }
QAction* Window1::EditSeparator2() const { return menuItem(QStringLiteral("EditSeparator2")); }
QAction* Window1::EditReplace() const { return menuItem(QStringLiteral("EditReplace")); }
QAction* Window1::EditClear() const { return menuItem(QStringLiteral("EditClear")); }
QAction* Window1::EditPaste() const { return menuItem(QStringLiteral("EditPaste")); }
QAction* Window1::EditCopy() const { return menuItem(QStringLiteral("EditCopy")); }
QAction* Window1::EditCut() const { return menuItem(QStringLiteral("EditCut")); }
QAction* Window1::EditSeparator1() const { return menuItem(QStringLiteral("EditSeparator1")); }
QAction* Window1::EditUndo() const { return menuItem(QStringLiteral("EditUndo")); }
QMenu* Window1::FileMenu() const { return menuOf(this, "FileMenu"); }
QAction* Window1::FileQuit() const { return menuItem(QStringLiteral("FileQuit")); }
QAction* Window1::UntitledSeparator1() const { return menuItem(QStringLiteral("UntitledSeparator1")); }
QAction* Window1::SaveQuery() const { return menuItem(QStringLiteral("SaveQuery")); }
QAction* Window1::LoadQuery() const { return menuItem(QStringLiteral("LoadQuery")); }
QAction* Window1::UntitledSeparator0() const { return menuItem(QStringLiteral("UntitledSeparator0")); }
QAction* Window1::FileLoadDataIgnoreIni() const { return menuItem(QStringLiteral("FileLoadDataIgnoreIni")); }
QAction* Window1::FileLoadData() const { return menuItem(QStringLiteral("FileLoadData")); }
QAction* Window1::UntitledSeparator() const { return menuItem(QStringLiteral("UntitledSeparator")); }
QAction* Window1::SaveDB() const { return menuItem(QStringLiteral("SaveDB")); }
QAction* Window1::OpenDB() const { return menuItem(QStringLiteral("OpenDB")); }

void Window1::AddMenuHandlers() {
    auto bind = [this](QAction* item, bool (Window1::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    bind(AboutItem(), &Window1::_AboutItem_Action);
    bind(CloseProjectItem(), &Window1::_CloseProjectItem_Action);
    bind(EditPreferences(), &Window1::_EditPreferences_Action);
    bind(EditReplace(), &Window1::_EditReplace_Action);
    bind(FileLoadData(), &Window1::_FileLoadData_Action);
    bind(LoadQuery(), &Window1::_LoadQuery_Action);
    bind(OpenDB(), &Window1::_OpenDB_Action);
    QAction* create = ProjectFolderCreateItem(1);
    connect(create, &QAction::triggered, this, [this, create] {
        _ProjectFolderCreateItem_Action(create->property(MainMenuBar::kIndexProperty).toInt());
    });
    bind(ProjectFolderExploreItem(), &Window1::_ProjectFolderExploreItem_Action);
    bind(ProjectFolderSelectItem(), &Window1::_ProjectFolderSelectItem_Action);
    bind(SaveDB(), &Window1::_SaveDB_Action);
    bind(SaveQuery(), &Window1::_SaveQuery_Action);

    // The standard edit commands act on the focused text control; Exit closes the main window,
    // whose closing closes every other window and so ends the program.
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
        const QString command = QString::fromLatin1(name);
        connect(menuItem(command), &QAction::triggered, this, [this, command] { StandardEdit(command); });
    }
    connect(FileQuit(), &QAction::triggered, this, &QWidget::close);

    // A load has no signal of its own: the items are brought up to date as their menus open, and
    // at once when a query run starts or ends.
    connect(FileMenu(), &QMenu::aboutToShow, this, &Window1::UpdateBusyItems);
    connect(ProjectMenu(), &QMenu::aboutToShow, this, &Window1::UpdateBusyItems);
    connect(queryRunner, &QueryRunner::runningChanged, this, &Window1::UpdateBusyItems);
}

void Window1::UpdateBusyItems() {
    const bool busy = isBusy();
    OpenDB()->setEnabled(!busy);
    SaveDB()->setEnabled(!busy);
    CloseProjectItem()->setEnabled(!busy);
}

void Window1::StandardEdit(const QString& command) {
    QWidget* focus = QApplication::focusWidget();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        editCommand(plain, command);
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        editCommand(rich, command);
    } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        if (command == QLatin1String("EditUndo")) line->undo();
        else if (command == QLatin1String("EditCut")) line->cut();
        else if (command == QLatin1String("EditCopy")) line->copy();
        else if (command == QLatin1String("EditPaste")) line->paste();
        else if (command == QLatin1String("EditSelectAll")) line->selectAll();
        else if (command == QLatin1String("EditClear") && line->hasSelectedText() && !line->isReadOnly()) line->del();
    }
}

// ---- Busy state --------------------------------------------------------------------------------

bool Window1::isBusy() const { return ModuleFileProcess::FileDropInProgress || queryRunner->isRunning(); }

// ---- Opening -----------------------------------------------------------------------------------

void Window1::GetBuildNotes() {
    if (App::ReleaseNotesAddress.isEmpty()) return;
    try {
        HTMLViewer1->setSource(QUrl(App::ReleaseNotesAddress));
    } catch (...) {
        // The notes are never shown or read: a failed request changes nothing.
    }
}

void Window1::Event_Open() {
    using namespace ModuleFileProcess;
    GetBuildNotes();
    ModuleImportFilePresets::AddPresets(presets_);

    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    PreferencesFolder = QDir(appData).filePath(QStringLiteral("Ostrel"));
    if (!QFileInfo(PreferencesFolder).isDir() && WindowSetProjectFolderParent::FolderCanBeMade(PreferencesFolder))
        QDir().mkpath(PreferencesFolder);
    PreferencesFile = QDir(PreferencesFolder).filePath(QStringLiteral("ProjectFolderParent.ini"));

    if (QFileInfo::exists(PreferencesFile)) {
        LoadPreferences();
    } else {
        host_->showProjectsRootDialog();
        ProjectFolderSelected = ProjectFolderParent;
        ProjectOpen = false;
    }

    ModuleCommon::Greeting = QStringLiteral("/* Query Name */ \n/*\nComments\n*/\n\n");
    TextAreaQuery->setPlainText(ModuleCommon::Greeting);
    QTextCursor caret = TextAreaQuery->textCursor();
    caret.movePosition(QTextCursor::End);
    TextAreaQuery->setTextCursor(caret);

    AcceptDataDrops();

    ReadSQLReservedWords();
    ModuleLoadData::CreateDbObject();
}

void Window1::AcceptDataDrops() {
    acceptDataDrops_ = true;
    setAcceptDrops(true);
}

// ---- Closing -----------------------------------------------------------------------------------

void Window1::closeEvent(QCloseEvent* event) {
    queryRunner->stop();
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows.append(w);
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        QWidget* w = windows[i];
        if (w && w != this && w->isVisible()) w->close();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (current_ == this) current_ = nullptr;
    event->accept();
}

// ---- Drops -------------------------------------------------------------------------------------

void Window1::Event_DropObject(QDropEvent* event) {
    if (!acceptDataDrops_ || !TextAreaQuery->TakeDataFileDrop(event)) event->ignore();
}

void Window1::dragEnterEvent(QDragEnterEvent* event) { Event_DropObject(event); }

void Window1::dragMoveEvent(QDragMoveEvent* event) { Event_DropObject(event); }

void Window1::dropEvent(QDropEvent* event) { Event_DropObject(event); }

void Window1::DataFilesDropped(const QStringList& paths) { ModuleFileProcess::DataFilesFromDrop(paths); }

// ---- Menu commands -----------------------------------------------------------------------------

bool Window1::_AboutItem_Action() {
    WindowAbout::instance(this)->exec();
    return true;
}

bool Window1::_CloseProjectItem_Action() {
    if (isBusy()) return false;
    QMessageBox confirm(QMessageBox::NoIcon, QStringLiteral("Ostrel"),
                        QStringLiteral("Your tables will be dropped and any unsaved query will be lost.  "
                                       "Are you ready to close?"),
                        QMessageBox::NoButton, host_->dialogParent());
    QPushButton* closeButton = confirm.addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
    confirm.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    confirm.setDefaultButton(closeButton);
    confirm.setWindowModality(Qt::WindowModal);
    confirm.exec();
    if (confirm.clickedButton() != closeButton) return false;

    const std::shared_ptr<SQLiteDatabase> db = ModuleLoadData::MyDataBase;
    if (!db || !db->connect()) return true;
    // The whole list is read before anything is dropped.
    QStringList tables;
    if (const auto list = db->tableList()) {
        const int column = list->columnIndex(QStringLiteral("tableName"));
        for (qint64 row = 0; column >= 0 && row < list->recordCount(); ++row) tables << list->value(row, column);
    }
    for (const QString& table : tables) {
        db->execute(QStringLiteral("BEGIN TRANSACTION"));
        db->execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::quoteName(table));
        if (db->error()) host_->messageBox(db->errorMessage());
        db->commit();
    }
    return true;
}

bool Window1::_EditPreferences_Action() {
    using namespace ModuleFileProcess;
    const QString rootBefore = ProjectFolderParent;
    host_->showProjectsRootDialog();
    // A new projects root leaves no project open.
    if (ProjectFolderParent != rootBefore) {
        ProjectFolderSelected = ProjectFolderParent;
        ProjectOpen = false;
        LabelInfo->setText(kCredit);
    }
    return true;
}

bool Window1::_EditReplace_Action() {
    WindowReplaceDialog::ShowFromEditMenu(TextAreaQuery, this);
    return true;
}

bool Window1::_FileLoadData_Action() {
    if (!QueryFiles::ProjectGuard()) return false;
    if (ModuleFileProcess::FileDropInProgress) return false;  // a load is under way
    ModuleFileProcess::DataFilesFromOpenDialog();
    return true;
}

bool Window1::_LoadQuery_Action() { return QueryFiles::LoadQuery(*TextAreaQuery); }

bool Window1::_OpenDB_Action() {
    if (isBusy()) return false;  // the working database stays while a load or a query uses it
    return DatabaseFiles::OpenDatabase();
}

bool Window1::_ProjectFolderCreateItem_Action(int /*index*/) {
    ModuleFileProcess::CreateNewProject();
    return true;
}

namespace {
bool folderHoldsNothing(const QString& folder) {
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
}  // namespace

bool Window1::_ProjectFolderExploreItem_Action() {
    using namespace ModuleFileProcess;
    if (folderHoldsNothing(ProjectFolderParent)) {
        host_->messageBox(QStringLiteral("No Projects to explore!"));
        return false;
    }
    if (ProjectOpen && !ProjectFolderSelected.isEmpty() && QFileInfo(ProjectFolderSelected).isDir()) {
        host_->openFolder(ProjectFolderSelected);
        return true;
    }
    return false;
}

bool Window1::_ProjectFolderSelectItem_Action() {
    using namespace ModuleFileProcess;
    if (folderHoldsNothing(ProjectFolderParent)) {
        host_->messageBox(QStringLiteral("No Projects to select from!"));
        return false;
    }
    QFileDialog dialog(host_->dialogParent(), QStringLiteral("Select Project Folder"), ProjectFolderParent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString chosen = QDir::cleanPath(dialog.selectedFiles().constFirst());
        SelectProjectFolder(chosen);
        UpdateProjectFolder(chosen);
    }
    return true;
}

bool Window1::_SaveDB_Action() {
    if (isBusy()) return false;
    return DatabaseFiles::SaveDatabase();
}

bool Window1::_SaveQuery_Action() { return QueryFiles::SaveQuery(*TextAreaQuery); }

// ---- Control handlers --------------------------------------------------------------------------

void Window1::PushButtonColorQuery_Action() { TextAreaQuery->StyleTextForReadingBETA(); }

void Window1::PushButtonExportQueryResults_Action() { ListboxQueryResults->PushButtonExportQueryResults_Action(); }

void Window1::PushButtonRefreshInfo_Action() { ModuleCommon::UpdateSQLinfo(ListboxSQLinfo); }

void Window1::ListboxPerf_DoubleClick(QTreeWidgetItem* row) { queryRunner->ListboxPerf_DoubleClick(row); }

// ---- Query run ---------------------------------------------------------------------------------

::ThreadQueryProcess* Window1::ThreadQueryProcess() const { return queryRunner->ThreadQueryProcessWorker(); }

QTimer* Window1::TimerQueryProcess() const { return queryRunner->TimerQueryProcess(); }

void Window1::PushButtonRunQueryNew_Action() { queryRunner->PushButtonRunQueryNew_Action(); }

void Window1::PushButtonRunQuery_Action() { queryRunner->PushButtonRunQuery_Action(); }
