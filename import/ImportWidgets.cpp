#include "import/ImportWidgets.h"

#include "ui/OneLineBox.h"
#include "ui/PlainText.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// ImportColumnList

namespace ImportColumnList {

namespace {

// Shows the cells of an import window's list: a name, a value or a line of the data file may be
// of any length (a field of megabytes, a header that is one), and laying out such a text at every
// paint, size hint or tool tip would hold the window for seconds. Each text is shown by
// ShownText (a long one by its beginning and length) and a tool tip as plain text. What the model
// holds stays whole, and so does what an edit writes: a name too long to show whole opens in its
// editor by its shown form and is written back only when the user changed that form.
class BoundedPlainCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        if (value.typeId() != QMetaType::QString) return QStyledItemDelegate::displayText(value, locale);
        return QStyledItemDelegate::displayText(ShownText(value.toString()), locale);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // A name typed or pasted into the editor is taken whole, never cut at Qt's default length.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) OneLineBox::attach(line);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        const QString whole = index.data(Qt::EditRole).toString();
        if (!line || !isShownInPart(whole)) {
            QStyledItemDelegate::setEditorData(editor, index);
            return;
        }
        line->setText(ShownText(whole));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The shown form of a long name, left as it was, is not a new name: the name stays whole.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QString whole = index.data(Qt::EditRole).toString();
            if (isShownInPart(whole) && line->text() == ShownText(whole)) return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip = index.data(Qt::ToolTipRole).toString();
        if (tip.isEmpty()) return QStyledItemDelegate::helpEvent(event, view, option, index);
        // As the base delegate does: the tip goes when the pointer leaves the cell.
        QToolTip::showText(event->globalPos(), PlainToolTip(ShownText(tip)), view->viewport(), option.rect);
        event->setAccepted(true);
        return true;
    }

private:
    static bool isShownInPart(const QString& text) { return text.size() > kLongTextChars && ShownText(text) != text; }
};

}  // namespace

void ShowCellsBounded(QAbstractItemView* view) { view->setItemDelegate(new BoundedPlainCells(view)); }

void SetUp(QTableView* view, ImportColumnsModel* model) {
    view->setModel(model);
    ShowCellsBounded(view);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    view->setDragEnabled(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->verticalHeader()->hide();
    view->horizontalHeader()->show();
    view->horizontalHeader()->setSectionsMovable(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(ImportColumnsModel::ColInclude, QHeaderView::Fixed);
    view->horizontalHeader()->resizeSection(ImportColumnsModel::ColInclude, 70);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
}

bool ContextMenu(QTableView* view, ImportColumnsModel* model, const QPoint& pos) {
    if (!view->indexAt(pos).isValid()) return false;  // below the last row: nothing to offer

    QMenu menu(view);
    QAction* uncheck = menu.addAction(QStringLiteral("Uncheck Selected"));
    QAction* check = menu.addAction(QStringLiteral("Check Selected"));
    QAction* chosen = menu.exec(view->viewport()->mapToGlobal(pos));
    if (chosen != uncheck && chosen != check) return false;

    QList<int> selected;
    for (const QModelIndex& i : view->selectionModel()->selectedRows()) selected << i.row();
    model->setIncluded(selected, chosen == check);
    return true;
}

NamingRule MakeNamingRule(QWidget* parent) {
    NamingRule rule;
    rule.buttons = new QWidget(parent);
    rule.simplified = new QRadioButton(QStringLiteral("Simplified"), rule.buttons);
    rule.strict = new QRadioButton(QStringLiteral("Strict"), rule.buttons);
    rule.simplified->setChecked(true);
    rule.group = new QButtonGroup(parent);
    rule.group->addButton(rule.simplified, 0);
    rule.group->addButton(rule.strict, 1);
    const QString tip =
        QStringLiteral("Simplified Field Names will use a SQL friendly version of the original column name.\n"
                       "Strict Field Names will use the original column name and be single quote if needed. ");
    for (QWidget* w : {rule.buttons, static_cast<QWidget*>(rule.simplified), static_cast<QWidget*>(rule.strict)})
        w->setToolTip(tip);
    auto* layout = new QVBoxLayout(rule.buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rule.simplified);
    layout->addWidget(rule.strict);
    return rule;
}

QFont SampleFont() {
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(14);
    return font;
}

}  // namespace ImportColumnList

// ---------------------------------------------------------------------------------------------
// UpDownArrows

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ButtonUp = new QToolButton(this);
    ButtonUp->setArrowType(Qt::UpArrow);
    ButtonDown = new QToolButton(this);
    ButtonDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {ButtonUp, ButtonDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(22, 14);
        layout->addWidget(b);
    }
    setFocusPolicy(Qt::NoFocus);
    connect(ButtonUp, &QToolButton::clicked, this, &UpDownArrows::up);
    connect(ButtonDown, &QToolButton::clicked, this, &UpDownArrows::down);
}
