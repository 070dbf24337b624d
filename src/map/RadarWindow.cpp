#include "map/RadarWindow.h"
#include "map/MapChatOverlay.h"
#include "map/MapView.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

RadarShape RadarShapeFor(bool squareRadar, bool desktopComposites) {
    if (squareRadar)
        return RadarShape::Rectangular;
    return desktopComposites ? RadarShape::RoundTranslucent : RadarShape::RoundMasked;
}

void CopyViewFields(const MapView& from, MapView& to) {
    to.style = from.style;
    to.zoom = from.zoom;
    to.zoom.Resize(to.width(), to.height());
    to.autoCentre = from.autoCentre;
    to.membersReady = from.membersReady;
    to.captionStyle = from.captionStyle;
    to.captionLength = from.captionLength;
    to.showDot = from.showDot;
    to.oneFont = from.oneFont;
    to.userColours = from.userColours;
    to.showMarkers = from.showMarkers;
    to.markerText = from.markerText;
    to.update();
}

namespace {
Qt::WindowFlags RadarFlags(RadarShape shape) {
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowStaysOnTopHint;
    if (shape != RadarShape::Rectangular)
        flags |= Qt::FramelessWindowHint;
    return flags;
}
} // namespace

RadarWindow::RadarWindow(MapView* view, RadarShape shape, const AppSettings& settings, const Clock& clock,
                         QAction* clickThrough)
    : QWidget(nullptr, RadarFlags(shape)), view(view), shape(shape) {
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    overlay = new MapChatOverlay(*view, settings, clock);
    view->radarMode = true;
    view->round = shape != RadarShape::Rectangular;
    setFocusProxy(view);
    connect(view, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    if (shape == RadarShape::RoundTranslucent)
        setAttribute(Qt::WA_TranslucentBackground);
    if (shape != RadarShape::Rectangular)
        view->installEventFilter(this);
    if (clickThrough) {
        view->windowActions = {clickThrough};
        SetClickThrough(clickThrough->isChecked());
        connect(clickThrough, &QAction::toggled, this, &RadarWindow::SetClickThrough);
    }
}

RadarWindow::~RadarWindow() {
    // The view goes first: it still sends events to this window's filter while it is destroyed.
    delete view;
}

void RadarWindow::SetClickThrough(bool on) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowTransparentForInput, on);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, on);
    // Changed in place: QWidget::setWindowFlags would hide and recreate the window.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
}

void RadarWindow::SetGameWindow(quint64 window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    gameWindow.reset(QWindow::fromWinId(WId(window)));
    winId();
    if (gameWindow && windowHandle())
        windowHandle()->setTransientParent(gameWindow.get());
}

void RadarWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit CloseRequested();
}

void RadarWindow::resizeEvent(QResizeEvent*) {
    if (shape == RadarShape::RoundMasked)
        setMask(QRegion(rect(), QRegion::Ellipse));
    else if (shape == RadarShape::RoundTranslucent)
        // Transparent corners take no clicks; the outset keeps the smooth edge unclipped.
        setMask(QRegion(rect().adjusted(-2, -2, 2, 2), QRegion::Ellipse) & QRegion(rect()));
}

bool RadarWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view)
        return false;
    if (event->type() == QEvent::Paint && shape == RadarShape::RoundTranslucent) {
        PaintRound(static_cast<QPaintEvent*>(event)->rect());
        return true;
    }
    return HandleDrag(event);
}

void RadarWindow::PaintRound(const QRect& exposed) {
    const qreal ratio = view->devicePixelRatioF();
    const QSize pixels = (QSizeF(view->size()) * ratio).toSize();
    QRect area = exposed;
    // The frame is kept between paints, so an update of a part of the radar paints only that.
    if (roundFrame.size() != pixels || roundFrame.devicePixelRatio() != ratio) {
        roundFrame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        roundFrame.setDevicePixelRatio(ratio);
        roundMask = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        roundMask.fill(Qt::transparent);
        QPainter disc(&roundMask);
        disc.setRenderHint(QPainter::Antialiasing);
        disc.setPen(Qt::NoPen);
        disc.setBrush(Qt::black);
        disc.drawEllipse(QRectF(QPointF(), QSizeF(pixels)));
        disc.end();
        roundMask.setDevicePixelRatio(ratio);
        area = view->rect();
    }
    QPainter painter(&roundFrame);
    view->PaintMap(painter, area); // clips to the area
    // Outside the disc becomes transparent, its edge partly so; then a thin rim.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, roundMask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 170), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(view->rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    painter.end();

    QPainter out(view);
    out.setCompositionMode(QPainter::CompositionMode_Source);
    out.drawImage(exposed.topLeft(), roundFrame,
                  QRectF(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio));
}

// A round radar has no caption: dragging it with the left button moves the window so that the
// point grabbed stays under the cursor. A click without a drag reaches the view as usual.
bool RadarWindow::HandleDrag(QEvent* event) {
    if (replaying)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        pressed = true;
        dragging = false;
        pressPoint = mouse->position().toPoint();
        pressGlobal = mouse->globalPosition().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint global = mouse->globalPosition().toPoint();
        if (!dragging && (global - pressGlobal).manhattanLength() < QApplication::startDragDistance())
            return true;
        if (!dragging) {
            dragging = true;
            // The window manager moves it where it can (Wayland allows nothing else).
            if (windowHandle() && windowHandle()->startSystemMove()) {
                pressed = false;
                return true;
            }
        }
        move(global - pressPoint);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed || mouse->button() != Qt::LeftButton)
            return false;
        pressed = false;
        if (dragging) {
            move(mouse->globalPosition().toPoint() - pressPoint);
            dragging = false;
            return true;
        }
        // A click: the view gets its press now, then the release.
        QMouseEvent press(QEvent::MouseButtonPress, mouse->position(), mouse->scenePosition(),
                          mouse->globalPosition(), Qt::LeftButton, Qt::LeftButton, mouse->modifiers());
        replaying = true;
        QCoreApplication::sendEvent(view, &press);
        replaying = false;
        return false;
    }
    default:
        return false;
    }
}
