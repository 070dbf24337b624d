#include "mappack/MapPackMaker.h"

#include "common/OwnerOnly.h"
#include "mappack/GameFile.h"
#include "mappack/IndexedBmp.h"
#include "mappack/MapBlocks.h"
#include "mappack/Palette.h"
#include "mappack/RadarColours.h"
#include "mappack/Statics.h"
#include "mappack/WorldRenderer.h"

#include <QDir>
#include <QSaveFile>
#include <memory>

namespace {

// Progress in percent at the end of each stage.
constexpr int kOpened = 3;
constexpr int kRendered = 60;
constexpr int kPaletteChosen = 65;
constexpr int kWritten = 100;

bool OpenMap(const QString& gameDir, MapBlocks& blocks, QString& message) {
    if (!QDir(gameDir).exists()) {
        message = QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(gameDir));
        return false;
    }
    // Newer clients read the packaged map and may leave an outdated map0.mul beside it.
    if (const QString uop = FindGameFile(gameDir, QStringLiteral("map0LegacyMUL.uop")); !uop.isEmpty())
        return blocks.OpenUop(uop, message);
    if (const QString mul = FindGameFile(gameDir, QStringLiteral("map0.mul")); !mul.isEmpty())
        return blocks.OpenMul(mul, message);
    message = QStringLiteral("%1 holds neither map0LegacyMUL.uop nor map0.mul. Choose the folder the game "
                             "is installed in.")
                  .arg(QDir::toNativeSeparators(gameDir));
    return false;
}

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

    // Writes step `step` (0 = 1:1) into its temporary file.
    bool WriteStep(int step, const WorldPicture& world, PaletteMapper& mapper, QString& message) {
        const int factor = 1 << step;
        auto file = std::make_unique<QSaveFile>(m_dir.filePath(MapPackFileName(step)));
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

    // Replaces the old files with the new ones, now that all four are written.
    bool Commit(QStringList& paths, QString& message) {
        for (const std::unique_ptr<QSaveFile>& file : m_files) {
            if (!file->commit()) {
                message = WriteError(*file);
                return false;
            }
            paths.append(QFileInfo(file->fileName()).absoluteFilePath());
        }
        return true;
    }

private:
    QDir m_dir;
    const MapPackProgress& m_progress;
    std::vector<std::unique_ptr<QSaveFile>> m_files;
};

} // namespace

MapPackResult MakeMapPack(const QString& gameDir, const QString& outDir, const MapPackOptions& options,
                          const MapPackProgress& progress) {
    MapPackResult result;
    MapBlocks blocks;
    RadarColours colours;
    if (!OpenMap(gameDir, blocks, result.message))
        return result;
    const QString radar = FindGameFile(gameDir, QStringLiteral("radarcol.mul"));
    if (radar.isEmpty()) {
        result.message = QStringLiteral("%1 holds no radarcol.mul, which gives the map its colours.")
                             .arg(QDir::toNativeSeparators(gameDir));
        return result;
    }
    if (!colours.Open(radar, result.message))
        return result;
    std::unique_ptr<Statics> statics;
    const QString index = FindGameFile(gameDir, QStringLiteral("staidx0.mul"));
    const QString data = FindGameFile(gameDir, QStringLiteral("statics0.mul"));
    result.staticsMissing = options.statics && (index.isEmpty() || data.isEmpty());
    if (options.statics && !result.staticsMissing) {
        statics = std::make_unique<Statics>();
        if (!statics->Open(index, data, blocks.BlockColumns(), result.message))
            return result;
    }
    if (!QDir().mkpath(outDir)) {
        result.message = QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(outDir));
        return result;
    }
    progress.Report(kOpened);

    WorldPicture world;
    RenderOptions render;
    render.shading = options.shading;
    if (!RenderWorld(blocks, colours, statics.get(), render, progress, kOpened, kRendered, world)) {
        result.cancelled = true;
        return result;
    }
    PaletteMapper mapper(MedianCutPalette(world.histogram));
    progress.Report(kPaletteChosen);

    PackWriter writer(outDir, progress);
    for (int step = 0; step < kMapPackSteps; ++step) {
        if (!writer.WriteStep(step, world, mapper, result.message)) {
            result.cancelled = progress.Cancelled();
            return result;
        }
        // The 1:1 file is as large as the three others together.
        progress.Report(kPaletteChosen + (kWritten - kPaletteChosen) * (step == 0 ? 2 : 2 + step) / 5);
    }
    if (!writer.Commit(result.files, result.message))
        return result;
    result.ok = true;
    return result;
}
