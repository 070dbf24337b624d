#include "map/MapRaster.h"
#include "common/AllCores.h"
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// The patterns as bits, lowest first, and their lengths.
constexpr quint32 kPatternBits[] = {0x1, 0x1, 0x4f};
constexpr int kPatternLength[] = {1, 3, 9};
// A band's rows fit in a core's cache beside the masks; a band has at least a label's height.
constexpr qsizetype kBandBytes = 512 * 1024;
constexpr int kMinBandRows = 16;
constexpr size_t kCacheLine = 64;

// Masks are blended sixteen pixels at a time where the processor has AVX-512 (chosen at run
// time, which GCC can build for).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VANTOR_WIDE_VECTORS
#endif

// The blending helpers are inlined into each processor's copy of the mask function, so that
// they are built for its vectors too.
#define VANTOR_INLINE inline __attribute__((always_inline))

// A mask to blend: `width` x `height` pixels of it from `mask` on, into `target`, in a
// foreground and a shadow colour. The last vector of a row may reach past it where the mask is
// `padded` (transparent bytes follow) and the target row has `room` pixels.
struct MaskBlend {
    uchar* target;
    qsizetype targetStride;
    const uchar* mask;
    qsizetype maskStride;
    int width, height;
    bool padded;
    int room;
    QRgb foreground, shadow;
};

// The vectors of N pixels, and the same as 2N 16-bit halves: the blend multiplies two
// channels of each pixel at a time in 16-bit lanes. Eight pixels where vectors have 256 bits,
// sixteen where 512.
template <int N> struct VectorTypes;

template <> struct VectorTypes<8> {
    using Pixels = quint32 __attribute__((vector_size(32)));
    using Halves = quint16 __attribute__((vector_size(32)));
    // The alpha of each share a lane can pick: lane i holds i / 15.
    static constexpr Pixels kShareAlpha = {0, 17, 34, 51, 68, 85, 102, 119};

    // Eight bytes of a mask, one in the low byte of each pixel's lane: both halves of the eight
    // bytes in four lanes each, each lane shifted to its own byte.
    static VANTOR_INLINE Pixels MaskLanes(const uchar* bytes) {
        quint64 eight;
        std::memcpy(&eight, bytes, sizeof eight);
        using Quads = quint64 __attribute__((vector_size(32)));
        const Pixels both = Pixels(Quads{eight});
        return __builtin_shufflevector(both, both, 0, 0, 0, 0, 1, 1, 1, 1) >>
                   Pixels{0, 8, 16, 24, 0, 8, 16, 24} &
               0xff;
    }
};

#ifdef VANTOR_WIDE_VECTORS
template <> struct VectorTypes<16> {
    using Pixels = quint32 __attribute__((vector_size(64)));
    using Halves = quint16 __attribute__((vector_size(64)));
    static constexpr Pixels kShareAlpha = {0,   17,  34,  51,  68,  85,  102, 119,
                                           136, 153, 170, 187, 204, 221, 238, 255};

    // Sixteen bytes of a mask, as MaskLanes of eight.
    static VANTOR_INLINE Pixels MaskLanes(const uchar* bytes) {
        quint64 sixteen[2];
        std::memcpy(sixteen, bytes, sizeof sixteen);
        using Quads = quint64 __attribute__((vector_size(64)));
        const Pixels both = Pixels(Quads{sixteen[0], sixteen[1]});
        return __builtin_shufflevector(both, both, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3) >>
                   Pixels{0, 8, 16, 24, 0, 8, 16, 24, 0, 8, 16, 24, 0, 8, 16, 24} &
               0xff;
    }
};
#endif

template <int N> struct Vectors : VectorTypes<N> {
    using Pixels = typename VectorTypes<N>::Pixels;
    using Halves = typename VectorTypes<N>::Halves;
    using VectorTypes<N>::MaskLanes;

    // x * factor / 255 for each channel, rounded; `factor` holds each pixel's factor in both
    // halves.
    static VANTOR_INLINE Pixels ByteMul(Pixels x, Pixels factor) {
        Halves redBlue = Halves(x & 0x00ff00ff) * Halves(factor);
        Halves alphaGreen = Halves((x >> 8) & 0x00ff00ff) * Halves(factor);
        redBlue = (redBlue + (redBlue >> 8) + 0x80) >> 8;
        alphaGreen = (alphaGreen + (alphaGreen >> 8) + 0x80) & 0xff00;
        return Pixels(redBlue) | Pixels(alphaGreen);
    }

    static VANTOR_INLINE Pixels BothHalves(Pixels x) { return x | x << 16; }

    // Source-over of premultiplied pixels onto opaque or premultiplied ones:
    // s + d * (255 - alpha(s)) / 255 for each channel, rounded. A transparent source pixel
    // leaves the target's exactly as it was.
    static VANTOR_INLINE Pixels Blend(Pixels source, Pixels target) {
        return source + ByteMul(target, BothHalves(255 - (source >> 24)));
    }

    // A colour at each of the sixteen shares: entry i is the colour at alpha i / 15,
    // premultiplied; the first N entries in `low`, the rest (with eight lanes) in `high`. And
    // the colour itself, opaque, in every lane.
    struct Shares {
        Pixels low, high, opaque;
    };

    static VANTOR_INLINE Shares SharesOf(QRgb colour) {
        constexpr Pixels alpha = VectorTypes<N>::kShareAlpha;
        const Pixels opaque = Pixels{} + colour;
        return {ByteMul(opaque, BothHalves(alpha)),
                N < 16 ? ByteMul(opaque, BothHalves(alpha + N * 17)) : Pixels{}, opaque};
    }

    // A mask's pixels in their colours, premultiplied: the foreground's and the shadow's shares
    // (fifteenths, together at most one) pick their colours, whose sum is the pixel. No channel
    // passes 255: a colour at share i is at most 17 i in each channel.
    static VANTOR_INLINE Pixels Tinted(Pixels mask, const Shares& foreground, const Shares& shadow) {
#if defined(__GNUC__) && !defined(__clang__)
        return __builtin_shuffle(foreground.low, foreground.high, mask & 0xf) +
               __builtin_shuffle(shadow.low, shadow.high, mask >> 4);
#else
        // Without a shuffle by lanes chosen at run time, the same colours are worked out.
        return ByteMul(foreground.opaque, BothHalves((mask & 0xf) * 17)) +
               ByteMul(shadow.opaque, BothHalves((mask >> 4) * 17));
#endif
    }

    static VANTOR_INLINE void BlendMask(const MaskBlend& job) {
        uchar* target = job.target;
        const uchar* mask = job.mask;
        const int width = job.width;
        const Shares foreground = SharesOf(job.foreground), shadow = SharesOf(job.shadow);
        const int whole = (width + N - 1) / N * N;
        const int end = job.padded && whole <= job.room ? width : width - width % N;
        for (int y = 0; y < job.height; ++y, target += job.targetStride, mask += job.maskStride) {
            auto* pixelsAt = reinterpret_cast<QRgb*>(target);
            int x = 0;
            for (; x < end; x += N) {
                quint64 eight[N / 8], any = 0;
                std::memcpy(eight, mask + x, sizeof eight);
                for (quint64 part : eight)
                    any |= part;
                if (!any)
                    continue; // transparent pixels, a third of a label's
                Pixels pixels;
                std::memcpy(&pixels, pixelsAt + x, sizeof pixels);
                pixels = Blend(Tinted(MaskLanes(mask + x), foreground, shadow), pixels);
                std::memcpy(pixelsAt + x, &pixels, sizeof pixels);
            }
            if (x >= width)
                continue;
            // The last few pixels through a vector, the mask's missing bytes transparent.
            const int rest = width - x;
            uchar bytes[N] = {};
            Pixels pixels = {};
            for (int i = 0; i < rest; ++i) {
                bytes[i] = mask[x + i];
                pixels[i] = pixelsAt[x + i];
            }
            pixels = Blend(Tinted(MaskLanes(bytes), foreground, shadow), pixels);
            for (int i = 0; i < rest; ++i)
                pixelsAt[x + i] = pixels[i];
        }
    }
};

// The widest vector, in pixels: masks are padded for it.
constexpr int kWidestVector = 16;

// Blends a mask in the processor's widest vectors: sixteen pixels with AVX-512, else eight,
// built for AVX2 too where the compiler can choose at run time. VANTOR_NARROW_VECTORS chooses
// eight on any processor, to compare them or test them there.
#ifdef VANTOR_WIDE_VECTORS
__attribute__((target("arch=x86-64-v4"))) void BlendMaskWide(const MaskBlend& job) {
    Vectors<16>::BlendMask(job);
}

__attribute__((target_clones("avx2", "default"))) void BlendMaskNarrow(const MaskBlend& job) {
    Vectors<8>::BlendMask(job);
}

void BlendMask(const MaskBlend& job) {
    static const bool wide =
        __builtin_cpu_supports("x86-64-v4") && qEnvironmentVariableIsEmpty("VANTOR_NARROW_VECTORS");
    (wide ? BlendMaskWide : BlendMaskNarrow)(job);
}
#else
void BlendMask(const MaskBlend& job) {
    Vectors<8>::BlendMask(job);
}
#endif

} // namespace

QImage MapRaster::Mask(const QImage& twoTone) {
    const QImage drawn = twoTone.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Each row is followed by at least the widest vector less one of zeros.
    const qsizetype stride = (drawn.width() + 2 * kWidestVector - 1) / kWidestVector * kWidestVector;
    // Rows start on cache lines, so that a label's row is read in as few as it can be.
    const size_t size =
        size_t(stride * std::max(1, drawn.height()) + kCacheLine - 1) / kCacheLine * kCacheLine;
    auto* bytes = static_cast<uchar*>(std::aligned_alloc(kCacheLine, size));
    if (!bytes)
        return {};
    std::memset(bytes, 0, size);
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

MapRaster::MaskView MapRaster::ViewOf(const QImage& mask) {
    Q_ASSERT(mask.isNull() || mask.format() == QImage::Format_Grayscale8);
    if (mask.isNull())
        return {};
    return {mask.constBits(), mask.bytesPerLine(), mask.size(),
            mask.bytesPerLine() >= mask.width() + kWidestVector - 1};
}

void MapRaster::Layer::AddMask(const MaskView& mask, QPoint at, QRgb foreground, QRgb shadow) {
    if (!mask.bytes)
        return;
    sortedFor = {};
    const QPoint last = at + QPoint(mask.size.width() - 1, mask.size.height() - 1);
    steps.push_back({mask.bytes, mask.stride, at, last, at.y(), last.y(), foreground | 0xff000000,
                     shadow | 0xff000000, Dash::Solid, 0, mask.padded});
}

void MapRaster::Layer::AddLine(QPoint from, QPoint to, QRgb colour, Dash dash) {
    sortedFor = {};
    steps.push_back({nullptr, 0, from, to, std::min(from.y(), to.y()), std::max(from.y(), to.y()),
                     colour | 0xff000000, 0, dash, 0, false});
}

void MapRaster::Layer::AddPolyline(const QPoint* points, int count, QRgb colour, Dash dash) {
    int phase = 0;
    for (int i = 1; i < count; ++i) {
        AddLine(points[i - 1], points[i], colour, dash);
        steps.back().phase = phase;
        const QPoint d = points[i] - points[i - 1];
        phase = (phase + std::max(std::abs(d.x()), std::abs(d.y()))) % kPatternLength[int(dash)];
    }
}

void MapRaster::Layer::SortIntoBands(QSize view) {
    sortedFor = view;
    const int rows = BandRows(view.width());
    const int count = std::max(1, (view.height() + rows - 1) / rows);
    auto forBands = [&](auto visit) {
        for (const Step& step : steps)
            if (step.bottom >= 0 && step.top < view.height())
                for (int band = std::max(0, step.top / rows), last = std::min(count - 1, step.bottom / rows);
                     band <= last; ++band)
                    visit(band, &step);
    };
    bandStarts.assign(size_t(count) + 1, 0);
    forBands([&](int band, const Step*) { ++bandStarts[size_t(band) + 1]; });
    for (int band = 0; band < count; ++band)
        bandStarts[size_t(band) + 1] += bandStarts[size_t(band)];
    bandSteps.resize(size_t(bandStarts[size_t(count)]));
    std::vector<int> next(bandStarts.begin(), bandStarts.end() - 1);
    forBands([&](int band, const Step* step) { bandSteps[size_t(next[size_t(band)]++)] = step; });
}

int MapRaster::BandRows(int width) {
    return std::max(kMinBandRows, int(kBandBytes / (qsizetype(std::max(1, width)) * 4)));
}

void MapRaster::Paint(QPainter& painter, const QImage& background, const QRect& exposed,
                      std::initializer_list<Layer*> layers) {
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
            Draw(background, *image, -shift, inImage.translated(-shift), layers);
            return;
        }
    }
    if (scratch.size() != area.size())
        scratch = QImage(area.size(), QImage::Format_RGB32);
    Draw(background, scratch, area.topLeft(), area, layers);
    painter.drawImage(area.topLeft(), scratch);
}

void MapRaster::Draw(const QImage& background, QImage& target, QPoint origin, const QRect& area,
                     std::initializer_list<Layer*> layers) {
    if (area.isEmpty())
        return;
    // The layers not sorted by those who recorded them are sorted here, each on a core.
    std::vector<Layer*> unsorted;
    for (Layer* layer : layers)
        if (layer->sortedFor != background.size())
            unsorted.push_back(layer);
    RunOnAllCores(int(unsorted.size()),
                  [&](int i) { unsorted[size_t(i)]->SortIntoBands(background.size()); });
    const int rows = BandRows(background.width());
    const int first = area.top() / rows;
    RunOnAllCores(area.bottom() / rows - first + 1, [&](int i) {
        const int band = first + i;
        const QRect bandRows(0, band * rows, background.width(), rows);
        DrawBand(background, target, origin, bandRows & area, band, layers);
    });
}

void MapRaster::DrawBand(const QImage& background, QImage& target, QPoint origin, const QRect& rows,
                         int index, std::initializer_list<Layer*> layers) {
    // The painter's own pixels: bits() would copy an image another holds, and the painter
    // would go on drawing into the old ones.
    uchar* const base = const_cast<uchar*>(target.constBits());
    const qsizetype bytesPerLine = target.bytesPerLine();
    auto at = [&](int x, int y) {
        return reinterpret_cast<QRgb*>(base + (y - origin.y()) * bytesPerLine) + (x - origin.x());
    };
    const int left = rows.left(), right = rows.right(), top = rows.top(), bottom = rows.bottom();
    for (int y = top; y <= bottom; ++y)
        std::memcpy(at(left, y), reinterpret_cast<const QRgb*>(background.constScanLine(y)) + left,
                    size_t(rows.width()) * 4);

    auto drawMask = [&](const Step& step) {
        const int x0 = std::max(left, step.a.x()), x1 = std::min(right, step.b.x());
        const int y0 = std::max(top, step.a.y()), y1 = std::min(bottom, step.b.y());
        if (x0 <= x1 && y0 <= y1)
            BlendMask({reinterpret_cast<uchar*>(at(x0, y0)), bytesPerLine,
                       step.bytes + qsizetype(y0 - step.a.y()) * step.stride + (x0 - step.a.x()), step.stride,
                       x1 - x0 + 1, y1 - y0 + 1, step.padded, right - x0 + 1, step.colour, step.shadow});
    };
    auto drawLine = [&](const Step& step) {
        if (std::max(step.a.x(), step.b.x()) < left || std::min(step.a.x(), step.b.x()) > right)
            return;
        const int dx = step.b.x() - step.a.x(), dy = step.b.y() - step.a.y();
        const int length = std::max(std::abs(dx), std::abs(dy));
        // Only the run of steps inside the band, widened by one for rounding, where the line
        // leaves it (most lines are short and lie inside); each pixel is checked against the band.
        int first = 0, last = length;
        const bool inside = std::min(step.a.x(), step.b.x()) >= left &&
                            std::max(step.a.x(), step.b.x()) <= right && step.top >= top &&
                            step.bottom <= bottom;
        auto narrow = [&](int from, int delta, int low, int high) {
            if (delta == 0)
                return;
            double t0 = double(low - from) * length / delta, t1 = double(high - from) * length / delta;
            if (t0 > t1)
                std::swap(t0, t1);
            first = std::max(first, int(std::floor(t0)) - 1);
            last = std::min(last, int(std::ceil(t1)) + 1);
        };
        if (!inside) {
            narrow(step.a.x(), dx, left, right);
            narrow(step.a.y(), dy, top, bottom);
        }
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
    };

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
    for (const Layer* layer : layers) {
        const Step* const* steps = layer->bandSteps.data() + layer->bandStarts[size_t(index)];
        const int count = layer->bandStarts[size_t(index) + 1] - layer->bandStarts[size_t(index)];
        for (int i = 0; i < std::min(kAhead, count); ++i)
            prefetch(*steps[i]);
        for (int i = 0; i < count; ++i) {
            if (i + kStepAhead < count)
                __builtin_prefetch(steps[i + kStepAhead]);
            if (i + kAhead < count)
                prefetch(*steps[i + kAhead]);
            if (steps[i]->bytes)
                drawMask(*steps[i]);
            else
                drawLine(*steps[i]);
        }
    }
}
