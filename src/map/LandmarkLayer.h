#pragma once
#include "map/LandmarkIcons.h"
#include "map/MapLabelPlacer.h"
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QSize>
#include <optional>
#include <vector>

class LandmarkStore;
class MapScene;
class MapSprites;
class MapViewport;
class QPainter;
struct Landmark;

// The landmarks and notes of one map view: those of the facet shown, inside the view, of shown
// sets and categories, at a scale from their zoom on. Icons are centred on their points; a
// landmark's name is a label that takes a free place after the members' labels or is left out.
class LandmarkLayer {
public:
    static constexpr int kIconSize = 14;

    struct Mark {
        const Landmark* landmark;
        QPoint point;
        int label = -1; // in the scene's other labels; -1 without one
    };
    std::vector<Mark> marks;

    // A landmark being dragged: drawn at this view point instead of its own.
    struct Moving {
        quint64 id;
        QPoint point;
    };
    std::optional<Moving> moving;

    // Finds what is shown; the labels to place are appended to `labels`.
    void Collect(const LandmarkStore& store, int facet, const MapViewport& viewport, QSize client,
                 std::vector<MapLabel>& labels);
    void Draw(QPainter& painter, const MapScene& scene, MapSprites& sprites);
    // The landmark whose icon or label is at a view point (the one drawn on top); null for none.
    const Landmark* At(QPoint viewPoint, const MapScene& scene) const;

private:
    QSize LabelSize(const Landmark& landmark);

    LandmarkIcons icons;
    QList<const Landmark*> found;
    // Label sizes by landmark id and text: only placed labels are drawn into sprites.
    struct Measured {
        QString text;
        QSize size;
    };
    QHash<quint64, Measured> measured;
    std::optional<QFontMetrics> metrics;
};

// A landmark's tool tip, as rich text with every text of the landmark escaped: its name (a
// note's text), category, facet, position and sextant.
QString LandmarkToolTip(const Landmark& landmark);

// The font of landmark labels.
QByteArray LandmarkLabelFont();
