#include "landmarks/Landmark.h"
#include "common/Facets.h"
#include <cmath>

const QStringList& LandmarkIcons() {
    static const QStringList icons = {
        QStringLiteral("bank"),   QStringLiteral("moongate"), QStringLiteral("dungeon"),
        QStringLiteral("mine"),   QStringLiteral("house"),    QStringLiteral("shop"),
        QStringLiteral("shrine"), QStringLiteral("healer"),   QStringLiteral("dock"),
        QStringLiteral("town"),   QStringLiteral("camp"),     QStringLiteral("gate"),
    };
    return icons;
}

QString KnownLandmarkIcon(QStringView name) {
    for (const QString& icon : LandmarkIcons())
        if (name.compare(icon, Qt::CaseInsensitive) == 0)
            return icon;
    return {};
}

double LandmarkMinScale(int zoom) {
    // Zoom 7 asks for the largest scale the map has (8); higher numbers are shown there too.
    return std::ldexp(1.0, qBound(0, zoom, 7) - 4);
}

bool IsOnFacet(int facet, int x, int y) {
    return IsFacet(facet) && x >= 0 && y >= 0 && x < kFacets[facet].width && y < kFacets[facet].height;
}
