/*
 * Lists the given column names as checkable rows that can be dragged into a new order. "As String"
 * or "As List" joins the ticked names, in the rows' current order, into ReturnSelections, clears
 * Cancelled and accepts. Any other close leaves Cancelled true and ReturnSelections empty. Each
 * row shows ShownText of its name but keeps the whole name under Qt::UserRole, and tickedNames
 * reads that whole name back.
 */
#include "dialogs/WindowMultiSelect.h"

#include "ui/PlainText.h"

#include <QAbstractItemView>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

WindowMultiSelect::WindowMultiSelect(const QStringList& columnNames, QWidget* parent)
    : QDialog(parent), columnNames_(columnNames) {
    setWindowTitle(QStringLiteral("MultiSelect"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setMinimumSize(64, 64);
    resize(600, 614);

    QFont consolas(QStringLiteral("Consolas"));

    ListboxMultiSelect = new QListWidget(this);
    ListboxMultiSelect->setObjectName(QStringLiteral("ListboxMultiSelect"));
    ListboxMultiSelect->setToolTip(QStringLiteral("Drag items to change order"));
    ListboxMultiSelect->setFont(consolas);
    // With single selection and InternalMove, a drag moves one row to a new place in the list.
    ListboxMultiSelect->setSelectionMode(QAbstractItemView::SingleSelection);
    ListboxMultiSelect->setDragDropMode(QAbstractItemView::InternalMove);
    ListboxMultiSelect->setDefaultDropAction(Qt::MoveAction);
    ListboxMultiSelect->setDropIndicatorShown(false);
    ListboxMultiSelect->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListboxMultiSelect->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    PushButtonStringClose = new QPushButton(QStringLiteral("As String"), this);
    PushButtonStringClose->setObjectName(QStringLiteral("PushButtonStringClose"));
    PushButtonStringClose->setFont(consolas);
    // "As String" is the default, so Enter picks it; "As List" is not auto-default, so focusing it
    // does not take Enter.
    PushButtonStringClose->setDefault(true);
    PushButtonListClose = new QPushButton(QStringLiteral("As List"), this);
    PushButtonListClose->setObjectName(QStringLiteral("PushButtonListClose"));
    PushButtonListClose->setFont(consolas);
    PushButtonListClose->setAutoDefault(false);

    // Three equal stretches between two equally weighted buttons spread them evenly across the
    // row.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(PushButtonListClose, 1);
    buttons->addStretch(1);
    buttons->addWidget(PushButtonStringClose, 1);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 13, 15);
    layout->addWidget(ListboxMultiSelect, 1);
    layout->addLayout(buttons);

    // Tab moves from the list to "As String", then to "As List".
    setTabOrder(ListboxMultiSelect, PushButtonStringClose);
    setTabOrder(PushButtonStringClose, PushButtonListClose);

    connect(PushButtonStringClose, &QPushButton::clicked, this, &WindowMultiSelect::PushButtonStringClose_Action);
    connect(PushButtonListClose, &QPushButton::clicked, this, &WindowMultiSelect::PushButtonListClose_Action);
    ListboxMultiSelect_Open();
}

void WindowMultiSelect::ListboxMultiSelect_Open() {
    // Clearing first lets a repeat call rebuild the rows, which resets every tick and the user's
    // order, instead of adding duplicates.
    ListboxMultiSelect->clear();
    for (const QString& name : columnNames_) {
        // A long name shows its beginning and length; the row keeps the whole name to hand back.
        auto* row = new QListWidgetItem(ShownText(name));
        row->setData(Qt::UserRole, name);
        // Rows can be ticked and dragged, but not dropped onto one another.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        row->setCheckState(Qt::Unchecked);
        ListboxMultiSelect->addItem(row);
    }
}

QStringList WindowMultiSelect::tickedNames() const {
    QStringList names;
    // Walks rows by current index, so the result follows the order after any drags; with nothing
    // ticked it is empty.
    for (int i = 0; i < ListboxMultiSelect->count(); ++i) {
        const QListWidgetItem* row = ListboxMultiSelect->item(i);
        if (row->checkState() == Qt::Checked) names << row->data(Qt::UserRole).toString();
    }
    return names;
}

void WindowMultiSelect::PushButtonStringClose_Action() {
    // For example, ticked "a.x" then "b.y" gives "a.x, b.y"; with nothing ticked the result is
    // empty while Cancelled still turns false.
    ReturnSelections = tickedNames().join(QStringLiteral(", "));
    Cancelled = false;
    accept();
}

void WindowMultiSelect::PushButtonListClose_Action() {
    // One name per line in the editor's own line end; every line ends with one.
    ReturnSelections = QStringLiteral("    ") + tickedNames().join(QStringLiteral("\n  , ")) + QStringLiteral("\n");
    Cancelled = false;
    accept();
}
