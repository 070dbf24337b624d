#pragma once
#include <QString>

// World coordinates in the players' sextant notation, latitude first: "6° 41'S 5° 25'E",
// or "Underground" east of the surface map.
QString FormatSextant(int x, int y);
