#include "dialogs/WindowQueryReview.h"

#include "ui/EditorText.h"
#include "ui/PlainText.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {
constexpr int kWidth = 1076;
constexpr int kHeight = 560;
}  // namespace

WindowPerfQuery::WindowPerfQuery(const QString& query, const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Query Review"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    TextAreaQueryReview = new QPlainTextEdit(this);
    TextAreaQueryReview->setObjectName(QStringLiteral("TextAreaQueryReview"));
    TextAreaQueryReview->setTabChangesFocus(true);
    TextAreaQueryReview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    PushButtonRevert = new QPushButton(QStringLiteral("Revert"), this);
    PushButtonRevert->setObjectName(QStringLiteral("PushButtonRevert"));
    PushButtonRevert->setToolTip(QStringLiteral("Replace current query with this one."));
    PushButtonRevert->setAutoDefault(false);

    PushButtonClose = new QPushButton(QStringLiteral("Close"), this);
    PushButtonClose->setObjectName(QStringLiteral("PushButtonClose"));
    PushButtonClose->setAutoDefault(false);

    connect(PushButtonRevert, &QPushButton::clicked, this, &WindowPerfQuery::PushButtonRevert_Action);
    connect(PushButtonClose, &QPushButton::clicked, this, &WindowPerfQuery::PushButtonClose_Action);

    resize(kWidth, kHeight);
    if (FirstOverlongLine(query)) {
        wholeQuery_ = query;
        TextAreaQueryReview->setReadOnly(true);
        TextAreaQueryReview->setPlainText(ShownText(query));
    } else {
        TextAreaQueryReview->setPlainText(query);
    }
    setWindowTitle(title);
}

void WindowPerfQuery::resizeEvent(QResizeEvent* event) {
    // The text area follows all four edges; "Revert" keeps to the lower left, "Close" to the
    // lower right, at their distances of the 1076 x 560 design.
    const int w = event->size().width();
    const int h = event->size().height();
    TextAreaQueryReview->setGeometry(20, 20, qMax(0, w - 40), qMax(0, h - 62));
    PushButtonRevert->setGeometry(20, h - 30, 80, 22);
    PushButtonClose->setGeometry(w - 100, h - 30, 80, 22);
    QDialog::resizeEvent(event);
}

void WindowPerfQuery::PushButtonRevert_Action() {
    Cancelled = false;
    ReturnQuery = wholeQuery_ ? *wholeQuery_ : TextAreaQueryReview->toPlainText();
    accept();
}

void WindowPerfQuery::PushButtonClose_Action() { reject(); }
