#pragma once
#include <QString>
#include <QStringList>

// True when `dir` holds a map the map pack maker can read (map0LegacyMUL.uop or map0.mul) and
// radarcol.mul.
bool IsGameFolder(const QString& dir);

// Game installation folders found in the usual places, best guesses first: the Wine prefixes
// (see WinePrefixes: $WINEPREFIX, ~/.wine, winetricks' and Lutris' folders below `home`) and the Windows
// program folders, searched two folders deep below "Program Files", "Program Files (x86)" and
// the drive itself.
QStringList FindGameFolders(const QString& home);
