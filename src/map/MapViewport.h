#pragma once
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The world <-> view transform of one map view: a uniform scale (view pixels per world unit)
// and the world point shown at the view's centre. The scale runs from the whole world in the
// view to kMaxScale; a world smaller than the view along an axis is centred along it, and a
// larger one never shows a margin.
class MapViewport {
public:
    // 8 view pixels a world unit: eight times the 1:1 map-pack step.
    static constexpr double kMaxScale = 8;
    // A wheel notch zooms by a quarter octave.
    static constexpr double kNotchFactor = 1.18920711500272106672; // 2^(1/4)

    void SetWorldSize(QSizeF size);
    void SetViewSize(QSizeF size);
    QSizeF WorldSize() const { return world; }
    QSizeF ViewSize() const { return view; }

    double Scale() const { return scale; }
    QPointF Centre() const { return centre; }
    // The scale at which the whole world fits the view.
    double MinScale() const;
    // Both clamped; the scale keeps the centre.
    void SetScale(double newScale);
    void SetCentre(QPointF worldPoint);
    // Zooms by a factor keeping the world point under `viewAnchor` where it is.
    void ZoomAt(QPointF viewAnchor, double factor);
    void ZoomNotches(QPointF viewAnchor, double notches);
    // Moves the picture by view pixels (a drag to the right shows what lies left).
    void PanBy(QPointF viewDelta);
    // Centres on a world rectangle at the largest scale that shows it whole, at most `largest`.
    void Fit(const QRectF& worldRect, double largest);

    QPointF WorldToView(QPointF worldPoint) const;
    QPointF ViewToWorld(QPointF viewPoint) const;
    // The part of the world the view shows (it may reach beyond the world where it is centred).
    QRectF VisibleWorld() const;

private:
    void Clamp();

    QSizeF world{6144, 4096};
    QSizeF view{1, 1};
    double scale = 1;
    QPointF centre{3072, 2048};
};

// The map-pack step (0 = 1:1 .. 3 = 8:1) whose pixels are nearest in size to the view's at
// `scale`; without the 1:1 file the 2:1 step stands in.
int NearestPackStep(double scale, bool hasFullSize);
