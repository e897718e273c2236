#include "workbench/Window1.h"

#include "dialogs/WindowAbout.h"
#include "dialogs/WindowReplaceDialog.h"
#include "dialogs/WindowSetProjectFolderParent.h"
#include "engine/LoadQueue.h"
#include "engine/Projects.h"
#include "engine/QueryProcess.h"
#include "engine/Session.h"
#include "engine/SqlInfo.h"
#include "engine/SqlNames.h"
#include "engine/TableStatements.h"
#include "ui/Anchors.h"
#include "ui/AppInfo.h"
#include "workbench/App.h"
#include "engine/DatabaseFiles.h"
#include "workbench/InfoPage.h"
#include "workbench/MainMenuBar.h"
#include "workbench/QueryFiles.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultExport.h"
#include "workbench/ResultListView.h"
#include "workbench/WorkbenchHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
#include <optional>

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
void editCommand(Edit* edit, Window1::EditCommand command) {
    using C = Window1::EditCommand;
    switch (command) {
        case C::Undo: edit->undo(); break;
        case C::Cut: edit->cut(); break;
        case C::Copy: edit->copy(); break;
        case C::Paste: edit->paste(); break;
        case C::SelectAll: edit->selectAll(); break;
        case C::Clear:
            if (!edit->isReadOnly()) edit->textCursor().removeSelectedText();
            break;
    }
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

// A command started from the window's menus or buttons. Many let the window turn while they work
// or wait (Save Database waits for another program's lock and copies beside the window; Load
// Database and Refresh read beside it; a dialog runs its own event loop): the session is marked
// busy for the whole command, so a file dropped meanwhile waits in the queue, a query's outcome
// waits, and the database commands are refused; the window's close waits too. The command's end
// takes up what waited.
class Window1::CommandScope {
public:
    explicit CommandScope(Window1& window) : window_(window) {
        busy_.emplace(*window.session_);
        window_.UpdateBusyItems();
    }
    ~CommandScope() {
        busy_.reset();
        window_.CommandEnded();
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    Window1& window_;
    std::optional<CommandWhileAlive> busy_;
};

namespace {
// The main window of the run (the one instance() made or the first one a test made).
QPointer<Window1>& currentWindow() {
    static QPointer<Window1> current;
    return current;
}
}  // namespace

Window1::Window1(QWidget* parent)
    : QMainWindow(parent),
      host_(std::make_unique<WorkbenchHost>(*this)),
      session_(std::make_unique<Session>(host_.get())) {
    setObjectName(QStringLiteral("Window1"));
    if (!currentWindow()) currentWindow() = this;
    Layout();
    CreateControls();
    AddMenuHandlers();
    OpenControls();
}

Window1::~Window1() {
    // The query runner, a child of the window, stops a running worker as it goes.
    if (currentWindow() == this) currentWindow() = nullptr;
}

Window1* Window1::instance() {
    if (!currentWindow()) {
        auto* window = new Window1();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->Event_Open();
    }
    return currentWindow();
}

Window1* Window1::current() { return currentWindow(); }

void Window1::Layout() {
    setMenuBar(MainMenuBar::instance());
    setWindowTitle(QStringLiteral("Ostrel"));
    // The query editor stays some 340 px wide: a line of runs just short of those it wraps anywhere
    // costs it the more time to lay out the narrower it is (0.6 s a million characters at 300 px,
    // 2 s at 100 px).
    setMinimumSize(400, 64);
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

    LabelInfo_ = makeNamed<QLabel>("LabelInfo", kCredit, central);
    LabelInfo_->setAlignment(Qt::AlignCenter);
    LabelInfo_->setTextFormat(Qt::PlainText);  // it shows the open project's folder
    windowAnchors->add(LabelInfo_, QRect(133, 764, 886, 20), Anchors::Left | Anchors::Right | Anchors::Bottom);

    TabPanelMain_ = makeNamed<QTabWidget>("TabPanelMain", central);
    const char* const pageNames[] = {"Query Editor", "Query Results", "Item Details", "Info"};
    QWidget* pages[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(QStringLiteral("TabPanelMainPage%1").arg(i));
        TabPanelMain_->addTab(pages[i], QString::fromLatin1(pageNames[i]));
    }
    TabPanelMain_->setCurrentIndex(0);
    windowAnchors->add(TabPanelMain_, kTabPanelRect, Anchors::All);

    // Controls on the pages are given in window coordinates, as in the design; each page places
    // them relative to its own origin and grows with the tab panel.
    const QRect inner = pageRect(TabPanelMain_, kTabPanelRect.size());
    const QPoint pageOrigin = kTabPanelRect.topLeft() + inner.topLeft();
    Anchors* pageAnchors[4];
    for (int i = 0; i < 4; ++i) {
        pages[i]->resize(inner.size());
        pageAnchors[i] = new Anchors(pages[i], kTabPanelRect.size(), TabPanelMain_);
    }
    auto place = [&](int page, QWidget* w, QRect windowRect, int locks) {
        pageAnchors[page]->add(w, windowRect.translated(-pageOrigin), locks);
    };

    PushButtonColorQuery_ = makeNamed<QPushButton>("PushButtonColorQuery", QStringLiteral("Style"), pages[0]);
    PushButtonColorQuery_->setFont(consolasFont(PushButtonColorQuery_->font()));
    place(0, PushButtonColorQuery_, QRect(987, 50, 80, 22), Anchors::Top | Anchors::Right);

    // The editor sets itself up (wrapping, vertical scroll bar, Tab moves the focus, font size).
    TextAreaQuery_ = makeNamed<QueryTextArea>("TextAreaQuery", pages[0]);
    place(0, TextAreaQuery_, QRect(30, 76, 1181, 655), Anchors::All);

    // The list sets itself up (header row, row height, font size, one row selectable).
    ListboxQueryResults_ = makeNamed<ResultListView>("ListboxQueryResults", pages[1]);
    place(1, ListboxQueryResults_, QRect(30, 76, 1184, 624), Anchors::All);

    PushButtonExportQueryResults_ = makeNamed<QPushButton>("PushButtonExportQueryResults", QStringLiteral("Export"), pages[1]);
    PushButtonExportQueryResults_->setToolTip(QStringLiteral("Export results."));
    place(1, PushButtonExportQueryResults_, QRect(1134, 50, 80, 22), Anchors::Top | Anchors::Right);

    LabelRecordCount_ = makeNamed<QLabel>("LabelRecordCount", pages[1]);
    LabelRecordCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(1, LabelRecordCount_, QRect(1074, 732, 141, 20), Anchors::Right | Anchors::Bottom);

    LabelSpotlight_ = makeNamed<QLabel>("LabelSpotlight", pages[1]);
    LabelSpotlight_->setWordWrap(true);
    LabelSpotlight_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(1, LabelSpotlight_, QRect(31, 707, 1020, 44), Anchors::Left | Anchors::Bottom);

    TextAreaInspector_ = makeNamed<QPlainTextEdit>("TextAreaInspector", pages[2]);
    TextAreaInspector_->setLineWrapMode(QPlainTextEdit::NoWrap);
    place(2, TextAreaInspector_, QRect(40, 58, 1164, 683), Anchors::All);

    LabelQuerySaveStatus_ = makeNamed<QLabel>("LabelQuerySaveStatus", pages[0]);
    place(0, LabelQuerySaveStatus_, QRect(30, 51, 100, 20), Anchors::Left | Anchors::Top);

    ListboxFileUse_ = makeNamed<QTreeWidget>("ListboxFileUse", pages[3]);
    place(3, ListboxFileUse_, QRect(30, 76, 1181, 130), Anchors::Left | Anchors::Top | Anchors::Right);

    LabelFileUse_ = makeNamed<QLabel>("LabelFileUse", QStringLiteral("File Activity"), pages[3]);
    place(3, LabelFileUse_, QRect(30, 51, 100, 20), Anchors::Left | Anchors::Top);

    ListboxSQLinfo_ = makeNamed<QTreeWidget>("ListboxSQLinfo", pages[3]);
    place(3, ListboxSQLinfo_, QRect(31, 240, 1181, 160), Anchors::Left | Anchors::Top | Anchors::Right);

    LabelFileUse1_ = makeNamed<QLabel>("LabelFileUse1", QStringLiteral("SQL Table Info"), pages[3]);
    place(3, LabelFileUse1_, QRect(30, 214, 100, 20), Anchors::Left | Anchors::Top);

    PushButtonRefreshInfo_ = makeNamed<QPushButton>("PushButtonRefreshInfo", QStringLiteral("Refresh"), pages[3]);
    place(3, PushButtonRefreshInfo_, QRect(1131, 213, 80, 22), Anchors::Top | Anchors::Right);

    ListboxPerf_ = makeNamed<QTreeWidget>("ListboxPerf", pages[3]);
    place(3, ListboxPerf_, QRect(31, 432, 1181, 129), Anchors::Left | Anchors::Top | Anchors::Right);

    LabelFileUse2_ = makeNamed<QLabel>("LabelFileUse2", QStringLiteral("Query Performance"), pages[3]);
    place(3, LabelFileUse2_, QRect(30, 407, 123, 20), Anchors::Left | Anchors::Top);

    LabelFileUse3_ = makeNamed<QLabel>("LabelFileUse3", QStringLiteral("SQL Log"), pages[3]);
    place(3, LabelFileUse3_, QRect(31, 573, 123, 20), Anchors::Left | Anchors::Top);

    TextAreaSqlLog_ = makeNamed<QPlainTextEdit>("TextAreaSqlLog", pages[3]);
    TextAreaSqlLog_->setReadOnly(true);
    TextAreaSqlLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    place(3, TextAreaSqlLog_, QRect(30, 605, 1181, 137), Anchors::All);

    PushButtonRunQueryNew_ = makeNamed<QPushButton>("PushButtonRunQueryNew", QStringLiteral("Run Query"), pages[0]);
    place(0, PushButtonRunQueryNew_, QRect(1103, 50, 108, 22), Anchors::Top | Anchors::Right);

    ProgressWheelQueryThread_ = makeNamed<BusyWheel>("ProgressWheelQueryThread", pages[0]);
    place(0, ProgressWheelQueryThread_, QRect(1079, 53, 23, 19), Anchors::Top | Anchors::Right);
    ProgressWheelQueryThread_->hide();

    // Lies 7 pixels beyond the right edge at every width: never seen, but the keyboard reaches it.
    PushButtonRunQuery_ = makeNamed<QPushButton>("PushButtonRunQuery", QStringLiteral("Run Query"), central);
    PushButtonRunQuery_->setToolTip(QStringLiteral("Exectute the query."));
    PushButtonRunQuery_->setFocusPolicy(Qt::StrongFocus);
    windowAnchors->add(PushButtonRunQuery_, QRect(1251, 53, 125, 22), Anchors::Top | Anchors::Right);

    HTMLViewer1_ = makeNamed<QTextBrowser>("HTMLViewer1", central);
    HTMLViewer1_->setOpenLinks(false);
    windowAnchors->add(HTMLViewer1_, QRect(1299, 462, 300, 200), Anchors::Left | Anchors::Top);
    HTMLViewer1_->hide();

    // The query run drives the controls above; it owns the worker thread and the poll timer,
    // which it connects itself.
    queryRunner_ = new QueryRunner({TextAreaQuery_, LabelRecordCount_, ListboxQueryResults_, ProgressWheelQueryThread_,
                                   TabPanelMain_, ListboxPerf_, TextAreaSqlLog_, PushButtonRunQueryNew_, PushButtonRunQuery_},
                                  *session_, this);
    ThreadQueryProcess()->setObjectName(QStringLiteral("ThreadQueryProcess"));
    TimerQueryProcess()->setObjectName(QStringLiteral("TimerQueryProcess"));

    ListboxQueryResults_->setCompanions(LabelSpotlight_, TextAreaInspector_, TabPanelMain_);
    // Copy Column of a large result lets the window turn: it runs as one of the window's commands.
    ListboxQueryResults_->setCommandRunner([this](const std::function<void()>& work) {
        if (session_->busy()) return;
        const CommandScope command(*this);
        work();
    });
    TextAreaQuery_->setSaveStatusLabel(LabelQuerySaveStatus_);
    TextAreaQuery_->setSession(session_.get());
    TextAreaQuery_->setDropHandler([this](const QStringList& paths) { DataFilesDropped(paths); });
    // The editor's snippet menu may open MultiSelect or Replace, each a window with its own event
    // loop: it runs as one of the window's commands.
    TextAreaQuery_->setCommandRunner([this](const std::function<void()>& work) {
        if (session_->busy()) return;
        const CommandScope command(*this);
        work();
    });

    connect(PushButtonColorQuery_, &QPushButton::clicked, this, &Window1::PushButtonColorQuery_Action);
    connect(PushButtonExportQueryResults_, &QPushButton::clicked, this, &Window1::PushButtonExportQueryResults_Action);
    connect(PushButtonRefreshInfo_, &QPushButton::clicked, this, &Window1::PushButtonRefreshInfo_Action);
    connect(ListboxPerf_, &QTreeWidget::itemDoubleClicked, this, &Window1::ListboxPerf_DoubleClick);
    connect(PushButtonRunQueryNew_, &QPushButton::clicked, this, &Window1::PushButtonRunQueryNew_Action);
    connect(PushButtonRunQuery_, &QPushButton::clicked, this, &Window1::PushButtonRunQuery_Action);
}

// The controls' own opening: headers and columns of the lists, blank labels.
void Window1::OpenControls() {
    InfoPage::LabelRecordCount_Open(LabelRecordCount_);
    InfoPage::LabelRecordCount_Open(LabelSpotlight_);
    InfoPage::LabelRecordCount_Open(LabelQuerySaveStatus_);
    InfoPage::ListboxFileUse_Open(ListboxFileUse_);
    InfoPage::ListboxSQLinfo_Open(ListboxSQLinfo_);
    InfoPage::ListboxPerf_Open(ListboxPerf_);

    // Starting widths that fit the usual cells; the last column takes the rest.
    const std::pair<QTreeWidget*, QList<int>> widths[] = {
        {ListboxFileUse_, {200, 130, 170, 170}}, {ListboxSQLinfo_, {200, 200, 80}}, {ListboxPerf_, {170, 170, 170}}};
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
    menu_ = MainMenuBar::instance()->items();
    auto bind = [this](QAction* item, bool (Window1::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    bind(menu_.AboutItem, &Window1::_AboutItem_Action);
    bind(menu_.CloseProjectItem, &Window1::_CloseProjectItem_Action);
    bind(menu_.EditPreferences, &Window1::_EditPreferences_Action);
    bind(menu_.EditReplace, &Window1::_EditReplace_Action);
    bind(menu_.FileLoadData, &Window1::_FileLoadData_Action);
    bind(menu_.LoadQuery, &Window1::_LoadQuery_Action);
    bind(menu_.OpenDB, &Window1::_OpenDB_Action);
    QAction* create = menu_.ProjectFolderCreateItem;
    connect(create, &QAction::triggered, this, [this, create] {
        _ProjectFolderCreateItem_Action(create->property(MainMenuBar::kIndexProperty).toInt());
    });
    bind(menu_.ProjectFolderExploreItem, &Window1::_ProjectFolderExploreItem_Action);
    bind(menu_.ProjectFolderSelectItem, &Window1::_ProjectFolderSelectItem_Action);
    bind(menu_.SaveDB, &Window1::_SaveDB_Action);
    bind(menu_.SaveQuery, &Window1::_SaveQuery_Action);

    // The standard edit commands act on the focused text control; Exit closes the main window,
    // whose closing closes every other window and so ends the program.
    const std::pair<QAction*, EditCommand> edits[] = {
        {menu_.EditUndo, EditCommand::Undo},   {menu_.EditCut, EditCommand::Cut},
        {menu_.EditCopy, EditCommand::Copy},   {menu_.EditPaste, EditCommand::Paste},
        {menu_.EditClear, EditCommand::Clear}, {menu_.EditSelectAll, EditCommand::SelectAll}};
    for (const auto& [item, command] : edits)
        connect(item, &QAction::triggered, this, [this, command = command] { StandardEdit(command); });
    connect(menu_.FileQuit, &QAction::triggered, this, &QWidget::close);

    // A load has no signal of its own: the items are brought up to date as their menus open, and
    // at once when a query run starts or ends.
    connect(menu_.FileMenu, &QMenu::aboutToShow, this, &Window1::UpdateBusyItems);
    connect(menu_.ProjectMenu, &QMenu::aboutToShow, this, &Window1::UpdateBusyItems);
    connect(queryRunner_, &QueryRunner::runningChanged, this, &Window1::UpdateBusyItems);
    // Files that waited for a query are loaded once it has ended, after its outcome is shown.
    connect(queryRunner_, &QueryRunner::runningChanged, this, [this](bool running) {
        if (!running && !waitingLoads_.isEmpty()) QTimer::singleShot(0, this, &Window1::LoadWaitingFiles);
    });
}

void Window1::UpdateBusyItems() {
    const bool busy = isBusy();
    menu_.OpenDB->setEnabled(!busy);
    menu_.SaveDB->setEnabled(!busy);
    menu_.CloseProjectItem->setEnabled(!busy);
    // Files chosen while a query runs wait for it; while another command is on its way, nothing
    // is chosen.
    menu_.FileLoadData->setEnabled(!session_->busy());
    // The overview reads the database: not while a query holds it or another command runs.
    PushButtonRefreshInfo_->setEnabled(!busy);
}

void Window1::StandardEdit(EditCommand command) {
    QWidget* focus = QApplication::focusWidget();
    // The query editor's Cut and Delete keep its rule on what it takes, as its keys do.
    auto* query = qobject_cast<QueryTextArea*>(focus);
    if (query && command == EditCommand::Cut) {
        query->cutSelection();
    } else if (query && command == EditCommand::Clear) {
        query->deleteSelection();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        editCommand(plain, command);
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        editCommand(rich, command);
    } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        switch (command) {
            case EditCommand::Undo: line->undo(); break;
            case EditCommand::Cut: line->cut(); break;
            case EditCommand::Copy: line->copy(); break;
            case EditCommand::Paste: line->paste(); break;
            case EditCommand::SelectAll: line->selectAll(); break;
            case EditCommand::Clear:
                if (line->hasSelectedText() && !line->isReadOnly()) line->del();
                break;
        }
    }
}

// ---- Busy state --------------------------------------------------------------------------------

bool Window1::isBusy() const { return session_->busy() || queryRunner_->isRunning(); }

void Window1::CommandEnded() {
    UpdateBusyItems();
    if (session_->busy()) return;  // an outer command is still under way: its end takes them up
    if (!waitingLoads_.isEmpty()) QTimer::singleShot(0, this, &Window1::LoadWaitingFiles);
    // A threaded run that ended meanwhile shows its outcome now, not at the poll timer's next tick.
    if (queryRunner_->isRunning()) QTimer::singleShot(0, queryRunner_, &QueryRunner::TimerQueryProcess_Action);
    CloseIfAskedWhileBusy();
}

// ---- Opening -----------------------------------------------------------------------------------

void Window1::GetBuildNotes() {
    const QString address = AppInfo::ReleaseNotesAddress();
    if (address.isEmpty()) return;
    try {
        HTMLViewer1_->setSource(QUrl(address));
    } catch (...) {
        // The notes are never shown or read: a failed request changes nothing.
    }
}

void Window1::Event_Open() {
    GetBuildNotes();
    ModuleImportFilePresets::AddPresets(presets_);

    ProjectState& project = session_->project;
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    project.PreferencesFolder = QDir(appData).filePath(QStringLiteral("Ostrel"));
    if (!QFileInfo(project.PreferencesFolder).isDir() &&
        WindowSetProjectFolderParent::FolderCanBeMade(project.PreferencesFolder))
        QDir().mkpath(project.PreferencesFolder);
    project.PreferencesFile = QDir(project.PreferencesFolder).filePath(QStringLiteral("ProjectFolderParent.ini"));

    if (QFileInfo::exists(project.PreferencesFile)) {
        ModuleFileProcess::LoadPreferences(*session_);
    } else {
        host_->showProjectsRootDialog();
        ModuleFileProcess::LeaveNoProjectOpen(project);
    }

    session_->Greeting = QStringLiteral("/* Query Name */ \n/*\nComments\n*/\n\n");
    TextAreaQuery_->setPlainText(session_->Greeting);
    QTextCursor caret = TextAreaQuery_->textCursor();
    caret.movePosition(QTextCursor::End);
    TextAreaQuery_->setTextCursor(caret);

    AcceptDataDrops();

    ModuleFileProcess::ReadSQLReservedWords(*session_);
    ModuleLoadData::CreateDbObject(*session_);
}

void Window1::AcceptDataDrops() {
    acceptDataDrops_ = true;
    setAcceptDrops(true);
}

// ---- Closing -----------------------------------------------------------------------------------

void Window1::closeEvent(QCloseEvent* event) {
    if (session_->busy()) {
        // A load's road, Close Project's drops or another command (a save waiting for a lock) is
        // on the stack below this event: the window closes once it has ended
        // (CloseIfAskedWhileBusy), so the request is kept, not lost, and nothing is torn down
        // under it.
        closeAskedWhileBusy_ = true;
        event->ignore();
        return;
    }
    queryRunner_->stop();
    {
        // Files dropped while the other windows close are not loaded: the program is ending.
        const CommandWhileAlive closing(*session_);
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows.append(w);
        for (qsizetype i = windows.size() - 1; i >= 0; --i) {
            QWidget* w = windows[i];
            if (w && w != this && w->isVisible()) w->close();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    waitingLoads_.clear();
    if (currentWindow() == this) currentWindow() = nullptr;
    event->accept();
}

// ---- Drops -------------------------------------------------------------------------------------

void Window1::Event_DropObject(QDropEvent* event) {
    if (!acceptDataDrops_ || !TextAreaQuery_->TakeDataFileDrop(event)) event->ignore();
}

void Window1::dragEnterEvent(QDragEnterEvent* event) { Event_DropObject(event); }

void Window1::dragMoveEvent(QDragMoveEvent* event) { Event_DropObject(event); }

void Window1::dropEvent(QDropEvent* event) { Event_DropObject(event); }

void Window1::DataFilesDropped(const QStringList& paths) {
    // A drop made while a load, a query or another command runs (the window turns while Save
    // Database waits for a lock, say) waits for it to end; so does one behind files that wait.
    if (isBusy() || !waitingLoads_.isEmpty()) {
        waitingLoads_.append(paths);
        if (!isBusy()) LoadWaitingFiles();
        return;
    }
    ModuleFileProcess::DataFilesFromDrop(*session_, paths);
    CommandEnded();
}

void Window1::LoadWaitingFiles() {
    while (!waitingLoads_.isEmpty() && !isBusy()) ModuleFileProcess::DataFilesFromDrop(*session_, waitingLoads_.takeFirst());
    CloseIfAskedWhileBusy();
}

void Window1::CloseIfAskedWhileBusy() {
    QTimer::singleShot(0, this, [this] {
        if (!closeAskedWhileBusy_ || session_->busy()) return;
        closeAskedWhileBusy_ = false;
        close();
    });
}

// ---- Menu commands -----------------------------------------------------------------------------

bool Window1::_AboutItem_Action() {
    if (session_->busy()) return false;
    const CommandScope command(*this);
    const App* app = App::instance();
    const AboutDetails details{app ? app->VersionNumbers() : QString(), AppInfo::VisitUsAddress(),
                               AppInfo::ReleaseNotesAddress()};
    WindowAbout::instance(details, this)->exec();
    return true;
}

bool Window1::_CloseProjectItem_Action() {
    if (isBusy()) return false;
    // Busy from the question on, the drops and the reading of the names left included.
    const CommandScope command(*this);
    if (!host_->confirmCloseProject()) return false;
    ModuleFileProcess::SqlTableDropAll(*session_);
    // A table that could not be dropped stays, and its name may be megabytes long.
    host_->renewKnownTables();
    return true;
}

bool Window1::_EditPreferences_Action() {
    if (session_->busy()) return false;
    const CommandScope command(*this);
    ProjectState& project = session_->project;
    const QString rootBefore = project.ProjectFolderParent;
    host_->showProjectsRootDialog();
    // A new projects root leaves no project open.
    if (project.ProjectFolderParent != rootBefore) {
        ModuleFileProcess::LeaveNoProjectOpen(project);
        LabelInfo_->setText(kCredit);
    }
    return true;
}

bool Window1::_EditReplace_Action() {
    // The names kept after the last load, database change and finished query: the dialog opens
    // at once, even while a query holds the database.
    WindowReplaceDialog::ShowFromEditMenu(TextAreaQuery_, session_->KnownTables.qualifiedNames(), this);
    return true;
}

bool Window1::_FileLoadData_Action() {
    if (session_->busy()) return false;  // a load or another command is under way
    if (!ModuleFileProcess::ProjectGuard(*session_)) return false;
    if (queryRunner_->isRunning()) {
        // The files are chosen now and loaded once the query has ended.
        {
            const CommandScope command(*this);
            const QStringList files = ModuleFileProcess::ChooseDataFiles(*session_);
            if (!files.isEmpty()) waitingLoads_.append(files);
        }
        // The query may have ended while the dialog was open.
        if (!queryRunner_->isRunning()) LoadWaitingFiles();
        return true;
    }
    ModuleFileProcess::DataFilesFromOpenDialog(*session_);
    CommandEnded();
    return true;
}

bool Window1::_LoadQuery_Action() {
    if (session_->busy()) return false;
    const CommandScope command(*this);
    return QueryFiles::LoadQuery(*session_, *TextAreaQuery_) != CommandOutcome::Refused;
}

bool Window1::_OpenDB_Action() {
    if (isBusy()) return false;  // the working database stays while a load, a query or a command uses it
    const CommandScope command(*this);
    return DatabaseFiles::OpenDatabase(*session_) != CommandOutcome::Refused;
}

bool Window1::_ProjectFolderCreateItem_Action(int /*index*/) {
    if (session_->busy()) return false;
    const CommandScope command(*this);
    ModuleFileProcess::CreateNewProject(*session_);
    return true;
}

namespace {
bool folderHoldsNothing(const QString& folder) {
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
}  // namespace

bool Window1::_ProjectFolderExploreItem_Action() {
    const ProjectState& project = session_->project;
    if (folderHoldsNothing(project.ProjectFolderParent)) {
        host_->messageBox(QStringLiteral("No Projects to explore!"));
        return false;
    }
    if (project.ProjectOpen && !project.ProjectFolderSelected.isEmpty() &&
        QFileInfo(project.ProjectFolderSelected).isDir()) {
        host_->openFolder(project.ProjectFolderSelected);
        return true;
    }
    return false;
}

bool Window1::_ProjectFolderSelectItem_Action() {
    if (session_->busy()) return false;
    const CommandScope command(*this);
    const ProjectState& project = session_->project;
    if (folderHoldsNothing(project.ProjectFolderParent)) {
        host_->messageBox(QStringLiteral("No Projects to select from!"));
        return false;
    }
    const QString chosen = host_->chooseFolder(project.ProjectFolderParent, QStringLiteral("Select Project Folder"));
    if (!chosen.isEmpty()) {
        const QString folder = QDir::cleanPath(chosen);
        ModuleFileProcess::SelectProjectFolder(*session_, folder);
        ModuleFileProcess::UpdateProjectFolder(*session_, folder);
    }
    return true;
}

bool Window1::_SaveDB_Action() {
    if (isBusy()) return false;
    // Busy from the dialog to "Save completed" or the refusal: while the save waits for another
    // program's lock or copies, the window turns, and a file dropped then waits for the save.
    const CommandScope command(*this);
    return DatabaseFiles::SaveDatabase(*session_) != CommandOutcome::Refused;
}

bool Window1::_SaveQuery_Action() {
    if (session_->busy()) return false;
    const CommandScope command(*this);
    return QueryFiles::SaveQuery(*session_, *TextAreaQuery_) != CommandOutcome::Refused;
}

// ---- Control handlers --------------------------------------------------------------------------

void Window1::PushButtonColorQuery_Action() { TextAreaQuery_->StyleTextForReadingBETA(); }

void Window1::PushButtonExportQueryResults_Action() {
    if (session_->busy()) return;
    // The report is built with the window turning, then its window is open: a query's outcome
    // that comes meanwhile waits, so the list being exported is not replaced under it.
    const CommandScope command(*this);
    try {
        ModuleCommon::MakeReport(ListboxQueryResults_, *session_);
    } catch (...) {
        host_->messageBox(QStringLiteral("Unable to save. File may already be open?"));
    }
}

void Window1::PushButtonRefreshInfo_Action() {
    if (isBusy()) return;  // the button is disabled then
    // The overview is read beside the window, which turns meanwhile.
    const CommandScope command(*this);
    host_->updateSQLinfo();
}

void Window1::ListboxPerf_DoubleClick(QTreeWidgetItem* row) {
    if (session_->busy()) return;
    const CommandScope command(*this);
    queryRunner_->ListboxPerf_DoubleClick(row);
}

// ---- Query run ---------------------------------------------------------------------------------

::ThreadQueryProcess* Window1::ThreadQueryProcess() const { return queryRunner_->ThreadQueryProcessWorker(); }

QTimer* Window1::TimerQueryProcess() const { return queryRunner_->TimerQueryProcess(); }

void Window1::PushButtonRunQueryNew_Action() {
    queryRunner_->PushButtonRunQueryNew_Action();
    // The start may have shown a window (the refusal of the query's constants), while which a
    // dropped file waited: it is taken up now.
    CommandEnded();
}

void Window1::PushButtonRunQuery_Action() {
    // The run marks the session busy itself (its outcome's display lets the window turn).
    queryRunner_->PushButtonRunQuery_Action();
    CommandEnded();
}
