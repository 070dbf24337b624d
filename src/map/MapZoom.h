#pragma once
#include <QPoint>

// The map styles of a view.
enum MapStyle { ClothMapStyle = 0, OverviewStyle = 1, RelativeStyle = 2 };

// The size of the world area each style shows, in world units.
inline constexpr int kClothWorldWidth = 5000;
inline constexpr int kClothWorldHeight = 4096;
inline constexpr int kWorldWidth = 6144;
inline constexpr int kWorldHeight = 4096;

// The zoom state of one map view and the transforms between world units and view pixels.
// Image pixels are pixels of the map-pack step in use; one covers `divisor` world units and
// is drawn `scale` view pixels wide.
struct MapZoom {
    int level = -1;
    int imageIndex = 3;
    int divisor = 8;
    int scale = 1;
    int mapWidth = kWorldWidth;
    int mapHeight = kWorldHeight;
    int requestedX = 0, requestedY = 0;
    int centreX = 0, centreY = 0;
    int viewportWidth = 256, viewportHeight = 256;
    int clientWidth = 0, clientHeight = 0;
    bool largerThanMap = false; // the client area is wider or taller than the map

    // Sets the step of `level` (clamped to -2..3); without the 1:1 file the deep levels
    // enlarge the 2:1 step instead. The requested centre keeps its world position.
    void SetZoom(int level, bool hasFullSize);
    void Resize(int width, int height);
    // The viewport's upper-left map pixel after clamping the requested centre into the map;
    // sets the centre actually shown. A viewport larger than the map starts outside it.
    QPoint ClampView();
    // Centres the view on a view point (left click in styles 1 and 2).
    void CentreOn(QPoint viewPoint);

    QPoint WorldToView(int style, int x, int y) const;
    QPoint ViewToWorld(int style, QPoint viewPoint) const;

private:
    void UpdateViewport();
};
