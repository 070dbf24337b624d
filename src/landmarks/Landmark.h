#pragma once
#include <QColor>
#include <QString>
#include <QStringList>

enum class LandmarkKind { Landmark, Note };

struct Landmark {
    quint64 id = 0; // unique within the store, given by LandmarkStore; 0 = not stored yet
    LandmarkKind kind = LandmarkKind::Landmark;
    QString name;     // a landmark's name, or a note's text (plain text, never HTML)
    QString category; // free text chosen by the player; imported markers take their icon name
    QString icon;     // a name from LandmarkIcons(); unknown = "" = plain mark
    QColor colour;
    int x = 0, y = 0; // world coordinates, inside the facet's size
    int facet = 0;    // 0 Felucca ... 5 Ter Mur
    int zoom = 3;     // shown from this zoom level on (LandmarkMinScale)

    bool operator==(const Landmark&) const = default;
};
Q_DECLARE_TYPEINFO(Landmark, Q_RELOCATABLE_TYPE); // lists of 100,000 grow without copying

// The icons the program draws, by the names marker files use for them.
const QStringList& LandmarkIcons();
// `name` when it is one of LandmarkIcons() (case-insensitive, returned in lower case), else "".
QString KnownLandmarkIcon(QStringView name);

// The smallest map scale (view pixels per world unit, 1 = the 1:1 map) at which a marker of
// `zoom` shows: zoom 3 from half the 1:1 scale on, each step lower from half the scale before.
double LandmarkMinScale(int zoom);

// A position inside the facet's size.
bool IsOnFacet(int facet, int x, int y);
