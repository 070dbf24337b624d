#pragma once
#include <QString>
#include <QStringList>

// The Wine prefixes a player is likely to have, in this order and each once: $WINEPREFIX
// (`winePrefix`), ~/.wine, winetricks' ~/.local/share/wineprefixes/* and Lutris' ~/Games/*.
// Only folders that exist are listed.
QStringList WinePrefixes(const QString& home, const QString& winePrefix);
