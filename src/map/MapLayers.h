#pragma once
#include "map/MapScene.h"
#include "map/MapSprites.h"
#include <QSize>

class QPainter;

// The member layers of a map view, each drawing every item of the scene: quick marks, trails
// and vectors, dots, labels. Labels, dots and flags are sprites, blitted at whole pixels.
class MapLayers {
public:
    MapScene scene;
    MapSprites sprites;
    bool showDot = true;

    void DrawMarks(QPainter& painter);
    void DrawTrails(QPainter& painter, int trailLength);
    void DrawDots(QPainter& painter);
    void DrawLabels(QPainter& painter);

private:
    void DrawLabel(QPainter& painter, int label);
    static void DrawEdgeArrow(QPainter& painter, const MapItem& item);
};
