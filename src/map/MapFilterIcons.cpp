/*
 * Paints the filter tree's pictures and check boxes with QPainter through an icon engine, so each
 * is drawn at the size and device pixel ratio it is shown at instead of being scaled from a
 * bitmap. PaintedIcon wraps a paint function in PaintedIconEngine. The engine either paints onto
 * the caller's painter or renders into a transparent pixmap, and tells the function whether the
 * icon is in Selected mode. Every shape is laid out as fractions of the rectangle's width and
 * height, so one function serves any size.
 */
#include "map/MapFilterIcons.h"
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {
using PaintFunction = std::function<void(QPainter&, const QRectF&, bool selected)>;

// An icon painted on demand: painted straight onto the target, or into pixmaps made at the
// device pixel ratio asked for.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(PaintFunction function) : function(std::move(function)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Save and restore keep the antialiasing and the function's pens and brushes from leaking
        // into the caller's painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        function(*painter, rect, mode == QIcon::Selected);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // A plain pixmap is the scaled one at ratio 1.
        return scaledPixmap(size, mode, state, 1.0);
    }
    // `size` counts device pixels already; the painting is done in logical ones.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pixmap(size);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // Example: a 30 × 30 request at scale 2 gives a pixmap of 30 × 30 device pixels with ratio
        // 2, painted in a 15 × 15 logical rectangle.
        paint(&painter, QRect(QPoint(), (QSizeF(size) / scale).toSize()), mode, state);
        return pixmap;
    }
    // Each clone gets its own copy of the paint function.
    QIconEngine* clone() const override { return new PaintedIconEngine(function); }

private:
    PaintFunction function;
};

QIcon PaintedIcon(PaintFunction function) {
    return QIcon(new PaintedIconEngine(std::move(function)));
}

// A folder, open when selected.
void PaintGroup(QPainter& p, const QRectF& r, bool selected) {
    const qreal w = r.width(), h = r.height();
    const QPointF o = r.topLeft();
    // The pen is a fifteenth of the width, so the outline thickens with the icon.
    p.setPen(QPen(QColor(120, 85, 20), w / 15));
    p.setBrush(QColor(222, 178, 70));
    // The back outlines the whole folder, with its tab at the top left.
    QPainterPath back;
    back.moveTo(o + QPointF(w * 0.07, h * 0.22));
    back.lineTo(o + QPointF(w * 0.40, h * 0.22));
    back.lineTo(o + QPointF(w * 0.50, h * 0.33));
    back.lineTo(o + QPointF(w * 0.93, h * 0.33));
    back.lineTo(o + QPointF(w * 0.93, h * 0.85));
    back.lineTo(o + QPointF(w * 0.07, h * 0.85));
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 215, 110));
    // Open, the front is a flap slanted to the right; closed, it is a rectangle over the lower
    // part.
    if (selected) {
        QPolygonF lid{o + QPointF(w * 0.22, h * 0.47), o + QPointF(w * 0.98, h * 0.47),
                      o + QPointF(w * 0.85, h * 0.85), o + QPointF(w * 0.07, h * 0.85)};
        p.drawPolygon(lid);
    } else {
        p.drawRect(QRectF(o + QPointF(w * 0.07, h * 0.45), QSizeF(w * 0.86, h * 0.40)));
    }
}

// A globe with its meridian and equator; brighter when selected.
void PaintShard(QPainter& p, const QRectF& r, bool selected) {
    const qreal w = r.width();
    const QRectF ball = r.adjusted(w * 0.1, w * 0.1, -w * 0.1, -w * 0.1);
    p.setPen(QPen(QColor(20, 60, 120), w / 15));
    p.setBrush(selected ? QColor(110, 190, 255) : QColor(60, 130, 210));
    p.drawEllipse(ball);
    p.setBrush(Qt::NoBrush);
    // The inner ellipse, narrowed by 30% of the ball's width on each side, is the meridian.
    p.drawEllipse(ball.adjusted(ball.width() * 0.3, 0, -ball.width() * 0.3, 0));
    p.drawLine(QPointF(ball.left(), ball.center().y()), QPointF(ball.right(), ball.center().y()));
}

// A figure: head and shoulders; in gold when selected.
void PaintMember(QPainter& p, const QRectF& r, bool selected) {
    const qreal w = r.width(), h = r.height();
    const QPointF o = r.topLeft();
    p.setPen(QPen(QColor(40, 40, 40), w / 15));
    p.setBrush(selected ? QColor(240, 190, 40) : QColor(70, 160, 80));
    p.drawEllipse(QRectF(o + QPointF(w * 0.33, h * 0.08), QSizeF(w * 0.34, h * 0.34)));
    QPainterPath body;
    body.moveTo(o + QPointF(w * 0.12, h * 0.92));
    body.cubicTo(o + QPointF(w * 0.12, h * 0.45), o + QPointF(w * 0.88, h * 0.45),
                 o + QPointF(w * 0.88, h * 0.92));
    body.closeSubpath();
    p.drawPath(body);
}

void PaintCheck(QPainter& p, const QRectF& r, int state) {
    // States 2 and 4 carry the tick, 3 and 4 the mark for something ticked below, and 1 is a blank
    // box.
    const bool ticked = state == 2 || state == 4;
    const bool below = state == 3 || state == 4;
    const qreal w = r.width(), h = r.height();
    const QPointF o = r.topLeft();
    const QRectF box = r.adjusted(w * 0.07, h * 0.07, -w * 0.07, -h * 0.07);
    p.setPen(QPen(QColor(60, 60, 60), w / 14));
    p.setBrush(below ? QColor(200, 220, 245) : QColor(255, 255, 255));
    p.drawRoundedRect(box, w * 0.1, h * 0.1);
    if (below) {
        // Something below is ticked: a small square in the lower right corner.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 200));
        p.drawRect(QRectF(o + QPointF(w * 0.62, h * 0.62), QSizeF(w * 0.22, h * 0.22)));
    }
    if (ticked) {
        p.setPen(QPen(QColor(10, 120, 30), w * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{o + QPointF(w * 0.24, h * 0.52), o + QPointF(w * 0.42, h * 0.72),
                                 o + QPointF(w * 0.78, h * 0.26)});
    }
}
} // namespace

QIcon FilterPictureIcon(FilterPicture picture) {
    switch (picture) {
    case FilterPicture::Group:
        return PaintedIcon(PaintGroup);
    case FilterPicture::Shard:
        return PaintedIcon(PaintShard);
    case FilterPicture::Member:
        // Member, and any value outside the enum, fall through to the figure.
        break;
    }
    return PaintedIcon(PaintMember);
}

QIcon FilterCheckIcon(int state) {
    // The state is captured by value. The selected flag is ignored, so a box looks the same when
    // its entry is selected.
    return PaintedIcon([state](QPainter& p, const QRectF& r, bool) { PaintCheck(p, r, state); });
}
