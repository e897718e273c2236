#pragma once
// The controls the import windows share: the column list's view settings and right-click menu,
// the font of the sample text, the "Simplified" / "Strict" naming rule and the sample-row arrows.
// The column list's data and rules live in the engine (engine/ImportColumns.h).

#include "engine/ImportColumns.h"

#include <QFont>
#include <QPoint>
#include <QWidget>

class QAbstractItemView;
class QButtonGroup;
class QRadioButton;
class QTableView;
class QToolButton;

// The column list of both import windows: its view settings (several rows selectable, the name
// cells editable, the Include column narrow) and its right-click menu, which offers "Uncheck
// Selected" and "Check Selected" on a row and applies the choice to every selected row. The
// menu answers true when a command ran.
namespace ImportColumnList {
// Shows every cell of the view (names, values, lines of the data file) as plain text, a long one
// by its beginning and length (ShownText), its tool tip too; an edit of a long name writes back
// only what the user typed, never the shown form. The view owns the delegate that does it.
void ShowCellsBounded(QAbstractItemView* view);
void SetUp(QTableView* view, ImportColumnsModel* model);
bool ContextMenu(QTableView* view, ImportColumnsModel* model, const QPoint& pos);
// The font of the sample text: Courier, 14 points.
QFont SampleFont();

// The "Simplified" / "Strict" naming rule of the import windows: two radio buttons ("Simplified"
// chosen) in a group with ids 0 and 1, on a container with their tooltip. Returns the container.
struct NamingRule {
    QWidget* buttons = nullptr;
    QRadioButton* simplified = nullptr;
    QRadioButton* strict = nullptr;
    QButtonGroup* group = nullptr;
};
NamingRule MakeNamingRule(QWidget* parent);
}  // namespace ImportColumnList

// A pair of small arrow buttons, one above the other, that step a value up or down.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);
    QToolButton* ButtonUp;
    QToolButton* ButtonDown;
signals:
    void up();
    void down();
};
