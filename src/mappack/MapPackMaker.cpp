#include "mappack/MapPackMaker.h"

#include "common/Facets.h"
#include "common/OwnerOnly.h"
#include "mappack/GameFile.h"
#include "mappack/IndexedBmp.h"
#include "mappack/MapBlocks.h"
#include "mappack/Palette.h"
#include "mappack/RadarColours.h"
#include "mappack/Statics.h"
#include "mappack/WorldRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

namespace {

// Progress of one facet in hundredths of its work, at the end of each stage. Writing one set of
// four steps takes the rest; Trammel drawn from map0 adds a second set to Felucca's work.
constexpr int kOpened = 3;
constexpr int kRendered = 60;
constexpr int kPaletteChosen = 65;
constexpr int kWritten = 100;

// The game files one or more facets are drawn from.
struct FacetSource {
    int map = 0;
    QString mapFile; // mapNLegacyMUL.uop or mapN.mul
    bool packaged = false;
    QString staticsIndex; // staidxN.mul, empty when missing
    QString staticsData;  // staticsN.mul, empty when missing
    QList<int> facets;    // drawn from these files
};

FacetSource FindMapFiles(const QString& gameDir, int map) {
    FacetSource source;
    source.map = map;
    // Newer clients read the packaged map and may leave an outdated mapN.mul beside it.
    source.mapFile = FindGameFile(gameDir, QStringLiteral("map%1LegacyMUL.uop").arg(map));
    source.packaged = !source.mapFile.isEmpty();
    if (!source.packaged)
        source.mapFile = FindGameFile(gameDir, QStringLiteral("map%1.mul").arg(map));
    source.staticsIndex = FindGameFile(gameDir, QStringLiteral("staidx%1.mul").arg(map));
    source.staticsData = FindGameFile(gameDir, QStringLiteral("statics%1.mul").arg(map));
    return source;
}

// The facets the folder holds, each with the files it is drawn from; empty without map0. Older
// clients have no map1: Trammel was a copy of Felucca, and the game clients draw it from map0's
// files when map1 is missing or empty. Where map1 has no statics of its own they take map0's.
QList<FacetSource> FindFacets(const QString& gameDir) {
    QList<FacetSource> sources;
    FacetSource felucca = FindMapFiles(gameDir, 0);
    if (felucca.mapFile.isEmpty())
        return sources;
    felucca.facets = {0};
    sources.append(felucca);
    for (int facet = 1; facet < kFacetCount; ++facet) {
        FacetSource source = FindMapFiles(gameDir, facet);
        if (facet == 1 && (source.mapFile.isEmpty() || QFileInfo(source.mapFile).size() == 0)) {
            sources[0].facets.append(1);
            continue;
        }
        if (source.mapFile.isEmpty())
            continue;
        if (facet == 1 && (source.staticsIndex.isEmpty() || source.staticsData.isEmpty())) {
            source.staticsIndex = felucca.staticsIndex;
            source.staticsData = felucca.staticsData;
        }
        source.facets = {facet};
        sources.append(source);
    }
    return sources;
}

// Work of a source in hundredths of a facet's cells, for the progress of the whole run.
qint64 Work(const FacetSource& source) {
    return FacetBlocks(source.facets[0]).Blocks() *
           (kPaletteChosen + (kWritten - kPaletteChosen) * source.facets.size());
}

// Maps the work done on the facets so far to the percentage of the whole run.
class RunProgress {
public:
    RunProgress(const MapPackProgress& progress, qint64 total) : m_progress(progress), m_total(total) {}

    // The percentage once `units` more are done.
    int At(qint64 units) const { return int((m_done + units) * 100 / m_total); }
    void Advance(qint64 units) {
        m_done += units;
        m_progress.Report(At(0));
    }
    const MapPackProgress& Progress() const { return m_progress; }

private:
    const MapPackProgress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
};

// The box-filtered average of the factor x factor cells that make up pixel (x, y) of a step.
QRgb BoxAverage(const WorldPicture& world, int factor, int x, int y) {
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < factor; ++dy) {
        const quint16* cells =
            world.pixels.data() + size_t(y * factor + dy) * size_t(world.width) + size_t(x) * factor;
        for (int dx = 0; dx < factor; ++dx) {
            const QRgb rgb = Expand15(cells[dx]);
            sum[0] += qRed(rgb), sum[1] += qGreen(rgb), sum[2] += qBlue(rgb);
        }
    }
    const int n = factor * factor;
    return qRgb((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n);
}

QString WriteError(const QSaveFile& file) {
    return QStringLiteral("Cannot write %1: %2")
        .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
}

class PackWriter {
public:
    PackWriter(const QString& outDir, const MapPackProgress& progress)
        : m_dir(outDir), m_progress(progress) {}

    // Writes step `step` (0 = 1:1) of `facet` into its temporary file.
    bool WriteStep(int facet, int step, const WorldPicture& world, PaletteMapper& mapper, QString& message) {
        const int factor = 1 << step;
        auto file = std::make_unique<QSaveFile>(m_dir.filePath(FacetPackFileName(facet, step)));
        if (!file->open(QIODevice::WriteOnly) || !file->setPermissions(kOwnerOnly)) {
            message = WriteError(*file);
            return false;
        }
        const int width = world.width / factor;
        const int height = world.height / factor;
        const bool ok = WriteIndexedBmp(
            *file, width, height, mapper.Palette(),
            [&](int y, uchar* pixels) {
                for (int x = 0; x < width; ++x)
                    pixels[x] = factor == 1 ? mapper.Index15(world.At(x, y))
                                            : mapper.Index(BoxAverage(world, factor, x, y));
            },
            [&] { return m_progress.Cancelled(); });
        if (!ok) {
            if (!m_progress.Cancelled())
                message = WriteError(*file);
            return false;
        }
        m_files.push_back(std::move(file));
        return true;
    }

    // Replaces the old files with the new ones, now that every facet's are written.
    bool Commit(QString& message) {
        for (const std::unique_ptr<QSaveFile>& file : m_files) {
            if (!file->commit()) {
                message = WriteError(*file);
                return false;
            }
        }
        return true;
    }

private:
    QDir m_dir;
    const MapPackProgress& m_progress;
    std::vector<std::unique_ptr<QSaveFile>> m_files;
};

// The files of one source, opened and checked.
struct OpenMaps {
    explicit OpenMaps(const FacetSource& from) : source(from), size(FacetBlocks(from.facets[0])) {}

    const FacetSource& source;
    BlockSize size;
    MapBlocks blocks;
    std::unique_ptr<Statics> statics;
    bool staticsMissing = false;
};

bool OpenSource(OpenMaps& maps, const MapPackOptions& options, QString& message) {
    const FacetSource& source = maps.source;
    if (!(source.packaged ? maps.blocks.OpenUop(source.mapFile, maps.size, message)
                          : maps.blocks.OpenMul(source.mapFile, maps.size, message)))
        return false;
    maps.staticsMissing = options.statics && (source.staticsIndex.isEmpty() || source.staticsData.isEmpty());
    if (options.statics && !maps.staticsMissing) {
        maps.statics = std::make_unique<Statics>();
        if (!maps.statics->Open(source.staticsIndex, source.staticsData, maps.size, message))
            return false;
    }
    return true;
}

// Draws the facets of an opened source and writes their steps into `writer`'s temporary files.
// `clock` runs since the source was opened; each facet's time is taken from it.
bool DrawFacets(const OpenMaps& maps, const RadarColours& colours, const MapPackOptions& options,
                RunProgress& run, PackWriter& writer, QElapsedTimer& clock, MapPackResult& result) {
    const qint64 cells = maps.size.Blocks();
    WorldPicture world;
    RenderOptions render;
    render.shading = options.shading;
    if (!RenderWorld(maps.blocks, colours, maps.statics.get(), render, run.Progress(), run.At(0),
                     run.At(cells * (kRendered - kOpened)), world))
        return false;
    run.Advance(cells * (kRendered - kOpened));
    PaletteMapper mapper(MedianCutPalette(world.histogram));
    run.Advance(cells * (kPaletteChosen - kRendered));

    for (int facet : maps.source.facets) {
        for (int step = 0; step < kMapPackSteps; ++step) {
            if (!writer.WriteStep(facet, step, world, mapper, result.message))
                return false;
            // The 1:1 file is as large as the three others together.
            run.Advance(cells * (kWritten - kPaletteChosen) * (step == 0 ? 2 : 1) / 5);
        }
        result.facets.append({facet, maps.source.map, maps.staticsMissing, clock.restart() / 1e3});
    }
    return true;
}

} // namespace

QStringList FacetPackFiles(const QString& folder, int facet) {
    QStringList files;
    for (int step = 0; step < kMapPackSteps; ++step)
        files.append(QFileInfo(QDir(folder).filePath(FacetPackFileName(facet, step))).absoluteFilePath());
    return files;
}

MapPackResult MakeMapPack(const QString& gameDir, const QString& outDir, const MapPackOptions& options,
                          const MapPackProgress& progress) {
    MapPackResult result;
    if (!QDir(gameDir).exists()) {
        result.message = QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(gameDir));
        return result;
    }
    const QList<FacetSource> sources = FindFacets(gameDir);
    if (sources.isEmpty()) {
        result.message = QStringLiteral("%1 holds neither map0LegacyMUL.uop nor map0.mul. Choose the folder "
                                        "the game is installed in.")
                             .arg(QDir::toNativeSeparators(gameDir));
        return result;
    }
    const QString radar = FindGameFile(gameDir, QStringLiteral("radarcol.mul"));
    if (radar.isEmpty()) {
        result.message = QStringLiteral("%1 holds no radarcol.mul, which gives the map its colours.")
                             .arg(QDir::toNativeSeparators(gameDir));
        return result;
    }
    RadarColours colours;
    if (!colours.Open(radar, result.message))
        return result;
    if (!QDir().mkpath(outDir)) {
        result.message = QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(outDir));
        return result;
    }

    qint64 total = 0;
    for (const FacetSource& source : sources)
        total += Work(source);
    RunProgress run(progress, total);
    PackWriter writer(outDir, progress);
    for (const FacetSource& source : sources) {
        // One facet's files at a time: together they would fill the memory.
        QElapsedTimer clock;
        clock.start();
        OpenMaps maps(source);
        if (!OpenSource(maps, options, result.message)) {
            result.facets.clear();
            return result;
        }
        run.Advance(maps.size.Blocks() * kOpened);
        if (!DrawFacets(maps, colours, options, run, writer, clock, result)) {
            result.cancelled = progress.Cancelled();
            result.facets.clear();
            return result;
        }
    }
    if (!writer.Commit(result.message)) {
        result.facets.clear();
        return result;
    }
    result.files = FacetPackFiles(outDir, 0);
    result.ok = true;
    return result;
}
