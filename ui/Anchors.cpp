/*
 * Lays out registered widgets from their design rectangles whenever the container or the reference
 * widget is resized. add places a widget at once and records it; each later resize runs apply,
 * which recomputes every still-living widget through place against the reference's current size.
 */
#include "ui/Anchors.h"

#include <QEvent>
#include <algorithm>

Anchors::Anchors(QWidget* container, QSize designSize, QWidget* reference)
    : QObject(container), container_(container), reference_(reference ? reference : container), designSize_(designSize) {
    container->installEventFilter(this);
    // A hidden tab page is resized only when it is shown; following the reference as well keeps
    // its controls in place meanwhile.
    if (reference_ != container_) reference_->installEventFilter(this);
}

void Anchors::add(QWidget* widget, const QRect& design, int locks) {
    entries_.push_back({widget, design, locks});
    widget->setGeometry(place(design, locks, designSize_, reference_->size()));
}

// Offsets come from the size difference. For example, design x=10, w=100, design width 400,
// current 500 gives dw=100: Left|Right makes w=200, Right alone makes x=110. Shrinking never makes
// a width or height negative.
QRect Anchors::place(const QRect& design, int locks, QSize designSize, QSize size) {
    const int dw = size.width() - designSize.width();
    const int dh = size.height() - designSize.height();
    int x = design.x(), w = design.width();
    if ((locks & Left) && (locks & Right))
        w = std::max(0, w + dw);
    else if (locks & Right)
        x += dw;
    int y = design.y(), h = design.height();
    if ((locks & Top) && (locks & Bottom))
        h = std::max(0, h + dh);
    else if (locks & Bottom)
        y += dh;
    return QRect(x, y, w, h);
}

void Anchors::apply() {
    const QSize size = reference_->size();
    for (const Entry& e : entries_)
        if (e.widget) e.widget->setGeometry(place(e.design, e.locks, designSize_, size));
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    // The base filter's result is returned, so the resize still reaches the watched widget.
    if ((watched == container_ || watched == reference_) && event->type() == QEvent::Resize) apply();
    return QObject::eventFilter(watched, event);
}
