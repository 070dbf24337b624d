/*
 * Holds one view's world-to-view transform. Every setter stores its value and then calls Clamp,
 * which keeps the scale between the whole-world fit and kMaxScale and the centre free of margins.
 * ZoomAt moves the centre so the anchor stays put, and NearestPackStep picks the pack step for a
 * scale.
 */
#include "map/MapViewport.h"
#include <algorithm>
#include <cmath>

void MapViewport::SetWorldSize(QSizeF size) {
    // Sizes of at least 1 keep MinScale from dividing by zero.
    world = size.expandedTo({1, 1});
    Clamp();
}

void MapViewport::SetViewSize(QSizeF size) {
    view = size.expandedTo({1, 1});
    Clamp();
}

double MapViewport::MinScale() const {
    return std::min(view.width() / world.width(), view.height() / world.height());
}

void MapViewport::SetScale(double newScale) {
    scale = newScale;
    Clamp();
}

void MapViewport::SetCentre(QPointF worldPoint) {
    centre = worldPoint;
    Clamp();
}

void MapViewport::ZoomAt(QPointF viewAnchor, double factor) {
    // Written as a negation so a NaN factor is rejected too.
    if (!(factor > 0))
        return;
    const QPointF anchored = ViewToWorld(viewAnchor);
    // The upper bound is raised to MinScale when the whole world fits only above kMaxScale, since
    // std::clamp needs low <= high.
    scale = std::clamp(scale * factor, MinScale(), std::max(kMaxScale, MinScale()));
    // The anchor's world point goes back under the anchor.
    centre = anchored - (viewAnchor - QPointF(view.width(), view.height()) / 2) / scale;
    Clamp();
}

void MapViewport::ZoomNotches(QPointF viewAnchor, double notches) {
    ZoomAt(viewAnchor, std::pow(kNotchFactor, notches));
}

void MapViewport::PanBy(QPointF viewDelta) {
    centre -= viewDelta / scale;
    Clamp();
}

void MapViewport::Fit(const QRectF& worldRect, double largest) {
    const QRectF rect = worldRect.normalized();
    // A zero-width or zero-height axis sets no limit, so a single point is shown at `largest`.
    double fitting = largest;
    if (rect.width() > 0)
        fitting = std::min(fitting, view.width() / rect.width());
    if (rect.height() > 0)
        fitting = std::min(fitting, view.height() / rect.height());
    scale = fitting;
    centre = rect.center();
    Clamp();
}

QPointF MapViewport::WorldToView(QPointF p) const {
    return (p - centre) * scale + QPointF(view.width(), view.height()) / 2;
}

QPointF MapViewport::ViewToWorld(QPointF p) const {
    return (p - QPointF(view.width(), view.height()) / 2) / scale + centre;
}

QRectF MapViewport::VisibleWorld() const {
    return QRectF(ViewToWorld({0, 0}), ViewToWorld({view.width(), view.height()}));
}

void MapViewport::Clamp() {
    const double least = MinScale();
    if (!std::isfinite(scale))
        scale = least;
    scale = std::clamp(scale, least, std::max(kMaxScale, least));
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        centre = QPointF(world.width(), world.height()) / 2;
    auto clampAxis = [](double c, double worldLength, double halfView) {
        // A world no longer than the view along this axis is centred on it.
        if (worldLength <= 2 * halfView)
            return worldLength / 2;
        return std::clamp(c, halfView, worldLength - halfView);
    };
    centre.setX(clampAxis(centre.x(), world.width(), view.width() / 2 / scale));
    centre.setY(clampAxis(centre.y(), world.height(), view.height() / 2 / scale));
}

int NearestPackStep(double scale, bool hasFullSize) {
    // Example: scale 0.25 gives -log2 = 2 and so step 2. Scale 1 gives step 0, which becomes 1
    // without the 1:1 file. A scale that is not positive gives step 3.
    const int step = scale > 0 ? int(std::lround(-std::log2(scale))) : 3;
    return std::clamp(step, hasFullSize ? 0 : 1, 3);
}
