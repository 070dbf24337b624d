#pragma once
#include "mappack/MapPackProgress.h"

#include <QString>
#include <QStringList>

// The map pack's four files in the order of the zoom steps 1:1, 2:1, 4:1 and 8:1 (the settings
// Map1to1, Map2to1, Map4to1, Map8to1).
inline const QStringList kMapPackFileNames = {QStringLiteral("vellum.bmp"), QStringLiteral("vellum2.bmp"),
                                              QStringLiteral("vellum4.bmp"), QStringLiteral("vellum8.bmp")};

struct MapPackOptions {
    bool statics = true;
    bool shading = true;
};

struct MapPackResult {
    bool ok = false;
    bool cancelled = false;
    // What went wrong, naming the game file at fault; empty on success.
    QString message;
    // On success the four written files, full paths, in the order of kMapPackFileNames. The caller
    // stores them in Map1to1 ... Map8to1.
    QStringList files;
};

// Makes the map pack from the game's installation folder `gameDir` (map0LegacyMUL.uop or map0.mul,
// radarcol.mul, and staidx0.mul / statics0.mul when present and wanted) into `outDir`, which is
// created when missing. The four files replace earlier ones only when all four are complete:
// on failure or cancellation no file in `outDir` has changed. Runs for a few seconds; call it off
// the user-interface thread.
MapPackResult MakeMapPack(const QString& gameDir, const QString& outDir, const MapPackOptions& options,
                          const MapPackProgress& progress = {});
