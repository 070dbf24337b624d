// Makes the map pack of a synthetic game with all six facets at full size (hills, 20 static items
// per block) the way the program and vantor-mappack do, and prints the time per facet and the
// peak memory.
#include "SyntheticGame.h"
#include "common/Facets.h"
#include "mappack/MapPackMaker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

constexpr int kItemsPerBlock = 20;

SyntheticWorld FullWorld(int facet) {
    SyntheticWorld world;
    world.size = FacetBlocks(facet);
    world.radar.assign(0x4000 + 0x4000, 0);
    for (size_t i = 0; i < world.radar.size(); ++i)
        world.radar[i] = quint16((i * 2654435761u) >> 7) & 0x7FFF;
    world.land = [](int x, int y) {
        const double h = 40 * std::sin(x / 97.0) * std::cos(y / 61.0) + 20 * std::sin((x + y) / 23.0);
        return LandCell{quint16((x / 16 + y / 16 * 7) % 600), qint8(h)};
    };
    world.statics = [](int bx, int by) {
        QList<StaticItem> items;
        for (int i = 0; i < kItemsPerBlock; ++i) {
            const quint32 r = quint32((bx * 7919 + by * 104729 + i * 31) * 2654435761u);
            items.append({quint16(r % 0x3000), quint8(r >> 8 & 7), quint8(r >> 11 & 7), qint8(r >> 16 & 63)});
        }
        return items;
    };
    return world;
}

rusage Usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double CpuSeconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir game;
    QTemporaryDir out;
    qint64 mapBytes = 0;
    qint64 staticsBytes = 0;
    for (int facet = 0; facet < kFacetCount; ++facet) {
        if (!WriteMap(game.path(), FullWorld(facet), MapForm::Classic, facet)) {
            std::fprintf(stderr, "bench_mappack: cannot write the synthetic game files\n");
            return 1;
        }
        mapBytes += QFileInfo(game.filePath(QStringLiteral("map%1.mul").arg(facet))).size();
        staticsBytes += QFileInfo(game.filePath(QStringLiteral("statics%1.mul").arg(facet))).size();
    }
    if (!WriteRadar(game.path(), FullWorld(0))) {
        std::fprintf(stderr, "bench_mappack: cannot write the synthetic game files\n");
        return 1;
    }
    const rusage before = Usage();
    QElapsedTimer clock;
    clock.start();
    const MapPackResult result = MakeMapPack(game.path(), out.path(), {});
    const double seconds = clock.nsecsElapsed() / 1e9;
    const rusage after = Usage();
    if (!result.ok) {
        std::fprintf(stderr, "bench_mappack: %s\n", qPrintable(result.message));
        return 1;
    }
    std::printf("mappack: six facets, %d static items per block, maps %.0f MB, statics %.0f MB, %u cores\n",
                kItemsPerBlock, mapBytes / 1e6, staticsBytes / 1e6, std::thread::hardware_concurrency());
    for (const MadeFacet& made : result.facets)
        std::printf("mappack: %-8s %4d x %4d  %.2f s\n",
                    qPrintable(FacetName(made.facet)), kFacets[made.facet].width, kFacets[made.facet].height,
                    made.seconds);
    // CPU time shows what the work costs when other programs share the cores.
    std::printf("mappack: all facets written in %.2f s, %.2f s of CPU time (target: Felucca under 5 s on "
                "2 cores)\n",
                seconds,
                CpuSeconds(after) - CpuSeconds(before));
    std::printf("mappack: peak memory %.0f MB (before the work %.0f MB; target under 300 MB)\n",
                after.ru_maxrss / 1024.0, before.ru_maxrss / 1024.0);
    return 0;
}
