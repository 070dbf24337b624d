#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <initializer_list>
#include <vector>

class QPainter;

// The moving layers of a map frame as lists of simple steps: two-colour masks blended at whole
// pixels and one-pixel lines with a dash pattern. They are recorded first, and then drawn
// straight into the frame's pixels in bands of rows on every core, each band first taking its
// rows of the background: the frame is written once, and no per-call painter cost.
class MapRaster {
public:
    // The dash patterns of the cosmetic pens they stand for: dots 1 on 2 off, dash-dot 4, 2, 1, 2.
    enum class Dash : quint8 { Solid, Dot, DashDot };

    // A picture of two colours (a label's text over its shadow, a dot, a flag) as a mask of a
    // byte a pixel, a quarter of a premultiplied image's memory and drawn in any two colours:
    // `twoTone` is the picture drawn in pure green (the foreground) and pure red (the shadow) on
    // transparent. Each byte holds the foreground's share of the pixel in its low four bits and
    // the shadow's in its high four, in fifteenths. Each row is followed by transparent padding,
    // so that rows are blended in whole vectors.
    static QImage Mask(const QImage& twoTone);
    // Where a mask's bytes are and its size, read from its image once: all a step needs. The
    // image must live until the frame is drawn.
    struct MaskView {
        const uchar* bytes = nullptr;
        qsizetype stride = 0;
        QSize size;
        bool padded = false; // made by Mask: whole vectors may be read
    };
    static MaskView ViewOf(const QImage& mask);

    // The steps of one layer of the frame, in view pixels, drawn in the order added. Layers are
    // recorded apart, each on one thread (any), and drawn in the order Paint is given them.
    class Layer {
    public:
        void Clear() {
            steps.clear();
            sortedFor = {};
        }
        // A mask with its top-left pixel at `at`, in a foreground and a shadow colour. Its bytes
        // are read when the frame is drawn: the image's data must live until then (the
        // MapSprites caches keep it).
        void AddMask(const MaskView& mask, QPoint at, QRgb foreground, QRgb shadow);
        // A line from `from` to `to`, both ends included, in an opaque colour.
        void AddLine(QPoint from, QPoint to, QRgb colour, Dash dash = Dash::Solid);
        // Lines through `points` in turn, the pattern running on from one to the next.
        void AddPolyline(const QPoint* points, int count, QRgb colour, Dash dash);
        // Sorts the steps into the bands of rows of a view of `view` pixels, which Paint does
        // for a layer not sorted for its view: ahead of it, on the thread that recorded them.
        void SortIntoBands(QSize view);

    private:
        friend class MapRaster;
        // A cache line each.
        struct alignas(64) Step {
            // A mask's first row and bytes a row; null for a line.
            const uchar* bytes;
            qsizetype stride;
            QPoint a, b;         // a mask's top-left and bottom-right pixels; a line's ends
            int top, bottom;     // the rows it touches
            QRgb colour, shadow; // a line's colour; a mask's colours
            Dash dash;
            int phase;   // where in its pattern a line starts
            bool padded; // made by Mask: whole vectors may be read
        };
        std::vector<Step> steps;
        // The view the steps were sorted for, empty when they are not; the steps touching band
        // i are bandSteps[bandStarts[i]..bandStarts[i + 1]), in the order recorded.
        QSize sortedFor;
        std::vector<int> bandStarts;
        std::vector<const Step*> bandSteps;
    };

    // Draws the exposed view rectangle into a painter: the background's pixels of it, then the
    // layers' steps. Straight into the painter's image where it is one (RGB32 or premultiplied
    // ARGB32, moved by whole pixels, not scaled); otherwise through a scratch image drawn with
    // the painter. `background` is in view pixels, the size of the view.
    void Paint(QPainter& painter, const QImage& background, const QRect& exposed,
               std::initializer_list<Layer*> layers);

private:
    using Step = Layer::Step;
    // The rows of a band of a view `width` pixels wide: small enough that they stay in a core's
    // cache while the steps blend into them. Band i starts at row i times this.
    static int BandRows(int width);
    // Draws the view rectangle `area` into `target`, whose pixel (0, 0) is view point `origin`.
    static void Draw(const QImage& background, QImage& target, QPoint origin, const QRect& area,
                     std::initializer_list<Layer*> layers);
    // Draws band `index` of the layers, the rows `rows` of it, into the target.
    static void DrawBand(const QImage& background, QImage& target, QPoint origin, const QRect& rows,
                         int index, std::initializer_list<Layer*> layers);

    QImage scratch;
};
