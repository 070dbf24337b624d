/*
 * Places map labels greedily on a uniform grid of cells. Place lays the grid over the bounds grown
 * by one cell each way, and each required label takes its first free candidate; a required label
 * with no room joins the lowest-index label that blocks its first candidate. Each label that
 * others joined is then vacated and placed again, wider, for its suffix. Optional labels take
 * whatever room remains. IsFree and FirstBlocker look only at the cells a rectangle touches.
 */
#include "map/MapLabelPlacer.h"
#include <algorithm>

namespace {
constexpr int kCellWidth = 96, kCellHeight = 24;
constexpr int kGap = 5; // from the dot's centre to the label's near edge

} // namespace

int MapLabelPlacer::Candidates(const MapLabel& label, QSize size, std::array<QRect, 8>& places) const {
    const QPoint p = label.anchor;
    const int w = size.width(), h = size.height();
    // Above and below clear the rows of the labels beside the dot.
    const int besideTop = p.y() - h / 2, aboveTop = besideTop - h, belowTop = besideTop + h;
    places = {QRect(p.x() + kGap, besideTop, w, h), QRect(p.x() - kGap - w, besideTop, w, h),
              QRect(p.x() - w / 2, aboveTop, w, h), QRect(p.x() - w / 2, belowTop, w, h),
              QRect(p.x() + kGap, aboveTop, w, h),  QRect(p.x() - kGap - w, aboveTop, w, h),
              QRect(p.x() + kGap, belowTop, w, h),  QRect(p.x() - kGap - w, belowTop, w, h)};
    if (!label.keepInside)
        return int(places.size());
    // Stable, so the places inside keep their order of preference; when none fits inside, all
    // eight are offered in their usual order rather than none.
    const auto inside = std::stable_partition(places.begin(), places.end(),
                                              [&](const QRect& r) { return bounds.contains(r); });
    return inside == places.begin() ? int(places.size()) : int(inside - places.begin());
}

template <typename Visit> void MapLabelPlacer::ForCells(const QRect& rect, Visit visit) {
    std::as_const(*this).ForCells(rect, [&](int cell) { visit(cells[cell]); });
}

template <typename Visit> void MapLabelPlacer::ForCells(const QRect& rect, Visit visit) const {
    // The clamps put any part of a rectangle beyond the area into the outermost cells, so such a
    // rectangle is still listed there.
    const int left = std::clamp((rect.left() - area.left()) / kCellWidth, 0, columns - 1);
    const int right = std::clamp((rect.right() - area.left()) / kCellWidth, 0, columns - 1);
    const int top = std::clamp((rect.top() - area.top()) / kCellHeight, 0, rows - 1);
    const int bottom = std::clamp((rect.bottom() - area.top()) / kCellHeight, 0, rows - 1);
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            visit(row * columns + column);
}

void MapLabelPlacer::Place(std::vector<MapLabel>& labels, const QRect& placeBounds,
                           const std::function<int(int index, int count)>& suffixWidth) {
    bounds = placeBounds;
    // Labels may reach a little past the bounds; those cells are the outermost ones.
    area = bounds.adjusted(-kCellWidth, -kCellHeight, kCellWidth, kCellHeight);
    // The + 1 covers the part left over by the division: 800 x 600 bounds give a 992 x 648 area,
    // 11 columns and 28 rows.
    columns = std::max(1, area.width() / kCellWidth + 1);
    rows = std::max(1, area.height() / kCellHeight + 1);
    cells.resize(size_t(columns) * rows);
    for (std::vector<Placed>& cell : cells)
        cell.clear();

    // The labels before the first optional one are the required ones.
    const int required = int(std::find_if(labels.begin(), labels.end(),
                                          [](const MapLabel& label) { return label.optional; }) -
                             labels.begin());
    for (MapLabel& label : labels) {
        label.rect = {};
        label.group = -1;
        label.grouped = 0;
        label.suffixShown = false;
    }
    for (int i = 0; i < required; ++i) {
        MapLabel& label = labels[i];
        label.rect = FreePlace(label);
        if (!label.rect.isEmpty()) {
            Occupy(label.rect, i);
            continue;
        }
        std::array<QRect, 8> places;
        Candidates(label, label.size, places);
        // places[0] was not free, so some placed label meets it; FirstBlocker gives the lowest
        // index among those, the most important, and that label counts one more joiner.
        label.group = FirstBlocker(places[0]);
        ++labels[label.group].grouped;
    }
    // A label that others joined grows by its suffix where a place around its dot has room.
    for (int i = 0; i < int(labels.size()); ++i) {
        MapLabel& label = labels[i];
        if (label.grouped == 0)
            continue;
        // Vacated first so that its own old rectangle does not block its wider places; when none
        // has room, the old rectangle goes back and no suffix is shown.
        Vacate(label.rect, i);
        const QSize wider = label.size + QSize(suffixWidth(i, label.grouped), 0);
        std::array<QRect, 8> places;
        const int count = Candidates(label, wider, places);
        for (int place = 0; place < count; ++place)
            if (IsFree(places[place], i)) {
                label.rect = places[place];
                label.suffixShown = true;
                break;
            }
        Occupy(label.rect, i);
    }
    // Optional labels go after the suffixes have grown; one without a free place keeps an empty
    // rectangle and group -1.
    for (int i = required; i < int(labels.size()); ++i) {
        labels[i].rect = FreePlace(labels[i]);
        if (!labels[i].rect.isEmpty())
            Occupy(labels[i].rect, i);
    }
}

QRect MapLabelPlacer::FreePlace(const MapLabel& label) const {
    std::array<QRect, 8> places;
    const auto end = places.begin() + Candidates(label, label.size, places);
    const auto free = std::find_if(places.begin(), end, [&](const QRect& r) { return IsFree(r, -1); });
    return free != end ? *free : QRect();
}

bool MapLabelPlacer::IsFree(const QRect& rect, int ignore) const {
    bool free = true;
    ForCells(rect, [&](int cell) {
        if (free)
            for (const Placed& other : cells[cell])
                if (other.index != ignore && other.Meets(rect)) {
                    free = false;
                    break;
                }
    });
    return free;
}

int MapLabelPlacer::FirstBlocker(const QRect& rect) const {
    int first = -1;
    // A label reaching into several cells is met once per cell; keeping the minimum makes the
    // repeats harmless.
    ForCells(rect, [&](int cell) {
        for (const Placed& other : cells[cell])
            if (other.Meets(rect) && (first < 0 || other.index < first))
                first = other.index;
    });
    return first;
}

void MapLabelPlacer::Occupy(const QRect& rect, int index) {
    const Placed placed{rect.left(), rect.top(), rect.right(), rect.bottom(), index};
    ForCells(rect, [&](std::vector<Placed>& cell) { cell.push_back(placed); });
}

void MapLabelPlacer::Vacate(const QRect& rect, int index) {
    ForCells(rect, [&](std::vector<Placed>& cell) {
        // Only the cells under the given rectangle are cleared, so it must be the rectangle the
        // label was occupied with.
        std::erase_if(cell, [index](const Placed& placed) { return placed.index == index; });
    });
}
