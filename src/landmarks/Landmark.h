#pragma once
#include <QColor>
#include <QString>

enum class LandmarkKind { Landmark, Note };
struct Landmark {
    quint64 id = 0;        // unique within the store, given by LandmarkStore; 0 = not stored yet
    LandmarkKind kind = LandmarkKind::Landmark;
    QString name;          // a landmark's name, or a note's text (plain text, never HTML)
    QString category;      // free text chosen by the player; imported markers take their icon name
    QString icon;          // a name from LandmarkIcons (bank, moongate, dungeon, mine, house, shop,
                           // shrine, healer, dock, town, camp, gate, ...); unknown = "" = plain mark
    QColor colour;         // from a colour name of the CSV format or #RRGGBB
    int x = 0, y = 0;      // world coordinates, inside the facet's size (src/common/Facets.h)
    int facet = 0;         // 0 Felucca ... 5 Ter Mur
    int zoom = 3;          // the marker file's zoom: shown from this level on (see below)
};
