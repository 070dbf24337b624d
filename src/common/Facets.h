#pragma once
#include <QString>

// The game's facets, numbered as the game numbers its maps (map0 ... map5), with the size of each
// in world cells. Felucca and Trammel are shown 6144 wide: newer clients' 7168-wide files are
// cropped to it. A map pack holds one set of four steps per facet.
struct FacetInfo {
    const char* name;
    int width;
    int height;
};

inline constexpr int kFacetCount = 6;
inline constexpr FacetInfo kFacets[kFacetCount] = {
    {"Felucca", 6144, 4096}, {"Trammel", 6144, 4096}, {"Ilshenar", 2304, 1600},
    {"Malas", 2560, 2048},   {"Tokuno", 1448, 1448},  {"Ter Mur", 1280, 4096},
};

inline bool IsFacet(int facet) {
    return facet >= 0 && facet < kFacetCount;
}

// "Felucca" ... "Ter Mur"; "Facet N" for a number the table does not know.
inline QString FacetName(int facet) {
    return IsFacet(facet) ? QString::fromLatin1(kFacets[facet].name) : QStringLiteral("Facet %1").arg(facet);
}

// The file of one step (0 = 1:1 ... 3 = 8:1) of a facet's map pack. Felucca keeps the names of
// the Map1to1 ... Map8to1 settings ("vellum.bmp" ... "vellum8.bmp"); the other facets' files sit
// beside them: "vellum-trammel.bmp", "vellum-trammel2.bmp" ... "vellum-termur8.bmp".
inline QString FacetPackFileName(int facet, int step) {
    const QString factor = step > 0 ? QString::number(1 << step) : QString();
    if (facet == 0)
        return QStringLiteral("vellum%1.bmp").arg(factor);
    const QString name = QString::fromLatin1(kFacets[facet].name).toLower().remove(QLatin1Char(' '));
    return QStringLiteral("vellum-%1%2.bmp").arg(name, factor);
}
