#pragma once
#include <QRect>

// Where a new window of `size` goes beside the frame of the window it belongs to: to its right,
// else to its left, else at the right edge of the screen's free area; never off that area.
// Window managers take the position a program gives before the window is first shown.
inline QRect PlaceBeside(QSize size, const QRect& anchor, const QRect& available) {
    QRect placed(QPoint(anchor.right() + 1, anchor.top()), size.boundedTo(available.size()));
    if (placed.right() > available.right())
        placed.moveRight(anchor.left() - 1);
    if (placed.left() < available.left())
        placed.moveRight(available.right());
    placed.moveTop(qBound(available.top(), placed.top(), available.bottom() - placed.height() + 1));
    return placed;
}
