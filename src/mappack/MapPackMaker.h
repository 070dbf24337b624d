#pragma once
#include "common/AppSettings.h"
#include "mappack/MapPackProgress.h"

#include <QString>
#include <QStringList>
#include <iterator>

// The map pack's four steps 1:1, 2:1, 4:1 and 8:1, written under the default names of the settings
// Map1to1 ... Map8to1 ("vellum.bmp" ... "vellum8.bmp").
constexpr int kMapPackSteps = std::size(kMapPackFiles);
inline QString MapPackFileName(int step) {
    return QString::fromLatin1(kMapPackFiles[step].fallback);
}

struct MapPackOptions {
    bool statics = true;
    bool shading = true;
};

struct MapPackResult {
    bool ok = false;
    bool cancelled = false;
    // What went wrong, naming the game file at fault; empty on success.
    QString message;
    // On success the four written files, full paths, in the order of the steps. The caller
    // stores them in Map1to1 ... Map8to1 (kMapPackFiles[step].Write).
    QStringList files;
    // Statics were wanted, but the folder has no staidx0.mul and statics0.mul: the land alone was drawn.
    bool staticsMissing = false;
};

// Makes the map pack from the game's installation folder `gameDir` (map0LegacyMUL.uop or map0.mul,
// radarcol.mul, and staidx0.mul / statics0.mul when present and wanted) into `outDir`, which is
// created when missing. The four files replace earlier ones only when all four are complete:
// on failure or cancellation no file in `outDir` has changed. Runs for a few seconds; call it off
// the user-interface thread.
MapPackResult MakeMapPack(const QString& gameDir, const QString& outDir, const MapPackOptions& options,
                          const MapPackProgress& progress = {});
