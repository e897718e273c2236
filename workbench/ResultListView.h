#pragma once
// The result list: a table view over a ResultListModel with the list's own commands. The label
// under it shows the cell under the pointer, and is blank again with each new result (each new
// content of the model); a right click on a cell offers "Copy Cell",
// "Copy Row", "Copy Column" and "To Item Details"; a double-click on a cell sends it to the
// "Item Details" page. The label and the page show a cell as the list does: a long value by its
// beginning and its length (ResultListModel::shownText); the copy commands take the whole value.

#include "engine/UiYield.h"
#include "workbench/ResultListModel.h"

#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;

class ResultListView : public QTableView {
    Q_OBJECT
public:
    enum class CellCommand { CopyCell, CopyRow, CopyColumn, ToItemDetails };

    explicit ResultListView(QWidget* parent = nullptr);

    // The controls the list's commands write to: the spotlight label under the list, the text
    // area of "Item Details" and the tab panel whose page 2 it is. Any may be null. The label is
    // made to show plain text.
    void setCompanions(QLabel* spotlight, QPlainTextEdit* inspector, QTabWidget* tabs);

    ResultListModel* resultModel() const { return model_; }

    // The whole text of the last cell sent to the "Item Details" page.
    const QString& InspectWindowData() const { return inspectWindowData_; }

    // The cell under a point of the viewport; row and column -1 where no cell lies.
    QModelIndex cellAt(const QPoint& viewportPos) const;

    // Shows the cell under the point in the spotlight label, as plain text (CR shown as "<CR>").
    void ListboxQueryResults_MouseMove(const QPoint& viewportPos);
    // A click on a cell: a right click opens the cell menu. Always false: the list then treats
    // the click as any other.
    bool ListboxQueryResults_CellClick(int row, int column, Qt::MouseButton button, const QPoint& globalPos);
    // Sends the cell under the point to "Item Details"; nothing where no cell lies.
    void ListboxQueryResults_DoubleClick(const QPoint& viewportPos);

    // The cell menu for a cell: its four actions, in order, carry the command in their data.
    QMenu* buildCellMenu(QWidget* parent) const;
    // Runs a command of the cell menu on the cell.
    void runCellCommand(CellCommand command, int row, int column);
    // How a command that lets the window turn while it works (Copy Column of a large result) is
    // run: the main window runs it as one of its commands, so that nothing runs inside its wait.
    // Without one it just runs.
    using CommandRunner = std::function<void(const std::function<void()>&)>;
    void setCommandRunner(CommandRunner run) { commandRunner_ = std::move(run); }
    // The texts the copy commands put on the clipboard.
    QString rowText(int row) const;
    QString columnText(int column) const;

    // The widest a column is made when it is sized to its content: half the list's width, and
    // never less than kMinFittedColumnLimit pixels.
    static constexpr int kMinFittedColumnLimit = 400;
    int fittedColumnLimit() const;
    // Sizes every column to its heading and to the values of the rows on screen, at most
    // fittedColumnLimit() pixels wide; the user may resize them afterwards. Only the cells that
    // fit on the list are measured, so a result of millions of rows costs no more than a
    // screenful. Runs by itself whenever the list is filled (the list then shows its first row).
    void fitColumnsToContent();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void toItemDetails(int row, int column);

    ResultListModel* model_;
    QPointer<QLabel> spotlight_;
    QPointer<QPlainTextEdit> inspector_;
    QPointer<QTabWidget> tabs_;
    QString inspectWindowData_;
    mutable UiYield yield_;
    CommandRunner commandRunner_;
};
