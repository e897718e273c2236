#pragma once
// Keeps child widgets at fixed distances from the edges of their container, as a form designer's
// edge locks do: a widget locked to left and right stretches with the container's width, one
// locked only to the right moves with the right edge, and likewise for top and bottom. A widget
// locked to neither edge of a direction keeps its left (or top).

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

class Anchors : public QObject {
public:
    enum Lock { Left = 1, Top = 2, Right = 4, Bottom = 8, All = Left | Top | Right | Bottom };

    // `designSize` is the size of `reference` (the container itself unless given) for which the
    // widgets' design geometries are given. A tab page takes its tab panel as reference: the page
    // grows exactly as the panel does.
    Anchors(QWidget* container, QSize designSize, QWidget* reference = nullptr);

    // Places the widget at its design geometry (container coordinates) and remembers its locks.
    void add(QWidget* widget, const QRect& design, int locks);

    // Lays every widget out for the container's current size.
    void apply();

    // The geometry a widget with these locks gets in a container of the given size.
    static QRect place(const QRect& design, int locks, QSize designSize, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        QRect design;
        int locks;
    };
    QWidget* container_;
    QWidget* reference_;
    QSize designSize_;
    std::vector<Entry> entries_;
};
