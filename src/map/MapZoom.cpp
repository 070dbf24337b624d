#include "map/MapZoom.h"
#include <algorithm>

namespace {
struct ZoomStep {
    int imageIndex, divisor, scale;
};
// Levels -2..3 with the 1:1 file, and the same without it.
constexpr ZoomStep kWithFullSize[] = {{3, 8, 1}, {2, 4, 1}, {1, 2, 1}, {0, 1, 1}, {0, 1, 2}, {0, 1, 4}};
constexpr ZoomStep kWithoutFullSize[] = {{3, 8, 1}, {2, 4, 1}, {1, 2, 1}, {1, 2, 2}, {1, 2, 4}, {1, 2, 8}};
} // namespace

void MapZoom::SetZoom(int newLevel, bool hasFullSize) {
    level = std::clamp(newLevel, -2, 3);
    const int oldDivisor = divisor;
    const ZoomStep& step = (hasFullSize ? kWithFullSize : kWithoutFullSize)[level + 2];
    imageIndex = step.imageIndex;
    divisor = step.divisor;
    scale = step.scale;
    mapWidth = kWorldWidth / divisor;
    mapHeight = kWorldHeight / divisor;
    requestedX = requestedX * oldDivisor / divisor;
    requestedY = requestedY * oldDivisor / divisor;
    UpdateViewport();
}

void MapZoom::Resize(int width, int height) {
    clientWidth = width;
    clientHeight = height;
    UpdateViewport();
}

void MapZoom::UpdateViewport() {
    largerThanMap = clientWidth > mapWidth * scale || clientHeight > mapHeight * scale;
    viewportWidth = (clientWidth / scale + 3) / 4 * 4;
    viewportHeight = clientHeight / scale;
}

QPoint MapZoom::ClampView() {
    int left = requestedX - viewportWidth / 2;
    int bottom = requestedY + viewportHeight / 2;
    if (left < 0)
        left = 0;
    if (bottom - viewportHeight < 0)
        bottom = viewportHeight;
    const int width = kWorldWidth / divisor, height = kWorldHeight / divisor;
    if (left + viewportWidth >= width)
        left = width - viewportWidth - 1;
    if (bottom >= height)
        bottom = height - 1;
    centreX = left + viewportWidth / 2;
    centreY = bottom - viewportHeight / 2;
    return {left, centreY - viewportHeight / 2};
}

void MapZoom::CentreOn(QPoint viewPoint) {
    requestedX = std::clamp(centreX + viewPoint.x() / scale - viewportWidth / 2, 0, mapWidth);
    requestedY = std::clamp(centreY + viewPoint.y() / scale - viewportHeight / 2, 0, mapHeight);
}

QPoint MapZoom::WorldToView(int style, int x, int y) const {
    if (style == ClothMapStyle)
        return {int(double(x) / kClothWorldWidth * clientWidth),
                int(double(y) / kClothWorldHeight * clientHeight)};
    return {(x / divisor - centreX + viewportWidth / 2) * scale,
            (y / divisor - centreY + viewportHeight / 2) * scale};
}

QPoint MapZoom::ViewToWorld(int style, QPoint p) const {
    if (style == ClothMapStyle) {
        if (clientWidth <= 0 || clientHeight <= 0)
            return {};
        return {int(double(p.x()) / clientWidth * kClothWorldWidth),
                int(double(p.y()) / clientHeight * kClothWorldHeight)};
    }
    return {int((double(p.x()) / scale - viewportWidth / 2 + centreX) * divisor),
            int((double(p.y()) / scale - viewportHeight / 2 + centreY) * divisor)};
}
