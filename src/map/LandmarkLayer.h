#pragma once
#include "map/LandmarkIconImages.h"
#include "map/MapLabelPlacer.h"
#include "map/MapRaster.h"
#include "map/MapSprites.h"
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <optional>
#include <vector>

class LandmarkStore;
class MapScene;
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
        bool operator==(const Moving&) const = default;
    };
    std::optional<Moving> moving;

    // Finds what is shown, again only when the viewport, the facet, the landmarks (Invalidate)
    // or the one dragged changed; then the revision changes.
    void Collect(const LandmarkStore& store, int facet, const MapViewport& viewport, QSize client);
    int Revision() const { return revision; }
    // The landmarks changed: what was collected is dropped until the next paint.
    void Invalidate() {
        key = {};
        marks.clear();
        ownLabels.clear();
    }
    // The icons change only with the revision: the view draws them into its background, so
    // moving members cost nothing here.
    void DrawIcons(QPainter& painter);
    // The labels to place after the members' (the scene's other labels), and drawing those placed.
    const std::vector<MapLabel>& Labels() const { return ownLabels; }
    void RecordLabels(MapRaster::Layer& layer, const MapScene& scene);
    // The landmark whose icon or label is at a view point (the one drawn on top); null for none.
    const Landmark* At(QPoint viewPoint, const MapScene& scene) const;

private:
    void KeepLabelsWithRoom(QSize client);
    QSize LabelSize(const Landmark& landmark);

    struct Key {
        double scale = 0;
        QPointF centre;
        QSize size;
        int facet = -1;
        std::optional<Moving> moving;
        bool operator==(const Key&) const = default;
    } key;
    int revision = 0;
    std::vector<MapLabel> ownLabels;

    LandmarkIconImages icons;
    MapSprites labelSprites;
    MapLabelPlacer placer;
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
