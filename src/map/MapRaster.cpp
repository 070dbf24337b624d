#include "map/MapRaster.h"
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

// The vector helpers below live in this file only and are inlined: how a wider vector would be
// passed between files does not matter here.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {
// The patterns as bits, lowest first, and their lengths.
constexpr quint32 kPatternBits[] = {0x1, 0x1, 0x4f};
constexpr int kPatternLength[] = {1, 3, 9};
// A band's rows fit in a core's cache beside the masks; a band has at least a label's height.
constexpr qsizetype kBandBytes = 512 * 1024;
constexpr int kMinBandRows = 16;

// The blending helpers are inlined into each processor's copy of the row functions, so that
// they are built for its vectors too.
#define VANTOR_INLINE inline __attribute__((always_inline))

// Eight pixels, and the same as sixteen 16-bit halves: the blend multiplies two channels of
// each pixel at a time in 16-bit lanes.
using Pixels = quint32 __attribute__((vector_size(32)));
using Halves = quint16 __attribute__((vector_size(32)));

// x * factor / 255 for each channel, rounded; `factor` holds each pixel's factor in both halves.
VANTOR_INLINE Pixels ByteMul(Pixels x, Pixels factor) {
    Halves redBlue = Halves(x & 0x00ff00ff) * Halves(factor);
    Halves alphaGreen = Halves((x >> 8) & 0x00ff00ff) * Halves(factor);
    redBlue = (redBlue + (redBlue >> 8) + 0x80) >> 8;
    alphaGreen = (alphaGreen + (alphaGreen >> 8) + 0x80) & 0xff00;
    return Pixels(redBlue) | Pixels(alphaGreen);
}

VANTOR_INLINE Pixels BothHalves(Pixels x) {
    return x | x << 16;
}

// Source-over of premultiplied pixels onto opaque or premultiplied ones:
// s + d * (255 - alpha(s)) / 255 for each channel, rounded. A transparent source pixel leaves
// the target's exactly as it was.
VANTOR_INLINE Pixels Blend(Pixels source, Pixels target) {
    return source + ByteMul(target, BothHalves(255 - (source >> 24)));
}

// A mask's colours at each of the sixteen shares: entry i is the colour at alpha i / 15,
// premultiplied, the first eight in `low` and the rest in `high`.
struct ShareColours {
    Pixels low, high;
};

VANTOR_INLINE ShareColours SharesOf(QRgb colour) {
    constexpr Pixels kLow = {0, 17, 34, 51, 68, 85, 102, 119};
    const Pixels opaque = Pixels{} + colour;
    return {ByteMul(opaque, BothHalves(kLow)), ByteMul(opaque, BothHalves(kLow + 136))};
}

// The foreground's and the shadow's colours at every share.
struct Tint {
    ShareColours foreground, shadow;
};

// Eight bytes of a mask, one in the low byte of each pixel's lane: both halves of the eight
// bytes in every lane, each lane shifted to its own byte.
VANTOR_INLINE Pixels MaskLanes(const uchar* bytes) {
    quint64 eight;
    std::memcpy(&eight, bytes, sizeof eight);
    using Quads = quint64 __attribute__((vector_size(sizeof(Pixels))));
    const Pixels both = Pixels(Quads{} + eight);
    const Pixels spread = __builtin_shufflevector(both, both, 0, 0, 0, 0, 1, 1, 1, 1);
    return spread >> Pixels{0, 8, 16, 24, 0, 8, 16, 24} & 0xff;
}

// A mask's pixels in their colours, premultiplied: the foreground's and the shadow's shares
// (fifteenths, together at most one) pick their colours, whose sum is the pixel. No channel
// passes 255: a colour at share i is at most 17 i in each channel.
VANTOR_INLINE Pixels Tinted(Pixels mask, const Tint& tint) {
    return __builtin_shuffle(tint.foreground.low, tint.foreground.high, mask & 0xf) +
           __builtin_shuffle(tint.shadow.low, tint.shadow.high, mask >> 4);
}

// Built for the processor's widest vectors where the compiler can choose at run time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VANTOR_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VANTOR_VECTOR_CLONES
#endif

constexpr int kVectorPixels = sizeof(Pixels) / 4;

// Blends `width` x `height` pixels of a mask, from `mask` on, into `target`, in a foreground and
// a shadow colour. With `wholeVectors` the last vector of a row may reach past it: the mask's
// padding is transparent and the target has room there. The colours' tables are made here, in
// the processor's own vectors, once for all rows.
VANTOR_VECTOR_CLONES void BlendMask(uchar* target, qsizetype targetStride, const uchar* mask, qsizetype maskStride,
                                    int width, int height, bool wholeVectors, QRgb foreground, QRgb shadow) {
    const Tint tint{SharesOf(foreground), SharesOf(shadow)};
    const int end = wholeVectors ? width : width - width % kVectorPixels;
    for (int y = 0; y < height; ++y, target += targetStride, mask += maskStride) {
        auto* pixelsAt = reinterpret_cast<QRgb*>(target);
        int x = 0;
        for (; x < end; x += kVectorPixels) {
            quint64 eight;
            std::memcpy(&eight, mask + x, sizeof eight);
            if (!eight)
                continue; // eight transparent pixels, a third of a label's
            Pixels pixels;
            std::memcpy(&pixels, pixelsAt + x, sizeof pixels);
            pixels = Blend(Tinted(MaskLanes(mask + x), tint), pixels);
            std::memcpy(pixelsAt + x, &pixels, sizeof pixels);
        }
        if (x >= width)
            continue;
        // The last few pixels through a vector, the mask's missing bytes transparent.
        const int rest = width - x;
        uchar bytes[kVectorPixels] = {};
        Pixels pixels = {};
        for (int i = 0; i < rest; ++i) {
            bytes[i] = mask[x + i];
            pixels[i] = pixelsAt[x + i];
        }
        pixels = Blend(Tinted(MaskLanes(bytes), tint), pixels);
        for (int i = 0; i < rest; ++i)
            pixelsAt[x + i] = pixels[i];
    }
}

// The bands of a frame, taken in turn by the calling thread and the pool's threads. Held
// shared, so that a helper starting after every band is taken touches only this.
struct Bands {
    explicit Bands(int count) : count(count) {}
    const int count;
    std::atomic<int> next{0}, done{0};

    template <typename Work> void Take(const Work& work) {
        for (int band = next++; band < count; band = next++) {
            work(band);
            if (++done == count)
                done.notify_all();
        }
    }
};

QThreadPool& BandPool() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

// Runs work(band) for each band on the calling thread and the other cores, returning when all
// are drawn.
template <typename Work> void RunBands(int count, const Work& work) {
    auto bands = std::make_shared<Bands>(count);
    QThreadPool& pool = BandPool();
    const int helpers = std::min(count - 1, pool.maxThreadCount());
    // The helpers reach the work only through the bands they take, all done before returning.
    const Work* shared = &work;
    for (int i = 0; i < helpers; ++i)
        pool.start([bands, shared] { bands->Take(*shared); });
    bands->Take(work);
    for (int done = bands->done; done < count; done = bands->done)
        bands->done.wait(done);
}
} // namespace

QImage MapRaster::Mask(const QImage& twoTone) {
    const QImage drawn = twoTone.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Each row is followed by at least a vector less one of zeros.
    const qsizetype stride = (drawn.width() + 2 * kVectorPixels - 1) / kVectorPixels * kVectorPixels;
    auto* bytes = static_cast<uchar*>(std::calloc(size_t(stride * std::max(1, drawn.height())), 1));
    if (!bytes)
        return {};
    QImage mask(bytes, drawn.width(), drawn.height(), stride, QImage::Format_Grayscale8, std::free, bytes);
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        uchar* to = mask.scanLine(y);
        for (int x = 0; x < drawn.width(); ++x) {
            // The shadow's share is what the alpha holds beyond the foreground's, so both stay
            // within the alpha, whichever colour was drawn over the other.
            const int foreground = (qGreen(from[x]) * 15 + 127) / 255;
            const int shadow = std::max(0, (qAlpha(from[x]) * 15 + 127) / 255 - foreground);
            to[x] = uchar(shadow << 4 | foreground);
        }
    }
    return mask;
}

void MapRaster::AddMask(const QImage& mask, QPoint at, QRgb foreground, QRgb shadow) {
    Q_ASSERT(mask.format() == QImage::Format_Grayscale8);
    if (mask.isNull())
        return;
    const qsizetype stride = mask.bytesPerLine();
    steps.push_back({mask.constBits(), stride, at, at + QPoint(mask.width() - 1, mask.height() - 1), at.y(),
                     at.y() + mask.height() - 1, foreground | 0xff000000, shadow | 0xff000000, Dash::Solid, 0,
                     stride >= mask.width() + kVectorPixels - 1});
}

void MapRaster::AddLine(QPoint from, QPoint to, QRgb colour, Dash dash) {
    steps.push_back({nullptr, 0, from, to, std::min(from.y(), to.y()), std::max(from.y(), to.y()),
                     colour | 0xff000000, 0, dash, 0, false});
}

void MapRaster::AddPolyline(const QPoint* points, int count, QRgb colour, Dash dash) {
    int phase = 0;
    for (int i = 1; i < count; ++i) {
        AddLine(points[i - 1], points[i], colour, dash);
        steps.back().phase = phase;
        const QPoint d = points[i] - points[i - 1];
        phase = (phase + std::max(std::abs(d.x()), std::abs(d.y()))) % kPatternLength[int(dash)];
    }
}

void MapRaster::Paint(QPainter& painter, const QImage& background, const QRect& exposed) {
    QRect area = exposed & background.rect();
    bool direct = false;
    QPoint shift;
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        area &= clip.boundingRect();
        direct = clip.rectCount() <= 1;
    } else {
        direct = true;
    }
    if (area.isEmpty())
        return;
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform& transform = painter.deviceTransform();
    direct = direct && device && device->devType() == QInternal::Image &&
             transform.type() <= QTransform::TxTranslate && transform.dx() == std::trunc(transform.dx()) &&
             transform.dy() == std::trunc(transform.dy());
    QImage* image = direct ? static_cast<QImage*>(device) : nullptr;
    if (image &&
        (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied)) {
        // A widget's painter draws into its window's image at the widget's place, inside the
        // part of the window given to it.
        shift = QPoint(int(transform.dx()), int(transform.dy()));
        QRect inImage = area.translated(shift) & image->rect();
        const QRegion system = engine->systemClip();
        if (system.rectCount() <= 1) {
            if (!system.isEmpty())
                inImage &= system.boundingRect();
            Draw(background, *image, -shift, inImage.translated(-shift));
            return;
        }
    }
    if (scratch.size() != area.size())
        scratch = QImage(area.size(), QImage::Format_RGB32);
    Draw(background, scratch, area.topLeft(), area);
    painter.drawImage(area.topLeft(), scratch);
}

void MapRaster::Draw(const QImage& background, QImage& target, QPoint origin, const QRect& area) {
    if (area.isEmpty())
        return;
    // Bands small enough that their rows stay in the core's cache while the steps blend into
    // them; each band draws the steps that touch it, in the order recorded.
    const int rows = std::max(kMinBandRows, int(kBandBytes / (qsizetype(area.width()) * 4)));
    const int count = (area.height() + rows - 1) / rows;
    auto bandOf = [&](int y) { return std::clamp((y - area.top()) / rows, 0, count - 1); };
    bandStarts.assign(size_t(count) + 1, 0);
    for (const Step& step : steps)
        if (step.bottom >= area.top() && step.top <= area.bottom())
            for (int band = bandOf(step.top), last = bandOf(step.bottom); band <= last; ++band)
                ++bandStarts[size_t(band) + 1];
    for (int band = 0; band < count; ++band)
        bandStarts[size_t(band) + 1] += bandStarts[size_t(band)];
    bandSteps.resize(size_t(bandStarts[size_t(count)]));
    std::vector<int> next(bandStarts.begin(), bandStarts.end() - 1);
    for (int i = 0; i < int(steps.size()); ++i) {
        const Step& step = steps[size_t(i)];
        if (step.bottom >= area.top() && step.top <= area.bottom())
            for (int band = bandOf(step.top), last = bandOf(step.bottom); band <= last; ++band)
                bandSteps[size_t(next[size_t(band)]++)] = i;
    }
    RunBands(count, [&](int band) {
        const int top = area.top() + band * rows;
        DrawBand(background, target, origin,
                 QRect(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top)),
                 bandSteps.data() + bandStarts[size_t(band)],
                 bandStarts[size_t(band) + 1] - bandStarts[size_t(band)]);
    });
}

void MapRaster::DrawBand(const QImage& background, QImage& target, QPoint origin, const QRect& band,
                         const int* indices, int count) const {
    // The painter's own pixels: bits() would copy an image another holds, and the painter
    // would go on drawing into the old ones.
    uchar* const base = const_cast<uchar*>(target.constBits());
    const qsizetype bytesPerLine = target.bytesPerLine();
    auto at = [&](int x, int y) {
        return reinterpret_cast<QRgb*>(base + (y - origin.y()) * bytesPerLine) + (x - origin.x());
    };
    const int left = band.left(), right = band.right(), top = band.top(), bottom = band.bottom();
    for (int y = top; y <= bottom; ++y)
        std::memcpy(at(left, y), reinterpret_cast<const QRgb*>(background.constScanLine(y)) + left,
                    size_t(band.width()) * 4);
    // The steps and their masks are read from memory the caches lost them to since they were
    // recorded: the rows of the mask a few steps ahead are asked for while this one blends, and
    // the step itself some more steps ahead, to be there when its rows are asked for.
    constexpr int kAhead = 4, kStepAhead = 16;
    auto prefetch = [&](const Step& step) {
        if (!step.bytes)
            return;
        const int y0 = std::max(top, step.a.y()), y1 = std::min(bottom, step.b.y());
        const int x0 = std::max(left, step.a.x()) - step.a.x(), x1 = std::min(right, step.b.x()) - step.a.x();
        for (int y = y0; y <= y1; ++y) {
            const uchar* row = step.bytes + qsizetype(y - step.a.y()) * step.stride;
            for (int x = x0; x <= x1; x += 64)
                __builtin_prefetch(row + x);
            __builtin_prefetch(row + x1);
        }
    };
    for (int i = 0; i < std::min(kAhead, count); ++i)
        prefetch(steps[size_t(indices[i])]);
    for (const int* index = indices; index != indices + count; ++index) {
        const Step& step = steps[size_t(*index)];
        if (index + kStepAhead < indices + count)
            __builtin_prefetch(&steps[size_t(index[kStepAhead])]);
        if (index + kAhead < indices + count)
            prefetch(steps[size_t(index[kAhead])]);
        if (step.bytes) {
            const int x0 = std::max(left, step.a.x()), x1 = std::min(right, step.b.x());
            const int y0 = std::max(top, step.a.y()), y1 = std::min(bottom, step.b.y());
            const int count = x1 - x0 + 1;
            const bool wholeVectors =
                step.padded && x0 + (count + kVectorPixels - 1) / kVectorPixels * kVectorPixels - 1 <= right;
            if (x0 <= x1 && y0 <= y1)
                BlendMask(reinterpret_cast<uchar*>(at(x0, y0)), bytesPerLine,
                          step.bytes + qsizetype(y0 - step.a.y()) * step.stride + (x0 - step.a.x()), step.stride,
                          count, y1 - y0 + 1, wholeVectors, step.colour, step.shadow);
            continue;
        }
        if (std::max(step.a.x(), step.b.x()) < left || std::min(step.a.x(), step.b.x()) > right)
            continue;
        const int dx = step.b.x() - step.a.x(), dy = step.b.y() - step.a.y();
        const int length = std::max(std::abs(dx), std::abs(dy));
        // Only the run of steps inside the band, widened by one for rounding; each pixel is
        // checked against the band.
        int first = 0, last = length;
        auto narrow = [&](int from, int delta, int low, int high) {
            if (delta == 0)
                return;
            double t0 = double(low - from) * length / delta, t1 = double(high - from) * length / delta;
            if (t0 > t1)
                std::swap(t0, t1);
            first = std::max(first, int(std::floor(t0)) - 1);
            last = std::min(last, int(std::ceil(t1)) + 1);
        };
        narrow(step.a.x(), dx, left, right);
        narrow(step.a.y(), dy, top, bottom);
        // Fixed point with 32 fractional bits, rounded to the nearest pixel.
        const qint64 stepX = length ? (qint64(dx) << 32) / length : 0,
                     stepY = length ? (qint64(dy) << 32) / length : 0;
        qint64 x = (qint64(step.a.x()) << 32) + (qint64(1) << 31) + stepX * first;
        qint64 y = (qint64(step.a.y()) << 32) + (qint64(1) << 31) + stepY * first;
        const quint32 pattern = kPatternBits[int(step.dash)];
        const int period = kPatternLength[int(step.dash)];
        int phase = (step.phase + first) % period;
        for (int i = first; i <= last;
             ++i, x += stepX, y += stepY, phase = phase + 1 == period ? 0 : phase + 1) {
            const int px = int(x >> 32), py = int(y >> 32);
            if ((pattern >> phase & 1) && px >= left && px <= right && py >= top && py <= bottom)
                *at(px, py) = step.colour;
        }
    }
}
