#pragma once
#include "common/AppSettings.h"
#include "mappack/MapPackProgress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <iterator>

// A facet's map pack has four steps 1:1, 2:1, 4:1 and 8:1, named FacetPackFileName(facet, step);
// Felucca's are the default names of the settings Map1to1 ... Map8to1 ("vellum.bmp" ... "vellum8.bmp").
constexpr int kMapPackSteps = std::size(kMapPackFiles);

// The four files of `facet`'s pack in `folder`, full paths, in the order of the steps.
QStringList FacetPackFiles(const QString& folder, int facet);

struct MapPackOptions {
    bool statics = true;
    bool shading = true;
};

// One facet written by a run.
struct MadeFacet {
    int facet = 0;
    // The game's map it was drawn from: its own, or 0 for Trammel where the game shares map0.
    int map = 0;
    // Statics were wanted, but the folder has no staidxN.mul and staticsN.mul: the land alone was drawn.
    bool staticsMissing = false;
    // Time spent reading, drawing and writing it.
    double seconds = 0;
};

struct MapPackResult {
    bool ok = false;
    bool cancelled = false;
    // What went wrong, naming the game file at fault; empty on success.
    QString message;
    // On success Felucca's four written files, full paths, in the order of the steps. The caller
    // stores them in Map1to1 ... Map8to1 (kMapPackFiles[step].Write).
    QStringList files;
    // On success every facet written, in the game's order; the others' files (FacetPackFiles)
    // lie beside Felucca's.
    QList<MadeFacet> facets;
};

// Makes the map pack of every facet the game's installation folder `gameDir` holds (map0 ... map5,
// each from mapNLegacyMUL.uop or mapN.mul, with staidxN.mul / staticsN.mul when present and
// wanted, coloured by radarcol.mul) into `outDir`, which is created when missing. Felucca's map0
// is required; a facet without map files is left out. The files replace earlier ones only when
// every facet's are complete: on failure or cancellation no file in `outDir` has changed. Runs
// for several seconds; call it off the user-interface thread.
MapPackResult MakeMapPack(const QString& gameDir, const QString& outDir, const MapPackOptions& options,
                          const MapPackProgress& progress = {});
