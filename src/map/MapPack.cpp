/*
 * Reads the map at each zoom step from 8-bit bitmap files and copies pieces of it into RGB32
 * images. The four paths of the first facet come from the profile, and the files of other facets
 * are looked for in the same folder. SetFolder and ForgetFolder rewrite those settings and drop
 * every open file through CloseAll. Open checks a file through OpenStep and keeps it open with its
 * palette until the file's size or time changes or a read falls short. Extract works only on a
 * step Open has kept, and FolderProblem runs the same checks on a folder before it is used.
 */
#include "map/MapPack.h"
#include "common/AppSettings.h"
#include "image/BitmapFile.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

// File header, information header and a 256-colour palette, as the pack maker writes them.
constexpr qint64 kUsualPixelOffset = 14 + 40 + 256 * 4;

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

MapPack::MapPack(ProfileStore& store) : profile(store) {
    for (int i = 0; i < 4; ++i)
        names[i] = kMapPackFiles[i].Path(profile);
    CheckFullSize();
}

MapPack::~MapPack() = default;

QString MapPack::FileName(int index, int facet) const {
    if (facet == 0)
        return names[index];
    // Other facets have no setting of their own: their file is looked for beside the first facet's
    // first file.
    return QFileInfo(names[0]).dir().filePath(FacetPackFileName(facet, index));
}

void MapPack::SetFolder(const QString& folder) {
    for (int i = 0; i < 4; ++i) {
        names[i] = folder + '/' + QLatin1String(kMapPackFiles[i].fallback);
        kMapPackFiles[i].Write(profile, names[i]);
    }
    CloseAll();
}

void MapPack::ForgetFolder() {
    for (int i = 0; i < 4; ++i) {
        // The bare file name goes back into the profile, and names is read back through Path so it
        // holds whatever that resolves to.
        kMapPackFiles[i].Write(profile, QLatin1String(kMapPackFiles[i].fallback));
        names[i] = kMapPackFiles[i].Path(profile);
    }
    CloseAll();
}

void MapPack::CloseAll() {
    for (auto& facet : steps)
        for (auto& step : facet)
            step.reset();
    CheckFullSize();
}

void MapPack::CheckFullSize() {
    QFile file(names[0]);
    // fullSize tells whether the pack's first file opens; the QFile closes as it goes out of
    // scope.
    fullSize = file.open(QIODevice::ReadOnly);
}

MapPack::OpenResult MapPack::OpenStep(const QString& path, int index, int facet, Step& step,
                                      QString& message) {
    step.file.setFileName(path);
    if (!step.file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return OpenResult::Missing;
    const int width = StepWidth(index, facet), height = StepHeight(index, facet);
    const qint64 size = step.file.size();
    BitmapFileHeader header;
    QString unused;
    if (!ReadBitmapFileHeader(step.file, header, unused)) {
        // An unreadable header counts as cut short when the file is smaller than the usual header
        // and palette plus one byte per pixel: a 1024 x 1024 step needs 1078 + 1048576 = 1049654
        // bytes.
        const qint64 needed = kUsualPixelOffset + qint64(width) * height;
        message = size < needed
                      ? QStringLiteral("%1 is cut short: it holds %2 of the %3 bytes of the map at "
                                       "this zoom step.")
                            .arg(Shown(path), QString::number(size), QString::number(needed))
                      : QStringLiteral("%1 is not a bitmap file that Vantor can read.").arg(Shown(path));
        return OpenResult::Invalid;
    }
    const BitmapInfo& info = header.info;
    // Rows are read straight from the file, so only uncompressed bottom-up 8-bit files will do.
    if (info.bitsPerPixel != 8 || info.compression != BitmapCompression::None || info.topDown ||
        info.width != width || info.height != height || header.palette.isEmpty()) {
        // The %5 part names compression before top-down storage, and is empty when neither
        // applies.
        message =
            QStringLiteral("%1 is the wrong picture for this zoom step: it is %2 x %3 pixels with %4 bits "
                           "per pixel%5, and the step needs an uncompressed 8-bit bitmap of %6 x %7 pixels.")
                .arg(Shown(path), QString::number(info.width), QString::number(info.height),
                     QString::number(info.bitsPerPixel),
                     info.compression != BitmapCompression::None ? QStringLiteral(", compressed")
                     : info.topDown                              ? QStringLiteral(", stored top-down")
                                                                 : QString(),
                     QString::number(width), QString::number(height));
        return OpenResult::Invalid;
    }
    step.pixelOffset = header.pixelOffset;
    step.rowBytes = info.FileRowBytes();
    step.palette = header.palette;
    // Padding the palette with black to 256 entries lets Extract look up any byte value.
    step.palette.resize(256, qRgb(0, 0, 0));
    step.size = size;
    step.modified = QFileInfo(path).lastModified();
    return OpenResult::Opened;
}

bool MapPack::Changed(const Step& step) const {
    const QFileInfo now(step.file.fileName());
    return step.cutShort || now.size() != step.size || now.lastModified() != step.modified;
}

MapPack::OpenResult MapPack::Open(int index, QString& message, int facet) {
    std::unique_ptr<Step>& opened = steps[facet][index];
    // An open step is reused unless its file's size or time changed or a read fell short.
    if (opened && !Changed(*opened))
        return OpenResult::Opened;
    // Dropping the old step closes its file first. On Missing or Invalid the slot stays empty, and
    // message is set only for Invalid.
    opened.reset();
    auto step = std::make_unique<Step>();
    const OpenResult result = OpenStep(FileName(index, facet), index, facet, *step, message);
    // Only Felucca's files are named by the settings; another facet's damaged file is shown as
    // missing, and the folder stays for the facets whose files are good.
    if (result == OpenResult::Invalid && facet == 0)
        ForgetFolder();
    else if (result == OpenResult::Opened)
        opened = std::move(step);
    return result;
}

bool MapPack::Extract(int index, QPoint origin, QImage& target, int facet) const {
    Step* step = steps[facet][index].get();
    if (!step || target.format() != QImage::Format_RGB32)
        return false;
    const int width = StepWidth(index, facet), height = StepHeight(index, facet);
    // x0 and x1 bound the target columns that fall on the map: with a 1024-wide step, origin.x -10
    // and a 300-wide target they are 10 and 300, reading map columns 0 to 289.
    const int x0 = std::max(0, -origin.x());
    const int x1 = std::clamp(width - origin.x(), x0, target.width());
    const QRgb* palette = step->palette.constData();
    std::vector<uchar> row(size_t(std::max(0, x1 - x0)));
    for (int y = 0; y < target.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        // Each row is blacked first, so rows and columns outside the map, or past a failed read,
        // stay black.
        std::fill(out, out + target.width(), qRgb(0, 0, 0));
        const int mapRow = origin.y() + y;
        if (mapRow < 0 || mapRow >= height || x0 >= x1 || step->cutShort)
            continue;
        // Rows are stored bottom-up, so map row 0 is the file's last row; origin.x + x0 is the
        // first map column read, 0 when the origin lies left of the map.
        const qint64 at = step->pixelOffset + qint64(height - 1 - mapRow) * step->rowBytes + origin.x() + x0;
        const qint64 wanted = x1 - x0;
        if (!step->file.seek(at) || step->file.read(reinterpret_cast<char*>(row.data()), wanted) != wanted) {
            // A short read marks the step cut short: later rows are skipped, the call returns
            // false, and Changed makes the next Open reopen the file.
            step->cutShort = true;
            continue;
        }
        for (int x = x0; x < x1; ++x)
            out[x] = palette[row[size_t(x - x0)]];
    }
    return !step->cutShort;
}

QString MapPack::FolderProblem(const QString& folder) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return QStringLiteral("The folder %1 does not exist.").arg(Shown(folder));
    QStringList missing;
    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QLatin1String(kMapPackFiles[i].fallback));
        Step step;
        QString message;
        // Each file is checked at its usual name with the first facet's sizes, through a local
        // step whose file closes when the loop moves on.
        const OpenResult result = OpenStep(path, i, 0, step, message);
        if (result == OpenResult::Invalid)
            return message;
        // A missing first file is not listed; only the other three count towards the messages
        // below.
        if (result == OpenResult::Missing && i > 0)
            missing.append(QLatin1String(kMapPackFiles[i].fallback));
    }
    if (missing.size() == 3)
        return QStringLiteral("%1 holds no map pack: vellum2.bmp, vellum4.bmp and vellum8.bmp are not there.")
            .arg(Shown(folder));
    if (!missing.isEmpty())
        return QStringLiteral("%1 holds only part of a map pack: %2 missing.")
            .arg(Shown(folder), missing.join(QStringLiteral(", ")) +
                                    (missing.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")));
    return {};
}
