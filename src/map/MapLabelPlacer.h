#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <functional>
#include <vector>

// One label to place: its dot and its size; then where it went.
struct MapLabel {
    QPoint anchor;
    QSize size;
    // Only places inside the bounds will do (a label pinned to the view's edge).
    bool keepInside = false;
    // Placed after all others have their places and " +N": where none is free it is not shown
    // (`rect` stays empty, `group` -1). Optional labels come last in the list.
    bool optional = false;
    // Placed: the label's rectangle. Grouped: empty, and `group` names the label it joined.
    QRect rect;
    int group = -1;
    // Labels that joined this one; its rectangle then holds the text and a " +N" suffix.
    int grouped = 0;
    bool suffixShown = false;
};

// Places labels so that none covers another: each, in the order given (the most important
// first), takes the first free place around its dot (right, left, above, below, then the
// diagonals). A label with no free place joins the label that blocks its first place, which
// then shows "+N" where it has room for it. The same input always gives the same places.
class MapLabelPlacer {
public:
    // `suffixWidth(i, n)` is the width " +n" adds to label i.
    void Place(std::vector<MapLabel>& labels, const QRect& bounds,
               const std::function<int(int index, int count)>& suffixWidth);

private:
    // The first free place around a label's dot; empty when none is.
    QRect FreePlace(const MapLabel& label) const;
    bool IsFree(const QRect& rect, int ignore) const;
    // The candidate places of a label around its dot, in order of preference; returns how many.
    int Candidates(const MapLabel& label, QSize size, std::array<QRect, 8>& places) const;
    int FirstBlocker(const QRect& rect) const;
    void Occupy(const QRect& rect, int index);
    void Vacate(const QRect& rect, int index);
    template <typename Visit> void ForCells(const QRect& rect, Visit visit);
    template <typename Visit> void ForCells(const QRect& rect, Visit visit) const;

    // A uniform grid of cells about a label's size over the bounds, each listing the placed
    // labels that reach into it with their rectangles: a label is checked only against its
    // neighbours, and without reaching back into the list of labels.
    struct Placed {
        int left, top, right, bottom; // inclusive, as QRect counts
        int index;
        // Without branches: most tests fail on a different one of the four sides.
        bool Meets(const QRect& rect) const {
            const int sides = (left <= rect.right()) + (rect.left() <= right);
            return sides + (top <= rect.bottom()) + (rect.top() <= bottom) == 4;
        }
    };
    QRect bounds, area;
    int columns = 0, rows = 0;
    std::vector<std::vector<Placed>> cells;
};
