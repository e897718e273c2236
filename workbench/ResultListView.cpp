#include "workbench/ResultListView.h"

#include "engine/ShownName.h"


#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTabWidget>

ResultListView::ResultListView(QWidget* parent)
    : QTableView(parent),
      model_(new ResultListModel(this)),
      yield_([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }) {
    setModel(model_);
    // The list's opening set-up: header row shown, rows 20 pixels high, text size 14, one row
    // selectable at a time, columns the user may resize. The size is taken in pixels: 14 points
    // are about 19 pixels on a 96-dpi screen and would not fit a 20-pixel row.
    horizontalHeader()->setVisible(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(20);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    setMouseTracking(true);
    // A new result starts at its first row with columns that show its headings and first values,
    // and with the label under the list blank: the cell it showed belongs to the result gone.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        scrollToTop();
        fitColumnsToContent();
        if (spotlight_) spotlight_->clear();
    });
}

int ResultListView::fittedColumnLimit() const {
    return qMax(kMinFittedColumnLimit, viewport()->width() / 2);
}

void ResultListView::fitColumnsToContent() {
    const int limit = fittedColumnLimit();
    const int columns = model_->columnCount();
    const int rows = model_->rowCount();
    const std::shared_ptr<const RecordSet> records = model_->records();
    if (columns == 0 || !records) return;

    // The cells on screen: the rows from the first one shown down to as many as the list's height
    // holds, in the columns that start within its width. A list not shown yet measures as much
    // as its screen could show.
    int height = viewport()->height();
    int width = viewport()->width();
    if (!isVisible()) {
        const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
        height = qMax(height, available.height());
        width = qMax(width, available.width());
    }
    const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
    const int first = qMax(0, rowAt(0));
    const int last = qMin(rows - 1, first + height / rowHeight + 1);

    // A value of more than 1,000 bytes (250 characters at least) is wider than the widest column
    // whatever its characters; it is not measured, so a very long cell costs no more than a short one.
    constexpr size_t kLongValueBytes = 1000;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QAbstractItemDelegate* delegate = itemDelegate();
    QHeaderView* header = horizontalHeader();
    const int grid = showGrid() ? 1 : 0;

    int left = 0;
    for (int c = 0; c < columns; ++c) {
        // Every heading is measured, but one of more than that many characters (a name of
        // megabytes shows its beginning and length) is wider than the widest column anyway; the
        // values are measured where the column shows on screen.
        const bool longHeading =
            model_->headerData(c, Qt::Horizontal).toString().size() > static_cast<qsizetype>(kLongValueBytes);
        int fitted = longHeading ? limit : header->sectionSizeHint(c);
        for (int r = first; left < width && r <= last && fitted < limit; ++r) {
            if (records->rawValue(r, c).size() > kLongValueBytes) {
                fitted = limit;
                break;
            }
            fitted = qMax(fitted, delegate->sizeHint(option, model_->index(r, c)).width());
        }
        fitted = qMin(fitted + grid, limit);
        setColumnWidth(c, fitted);
        left += fitted;
    }
}

void ResultListView::setCompanions(QLabel* spotlight, QPlainTextEdit* inspector, QTabWidget* tabs) {
    spotlight_ = spotlight;
    inspector_ = inspector;
    tabs_ = tabs;
    // The label shows data, never markup: read as rich text, a cell's "<b>" would change what it
    // shows, and an "<img src=...>" would make it open the file named there on this thread.
    if (spotlight_) spotlight_->setTextFormat(Qt::PlainText);
}

QModelIndex ResultListView::cellAt(const QPoint& viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid() || index.row() >= model_->rowCount() || index.column() >= model_->columnCount())
        return QModelIndex();
    return index;
}

void ResultListView::ListboxQueryResults_MouseMove(const QPoint& viewportPos) {
    const QModelIndex index = cellAt(viewportPos);
    if (!index.isValid() || !spotlight_) return;
    // A carriage return is shown as "<CR>"; the direction a piece of the value turns to ends
    // before the marker, which reads as it is.
    QStringList pieces = model_->shownCellText(index.row(), index.column()).split(QLatin1Char('\r'));
    if (pieces.size() > 1)
        for (QString& piece : pieces) piece = ShownName(piece);
    spotlight_->setText(pieces.join(QStringLiteral("<CR>")));
}

QMenu* ResultListView::buildCellMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    const std::pair<const char*, CellCommand> items[] = {
        {"Copy Cell", CellCommand::CopyCell},
        {"Copy Row", CellCommand::CopyRow},
        {"Copy Column", CellCommand::CopyColumn},
        {"To Item Details", CellCommand::ToItemDetails},
    };
    for (const auto& [caption, command] : items)
        menu->addAction(QString::fromLatin1(caption))->setData(static_cast<int>(command));
    return menu;
}

bool ResultListView::ListboxQueryResults_CellClick(int row, int column, Qt::MouseButton button,
                                                   const QPoint& globalPos) {
    if (button != Qt::RightButton) return false;
    QMenu* menu = buildCellMenu(this);
    QAction* chosen = menu->exec(globalPos);
    // The chosen action itself says the command, whatever its caption.
    if (chosen && chosen->parent() == menu)
        runCellCommand(static_cast<CellCommand>(chosen->data().toInt()), row, column);
    delete menu;
    return false;
}

QString ResultListView::rowText(int row) const {
    QStringList cells;
    for (int c = 0; c < model_->columnCount(); ++c) cells << model_->cellText(row, c);
    return cells.join(QLatin1Char('\t'));
}

QString ResultListView::columnText(int column) const {
    // The records are held for the whole loop, so a result that arrives meanwhile cannot pull
    // them away.
    const std::shared_ptr<const RecordSet> records = model_->records();
    if (!records || column < 0 || column >= records->fieldCount()) return QString();
    QString text;
    for (qint64 r = 0; r < records->recordCount(); ++r) {
        if (r > 0) text += QStringLiteral("\r\n");
        text += records->value(r, column);
        yield_.sometimes();
    }
    return text;
}

void ResultListView::runCellCommand(CellCommand command, int row, int column) {
    if (row < 0 || column < 0 || row >= model_->rowCount() || column >= model_->columnCount()) return;
    switch (command) {
    case CellCommand::CopyCell:
        QGuiApplication::clipboard()->setText(model_->cellText(row, column));
        break;
    case CellCommand::CopyRow:
        QGuiApplication::clipboard()->setText(rowText(row));
        break;
    case CellCommand::CopyColumn: {
        // A column of millions of rows is put together with the window turning.
        const auto copy = [this, column] { QGuiApplication::clipboard()->setText(columnText(column)); };
        if (commandRunner_)
            commandRunner_(copy);
        else
            copy();
        break;
    }
    case CellCommand::ToItemDetails:
        toItemDetails(row, column);
        break;
    }
}

void ResultListView::toItemDetails(int row, int column) {
    inspectWindowData_ = model_->cellText(row, column);
    if (inspector_) inspector_->setPlainText(model_->shownCellText(row, column));
    if (tabs_) tabs_->setCurrentIndex(2);
}

void ResultListView::ListboxQueryResults_DoubleClick(const QPoint& viewportPos) {
    const QModelIndex index = cellAt(viewportPos);
    if (!index.isValid()) return;
    toItemDetails(index.row(), index.column());
}

void ResultListView::mouseMoveEvent(QMouseEvent* event) {
    ListboxQueryResults_MouseMove(event->position().toPoint());
    QTableView::mouseMoveEvent(event);
}

void ResultListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = cellAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    if (index.isValid())
        ListboxQueryResults_CellClick(index.row(), index.column(), event->button(), event->globalPosition().toPoint());
}

void ResultListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    ListboxQueryResults_DoubleClick(event->position().toPoint());
}
