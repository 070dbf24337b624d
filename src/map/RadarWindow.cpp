#include "map/RadarWindow.h"
#include "common/ProfileStore.h"
#include "map/MapChatOverlay.h"
#include "map/MapCommands.h"
#include "map/MapView.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

RadarShape RadarShapeFor(bool squareRadar, bool desktopComposites) {
    if (squareRadar)
        return RadarShape::Rectangular;
    return desktopComposites ? RadarShape::RoundTranslucent : RadarShape::RoundMasked;
}

void CopyViewFields(const MapView& from, MapView& to) {
    to.style = from.style;
    to.facet = from.facet;
    to.ShowWorld(from.viewport.Scale(), from.viewport.Centre());
    to.SetFollowing(from.AutoCentre(), from.FollowedNick());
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
const QString kRadar = QStringLiteral("Radar");
const QString kGeometryKey = QStringLiteral("Geometry");
const QString kOpacityKey = QStringLiteral("Opacity");
constexpr int kRimWidth = 12;
constexpr int kSmallestSide = 120;

Qt::WindowFlags RadarFlags(RadarShape shape) {
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowStaysOnTopHint;
    if (shape != RadarShape::Rectangular)
        flags |= Qt::FramelessWindowHint;
    return flags;
}
} // namespace

RadarWindow::RadarWindow(MapView* view, RadarShape shape, const AppSettings& settings, const Clock& clock,
                         QAction* clickThrough, ProfileStore& profile)
    : QWidget(nullptr, RadarFlags(shape)), view(view), shape(shape), profile(profile) {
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
    commands = new MapCommands(*view, *this);
    commands->windowActions = {CreateOpacityMenu()};
    if (clickThrough) {
        commands->windowActions.append(clickThrough);
        SetClickThrough(clickThrough->isChecked());
        connect(clickThrough, &QAction::toggled, this, &RadarWindow::SetClickThrough);
    }
    SetOpacityPercent(profile.GetInt(kRadar, kOpacityKey, 100));
}

RadarWindow::~RadarWindow() {
    const QRect shown = geometry();
    profile.WriteString(
        kRadar, kGeometryKey,
        QStringLiteral("%1 %2 %3 %4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height()));
    // The view goes first: it still sends events to this window's filter while it is destroyed.
    delete view;
}

void RadarWindow::RestoreGeometry(QPoint fallback) {
    const QStringList parts = profile.GetString(kRadar, kGeometryKey).split(' ', Qt::SkipEmptyParts);
    QRect shown(fallback, QSize(kFirstSide, kFirstSide));
    if (parts.size() == 4) {
        const QRect saved(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
        // Only a place that is still on a screen, at a sensible size.
        if (saved.width() >= kSmallestSide && saved.height() >= kSmallestSide &&
            QGuiApplication::screenAt(saved.center()))
            shown = saved;
    }
    setGeometry(shown);
}

QRect RadarWindow::Disc() const {
    const int side = std::min(width(), height());
    QRect disc(0, 0, side, side);
    disc.moveCenter(rect().center());
    return disc;
}

QAction* RadarWindow::CreateOpacityMenu() {
    opacityMenu = new QMenu(tr("&Opacity"), this);
    auto* group = new QActionGroup(opacityMenu);
    for (int percent = 30; percent <= 100; percent += 10) {
        QAction* action = opacityMenu->addAction(tr("%1 %").arg(percent));
        action->setCheckable(true);
        action->setData(percent);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, percent] {
            SetOpacityPercent(percent);
            profile.WriteInt(kRadar, kOpacityKey, percent);
        });
    }
    return opacityMenu->menuAction();
}

void RadarWindow::SetOpacityPercent(int percent) {
    percent = std::clamp((percent + 5) / 10 * 10, 30, 100);
    setWindowOpacity(percent / 100.0);
    for (QAction* action : opacityMenu->actions())
        action->setChecked(action->data().toInt() == percent);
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
        setMask(QRegion(Disc(), QRegion::Ellipse));
    else if (shape == RadarShape::RoundTranslucent)
        // Transparent corners take no clicks; the outset keeps the smooth edge unclipped.
        setMask(QRegion(Disc().adjusted(-2, -2, 2, 2), QRegion::Ellipse) & QRegion(rect()));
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
        disc.drawEllipse(QRectF(QPointF(Disc().topLeft()) * ratio, QSizeF(Disc().size()) * ratio));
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
    painter.drawEllipse(QRectF(Disc()).adjusted(0.75, 0.75, -0.75, -0.75));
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
        const QPointF fromCentre = QPointF(pressPoint) - QRectF(Disc()).center();
        resizing = std::hypot(fromCentre.x(), fromCentre.y()) > Disc().width() / 2.0 - kRimWidth;
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint global = mouse->globalPosition().toPoint();
        if (!dragging && (global - pressGlobal).manhattanLength() < QApplication::startDragDistance())
            return true;
        if (resizing) {
            // The circle grows or shrinks about its centre to reach the pointer.
            dragging = true;
            const QPoint centre = geometry().center();
            const QPoint reach = global - centre;
            const int side = std::max(kSmallestSide, 2 * int(std::hypot(reach.x(), reach.y())));
            setGeometry(QRect(centre - QPoint(side / 2, side / 2), QSize(side, side)));
            return true;
        }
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
            if (!resizing)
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
