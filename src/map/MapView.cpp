#include "map/MapView.h"
#include "chat/ChannelState.h"
#include "chat/ChatInput.h"
#include "common/AllCores.h"
#include "common/AppSettings.h"
#include "common/ChildWindowHost.h"
#include "common/Facets.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "common/WireText.h"
#include "game/Sextant.h"
#include "landmarks/LandmarkStore.h"
#include "map/ClothMap.h"
#include "map/LandmarkCommands.h"
#include "map/MapFilter.h"
#include "map/MapPack.h"
#include "map/MapPropertiesDialog.h"
#include "map/MapServices.h"
#include "map/MapText.h"
#include "net/Commands.h"
#include "net/ConnectionInfo.h"
#include "net/LineSender.h"
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <ctime>

namespace {
// The world each style shows, in world units: the cloth map covers less than the map pack.
constexpr QSizeF kClothWorld(5000, 4096);
// A new map opens showing this much world around the user, or its members with this margin.
constexpr QSizeF kOwnSurroundings(900, 600);
constexpr double kMembersMargin = 150;
// The sextant grid shows from this scale on (and always on the cloth map with a pack).
constexpr double kGridScale = 0.2;
// Where the view is not map: around a world smaller than the view.
constexpr QRgb kClothMargin = qRgb(70, 52, 34);
// A facet without a map pack (other than Felucca, which has the built-in chart).
constexpr QRgb kParchment = qRgb(236, 220, 178);
// The sextant's grid in world units: a degree of longitude and of latitude, the point of 0° 0',
// and the east edge of the surface (beyond it lies the underground). Felucca and Trammel share
// the first; on the other facets a degree is a 360th of the facet and the whole facet is surface.
constexpr QSizeF kSextantDegree(60 * 3632.0 / 15322.0, 60 * 2867.0 / 15118.0);
constexpr QPointF kSextantOrigin(1323, 8562.855946983 * 2867.0 / 15118.0);
constexpr double kSurfaceWidth = 5120;
struct SextantGrid {
    QSizeF degree;
    double surfaceWidth;
};
SextantGrid GridOf(int facet) {
    if (facet <= 1)
        return {kSextantDegree, kSurfaceWidth};
    return {QSizeF(kFacets[facet].width / 360.0, kFacets[facet].height / 360.0),
            double(kFacets[facet].width)};
}
bool HasPosition(const ChannelMember& member) {
    return member.position.x != 0 || member.position.y != 0;
}
// Processor time of each layer, on every thread of the program (the frame is drawn on all
// cores): on a busy machine wall-clock laps would mostly measure the other processes.
class LayerClock {
public:
    explicit LayerClock(MapLayerTimes* times) : times(times), last(Now()) {}
    void Lap(double MapLayerTimes::*layer) {
        if (!times)
            return;
        const double now = Now();
        times->*layer = now - last;
        last = now;
    }

private:
    double Now() const {
        timespec now{};
        if (times)
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }
    MapLayerTimes* times;
    double last;
};
} // namespace

MapView::MapView(ChannelState& channel, MapPack& pack, const MapServices& services, MapWindowShared& shared,
                 QWidget* parent)
    : QWidget(parent), channel(channel), pack(pack), services(services), shared(shared),
      ownFilter(std::make_unique<AlwaysShownFilter>()), tiles(pack) {
    filter = ownFilter.get();
    pack.CheckFullSize();
    style = std::clamp(
        ReadOptionalInt(*services.profile, QStringLiteral("Maps"), QStringLiteral("MapStyle")).value_or(0), 0,
        2);
    followSelf = ReadOptionalInt(*services.profile, QStringLiteral("Maps"), QStringLiteral("AutoCenter"))
                     .value_or(0) != 0;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // While the wheel turns, the map is scaled without smoothing; once it rests, smoothly.
    zoomSettling.setSingleShot(true);
    zoomSettling.setInterval(150);
    connect(&zoomSettling, &QTimer::timeout, this, qOverload<>(&MapView::update));
    if (services.landmarks) {
        landmarkCommands =
            new LandmarkCommands(*this, channel, *services.landmarks, *services.settings,
                                 *services.profile, *services.prompts);
        connect(services.landmarks, &LandmarkStore::Changed, this, [this] {
            landmarkLayer.Invalidate();
            update();
        });
    }
}

MapView::~MapView() = default;

void MapView::RequestRedraw() {
    membersReady = true;
    update();
}

void MapView::SetStyle(int newStyle) {
    style = newStyle;
    if (style != RelativeStyle)
        services.profile->WriteInt(QStringLiteral("Maps"), QStringLiteral("MapStyle"), style);
    emit OptionsChanged();
    update();
}

void MapView::ZoomOctaves(int octaves) {
    ZoomAround(QPointF(width(), height()) / 2, 4.0 * octaves);
}

void MapView::ZoomAround(QPointF viewAnchor, double notches) {
    SyncViewport();
    // While following, the followed member stays in the centre.
    if (followSelf || !followNick.isEmpty())
        viewAnchor = QPointF(width(), height()) / 2;
    viewport.ZoomNotches(viewAnchor, notches);
    placed = true;
    zoomSettling.start();
    update();
}

void MapView::ShowWorld(double scale, QPointF centre) {
    requestedWorld = {scale, centre};
    placed = false;
    update();
}

void MapView::PanByHand(QPointF viewDelta) {
    StopFollowing();
    SyncViewport();
    viewport.PanBy(viewDelta);
    placed = true;
    update();
}

void MapView::Follow(const ChannelMember* member) {
    // The member the user chose to follow is drawn, even on a shard the filter hides.
    if (!filter->IsMemberShown(*member))
        filter->ShowMember(*member);
    SetFollowing(member->isMe, member->isMe ? QByteArray() : member->nick);
}

void MapView::SetFollowing(bool self, const QByteArray& nick) {
    if (followSelf == self && followNick == nick)
        return;
    const int before = ShownFacet();
    followSelf = self;
    followNick = self ? QByteArray() : nick;
    // Following a member onto another facet and then ending it stays on that facet: the map
    // does not jump away under a pan.
    if (!self && nick.isEmpty() && ShownFacet() != before)
        facetChoice = before;
    emit FollowChanged();
    update();
}

int MapView::OwnFacet() const {
    if (services.ownFacet)
        if (const int facet = services.ownFacet(); facet >= 0)
            return facet;
    const ChannelMember* own = channel.OwnMember();
    return own ? own->facet : 0;
}

int MapView::ShownFacet() const {
    int facet = facetChoice == kMyFacet || followSelf ? OwnFacet() : facetChoice;
    if (!followNick.isEmpty())
        if (const ChannelMember* followed = channel.FindMember(followNick);
            followed && HasPosition(*followed))
            facet = followed->facet;
    return IsFacet(facet) ? facet : 0;
}

void MapView::SetFacetChoice(int choice) {
    if (choice != kMyFacet && !IsFacet(choice))
        return;
    facetChoice = choice;
    emit OptionsChanged();
    update();
}

void MapView::PickFacet(int choice) {
    const int wanted = choice == kMyFacet ? OwnFacet() : choice;
    if ((followSelf || !followNick.isEmpty()) && wanted != ShownFacet())
        StopFollowing();
    SetFacetChoice(choice);
}

void MapView::StopFollowing() {
    SetFollowing(false, {});
}

void MapView::ToggleAutoCentre() {
    SetFollowing(!followSelf, {});
    services.profile->WriteInt(QStringLiteral("Maps"), QStringLiteral("AutoCenter"), followSelf ? 1 : 0);
}

void MapView::CentreOnSelf() {
    const ChannelMember* own = channel.OwnMember();
    if (!own || !HasPosition(*own) || own->facet != ShownFacet())
        return;
    StopFollowing();
    SyncViewport();
    viewport.SetCentre(QPointF(own->position.x, own->position.y));
    placed = true;
    update();
}

void MapView::PlaceQuickMark(QPoint viewPoint) {
    SendQuickMark(ViewToWorld(viewPoint));
}

void MapView::RemoveQuickMark() {
    SendQuickMark({0, 0});
}

void MapView::SendQuickMark(QPoint world) {
    if (markerText.isEmpty())
        markerText = channel.Services().connection->CurrentNick() + "'s Marker";
    channel.Services().sender->SendLine(
        Commands::MarkerAct(channel.Name(), world.x(), world.y(), markerText));
}

void MapView::SetAlwaysTrackEveryone(bool on) {
    shared.alwaysTrackEveryone = on;
    services.profile->WriteInt(QStringLiteral("Filters"), QStringLiteral("AlwaysTrackEveryone"), on ? 1 : 0);
    emit OptionsChanged();
    update();
}

void MapView::RequestNewMap() {
    channel.RequestMap();
}

void MapView::GotoMenuPoint() {
    const QPoint world = ViewToWorld(menuPoint);
    services.gotoLocation(world.x(), world.y());
}

bool MapView::CanReportBugs() const {
    return services.settings->ShowBugList || services.settings->UsingUOT2A;
}

void MapView::ReportBugAtMenuPoint() {
    if (!CanReportBugs())
        return;
    const QPoint world = ViewToWorld(menuPoint);
    QString text;
    const QPointer<MapView> self(this);
    // The dialog runs the event loop: the window may have closed when it returns.
    if (services.askBugText(this, text) && self)
        channel.Services().sender->SendLine(Commands::BugReport(world.x(), world.y(), text.toUtf8()));
}

void MapView::OpenProperties() {
    // The sheet runs the event loop: the window may close meanwhile, deleting the sheet with it.
    const QPointer<MapPropertiesDialog> dialog = new MapPropertiesDialog(channel, *this, services, this);
    dialog->exec();
    delete dialog.data();
}

void MapView::SetFilter(MapFilter* newFilter) {
    filter = newFilter ? newFilter : ownFilter.get();
    update();
}

// Events.

bool MapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        ShowToolTip(help->pos(), help->globalPos());
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            ZoomAround(gesture->position(), 4 * std::log2(1 + gesture->value()));
            return true;
        }
    }
    return QWidget::event(event);
}

void MapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintMap(painter, event->rect());
}

void MapView::resizeEvent(QResizeEvent*) {
    update();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        pressPoint = point;
        lastDragPoint = point;
        dragging = false;
        pressedLandmark.reset();
        if (const Landmark* landmark = LandmarkAt(point); landmark && landmarkCommands->IsOwn(landmark->id))
            pressedLandmark = landmark->id;
    } else if (event->button() == Qt::RightButton) {
        menuPoint = point;
        emit MenuRequested(point);
    }
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressPoint)
        return;
    const QPoint point = event->position().toPoint();
    if (dragging && pressedLandmark) {
        landmarkLayer.moving.reset();
        landmarkCommands->MoveTo(*pressedLandmark, point);
        update();
    } else if (!dragging && clothHint.contains(point)) {
        QTimer::singleShot(0, this, [this] { AskForMapPack(ClothMapStyle); });
    } else if (!dragging && MembersAt(point).empty()) {
        // A click away from the members centres the map there.
        PanByHand(QPointF(width(), height()) / 2 - QPointF(point));
    }
    pressPoint.reset();
    pressedLandmark.reset();
    dragging = false;
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (pressPoint && (event->buttons() & Qt::LeftButton)) {
        if (!dragging && (point - *pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            dragging = true;
            setCursor(Qt::ClosedHandCursor);
        }
        if (dragging && pressedLandmark) {
            landmarkLayer.moving = LandmarkLayer::Moving{*pressedLandmark, point};
            update();
        } else if (dragging) {
            PanByHand(point - lastDragPoint);
            lastDragPoint = point;
            return;
        }
    } else if (dragging) {
        dragging = false;
    }
    if (!dragging)
        unsetCursor();
    const QPoint world = ViewToWorld(point);
    QString text =
        WhereText(world.x(), world.y(),
                  NearbyList(channel.Members(), services.shardIndex(), world.x(), world.y(), shownFacet));
    if (shownFacet != 0)
        text += QStringLiteral(" - ") + FacetName(shownFacet);
    if (followSelf)
        text += tr(" - following you");
    else if (!followNick.isEmpty())
        text += tr(" - following %1").arg(DecodeWireText(followNick));
    if (radarMode)
        setWindowTitle(text);
    else
        services.host->SetStatusText(text);
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const auto members = MembersAt(event->position().toPoint());
    if (!members.empty())
        Follow(members.front());
}

void MapView::wheelEvent(QWheelEvent* event) {
    // A notch is 120; touchpads send smaller steps that add up to the same.
    const QPoint delta = event->angleDelta();
    const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    if (notches != 0)
        ZoomAround(event->position(), notches);
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        emit MenuRequested({});
        return;
    }
    const QPointF step(width() / 8.0, height() / 8.0);
    switch (key) {
    case Qt::Key_Left:
        return PanByHand({step.x(), 0});
    case Qt::Key_Right:
        return PanByHand({-step.x(), 0});
    case Qt::Key_Up:
        return PanByHand({0, step.y()});
    case Qt::Key_Down:
        return PanByHand({0, -step.y()});
    case Qt::Key_PageUp:
        return PanByHand({0, height() * 0.8});
    case Qt::Key_PageDown:
        return PanByHand({0, -height() * 0.8});
    case Qt::Key_Home:
        return CentreOnSelf();
    case Qt::Key_Backspace:
        shared.typedText.chop(1);
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EnterTypedText();
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        shared.typedText += text.toUtf8();
        update();
    } else {
        QWidget::keyPressEvent(event);
    }
}

// Text typed into the map goes the way of the channel's input line: its history, its
// commands and the message while not registered.
void MapView::EnterTypedText() {
    const QString text = DecodeWireText(shared.typedText);
    shared.typedText.clear();
    update();
    if (text.isEmpty())
        return;
    if (ChatInput* input = services.channelInput ? services.channelInput(channel.Name()) : nullptr)
        input->Enter(text);
    else
        channel.SendChannelText(text.toUtf8());
}

void MapView::ShowToolTip(const QPoint& at, const QPoint& global) {
    const auto members = MembersAt(at);
    if (members.empty()) {
        if (const Landmark* landmark = LandmarkAt(at))
            QToolTip::showText(global, LandmarkToolTip(*landmark), this, QRect(at - QPoint(7, 7), QSize(14, 14)));
        else
            QToolTip::hideText();
        return;
    }
    // Built as rich text on purpose: every text from the wire is escaped.
    QStringList rows;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const ChannelMember* member : members) {
        const int x = member->position.x, y = member->position.y;
        QString row = QStringLiteral("<b>%1</b><br>%2, %3 &nbsp; %4")
                          .arg(DecodeWireText(member->nick).toHtmlEscaped(), QString::number(x),
                               QString::number(y), FormatSextant(x, y).toHtmlEscaped());
        const QString shard = ShardName(member->shard);
        if (!shard.isEmpty())
            row += QStringLiteral("<br>") + tr("on %1").arg(shard.toHtmlEscaped());
        if (member->positionTime > 0)
            row += QStringLiteral("<br>") + PositionAge((now - member->positionTime) / 1000);
        rows.append(row);
    }
    QToolTip::showText(global,
                       QStringLiteral("<qt>") + rows.join(QStringLiteral("<hr>")) + QStringLiteral("</qt>"),
                       this, QRect(at - QPoint(6, 6), QSize(12, 12)));
}

// Painting.

QSizeF MapView::WorldSize() const {
    // Felucca's built-in chart covers less than the map pack.
    if (style == ClothMapStyle && !packShown && shownFacet == 0)
        return kClothWorld;
    return QSizeF(kFacets[shownFacet].width, kFacets[shownFacet].height);
}

void MapView::SyncViewport() {
    if (const int facet = ShownFacet(); facet != shownFacet) {
        // Another facet: its own world, and a new place unless a member is followed there.
        shownFacet = facet;
        placed = requestedWorld.has_value();
        emit OptionsChanged();
    }
    viewport.SetViewSize(size());
    viewport.SetWorldSize(WorldSize());
    if (requestedWorld && width() > 1) {
        viewport.SetScale(requestedWorld->first);
        viewport.SetCentre(requestedWorld->second);
        requestedWorld.reset();
        placed = true;
    }
    if (!placed)
        PlaceOnMembers();
    const ChannelMember* followed = followSelf             ? channel.OwnMember()
                                    : followNick.isEmpty() ? nullptr
                                                           : channel.FindMember(followNick);
    if (followed && HasPosition(*followed) && followed->facet == shownFacet)
        viewport.SetCentre(QPointF(followed->position.x, followed->position.y));
}

void MapView::PlaceOnMembers() {
    const ChannelMember* own = channel.OwnMember();
    if (own && HasPosition(*own) && own->facet == shownFacet) {
        const QPointF at(own->position.x, own->position.y);
        viewport.Fit(
            QRectF(at - QPointF(kOwnSurroundings.width(), kOwnSurroundings.height()) / 2, kOwnSurroundings),
            1);
        placed = true;
        return;
    }
    QRectF around;
    for (const auto& member : channel.Members())
        if (HasPosition(*member) && member->facet == shownFacet)
            around |= QRectF(member->position.x, member->position.y, 1, 1);
    if (around.isNull()) {
        viewport.SetScale(0); // the whole world until someone has a position
        return;
    }
    viewport.Fit(around.adjusted(-kMembersMargin, -kMembersMargin, kMembersMargin, kMembersMargin), 1);
    placed = true;
}

void MapView::PaintMap(QPainter& painter, const QRect& exposed) {
    LayerClock clock(layerTimes);
    painter.setClipRect(exposed);
    SyncViewport();
    PrepareBackground();
    clock.Lap(&MapLayerTimes::background);
    {
        if (membersReady)
            PrepareMembers();
        MapSceneOptions options;
        options.captionStyle = captionStyle;
        options.captionLength = captionLength;
        options.showDot = showDot;
        options.oneFont = oneFont;
        options.userColours = userColours;
        options.showMarkers = showMarkers;
        options.trackEveryone = shared.alwaysTrackEveryone;
        options.trailLength = std::clamp(services.settings->LengthofTrails, 1, 5);
        options.round = round;
        options.facet = shownFacet;
        options.members = membersReady;
        MapScene& scene = layers.scene;
        scene.CollectItems(channel, *filter, viewport, size(), options);
        layers.showDot = showDot;
        const bool vectors = services.settings->Vectors;
        const QSize view = size();
        // Trails and dots need only the items' places: they are recorded beside the label
        // placement, on another core where one is free. Neither part touches the widget.
        RunOnAllCores(2, [&](int part) {
            if (part == 0) {
                scene.PlaceLabels(view, layers.sprites, landmarkLayer.Labels());
                return;
            }
            trailLayer.Clear();
            if (vectors)
                layers.RecordTrails(trailLayer, options.trailLength);
            layers.RecordDots(trailLayer);
            trailLayer.SortIntoBands(view);
        });
        clock.Lap(&MapLayerTimes::prepare);
        markLayer.Clear();
        layers.RecordMarks(markLayer);
        landmarkLayer.RecordLabels(markLayer, scene);
        labelLayer.Clear();
        layers.RecordLabels(labelLayer);
        clock.Lap(&MapLayerTimes::record);
    }
    raster.Paint(painter, background, exposed, {&markLayer, &trailLayer, &labelLayer});
    clock.Lap(&MapLayerTimes::draw);
    layers.DrawEdgeArrows(painter);
    // Labels not drawn are dropped only now, after the raster has read the masks.
    layers.sprites.Sweep();
    DrawClothHint(painter);
    if (services.settings->OverlayChat)
        DrawOverlay(painter);
    clock.Lap(&MapLayerTimes::overlay);
}

int MapView::OpenStep(QString& message, bool& invalid) {
    // Felucca's 1:1 file may be left out of a pack; the other facets' steps are tried in turn.
    const int wanted = NearestPackStep(viewport.Scale(), shownFacet != 0 || pack.HasFullSize());
    // The nearest step first, then the coarser ones, then the finer ones.
    std::vector<int> order;
    for (int step = wanted; step <= 3; ++step)
        order.push_back(step);
    for (int step = wanted - 1; step >= 0; --step)
        order.push_back(step);
    invalid = false;
    for (int step : order) {
        QString why;
        const MapPack::OpenResult opened = pack.Open(step, why, shownFacet);
        if (opened == MapPack::OpenResult::Opened)
            return step;
        // Only Felucca's pack is asked for again; another facet's damaged file shows as missing.
        if (opened == MapPack::OpenResult::Invalid && shownFacet == 0 && !invalid) {
            invalid = true;
            message = why;
        }
        if (invalid)
            return -1;
    }
    return -1;
}

void MapView::PrepareBackground() {
    int step = -1;
    if (style != RelativeStyle) {
        QString message;
        bool invalid = false;
        step = OpenStep(message, invalid);
        if (step < 0 && style == OverviewStyle && shownFacet == 0)
            FallBackToClothMap(invalid, message);
    }
    if (packShown != (step >= 0)) {
        packShown = step >= 0;
        SyncViewport(); // the cloth map's world is smaller than the pack's
    }
    if (services.landmarks)
        landmarkLayer.Collect(*services.landmarks, shownFacet, viewport, size());
    const BackgroundKey key{style,          step, shownFacet, viewport.Scale(), viewport.Centre(), size(),
                            !zoomSettling.isActive(), landmarkLayer.Revision()};
    if (!(key == backgroundKey) || background.size() != size()) {
        backgroundKey = key;
        ComposeBackground(step);
    }
}

void MapView::ComposeBackground(int step) {
    if (background.size() != size())
        background = QImage(size(), QImage::Format_RGB32);
    // A facet without a pack looks like the cloth map in the overview too.
    const bool cloth = style == ClothMapStyle || (style == OverviewStyle && step < 0);
    background.fill(cloth ? kClothMargin : qRgb(0, 0, 0));
    QPainter painter(&background);
    const QRectF world(
        viewport.WorldToView({0, 0}),
        viewport.WorldToView(QPointF(viewport.WorldSize().width(), viewport.WorldSize().height())));
    painter.setClipRect(world);
    const bool chart = cloth && step < 0 && shownFacet == 0;
    if (step >= 0) {
        tiles.Draw(painter, viewport, step, cloth, backgroundKey.smooth, shownFacet);
    } else if (chart) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, backgroundKey.smooth);
        painter.drawImage(world, ClothMapImage());
    } else if (cloth) {
        painter.fillRect(world, kParchment);
    }
    // The built-in chart brings its own grid.
    if (!chart && (cloth || viewport.Scale() >= kGridScale))
        DrawGrid(painter, cloth);
    // Landmarks stand still while members move: their icons are part of the background.
    painter.setClipping(false);
    landmarkLayer.DrawIcons(painter);
}

void MapView::DrawGrid(QPainter& painter, bool cloth) {
    // Sextant lines every ten degrees, the lines through the sextant's origin stronger.
    const QColor faint = cloth ? QColor(90, 60, 30, 90) : QColor(200, 200, 200, 60);
    const QColor strong = cloth ? QColor(90, 60, 30, 170) : QColor(220, 220, 220, 120);
    const QRectF shown = viewport.VisibleWorld();
    const SextantGrid grid = GridOf(shownFacet);
    const QSizeF degrees = grid.degree * 10;
    const QPointF origin = kSextantOrigin;
    const int firstColumn = int(std::ceil((std::max(0.0, shown.left()) - origin.x()) / degrees.width()));
    const int lastColumn =
        int(std::floor((std::min(shown.right(), grid.surfaceWidth) - origin.x()) / degrees.width()));
    for (int column = firstColumn; column <= lastColumn; ++column) {
        painter.setPen(column == 0 ? strong : faint);
        const double x = viewport.WorldToView({origin.x() + column * degrees.width(), 0}).x();
        painter.drawLine(QLineF(x, 0, x, height()));
    }
    const int firstRow = int(std::ceil((std::max(0.0, shown.top()) - origin.y()) / degrees.height()));
    const int lastRow = int(std::floor(
        (std::min(shown.bottom(), viewport.WorldSize().height()) - origin.y()) / degrees.height()));
    const double right =
        viewport.WorldToView({std::min(grid.surfaceWidth, viewport.WorldSize().width()), 0}).x();
    for (int row = firstRow; row <= lastRow; ++row) {
        painter.setPen(row == 0 ? strong : faint);
        const double y = viewport.WorldToView({0, origin.y() + row * degrees.height()}).y();
        painter.drawLine(QLineF(0, y, right, y));
    }
}

void MapView::DrawClothHint(QPainter& painter) {
    clothHint = {};
    if (style == RelativeStyle || packShown || radarMode)
        return;
    const QString text = tr("Make a map from your game files\u2026");
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QSize box(metrics.horizontalAdvance(text) + 24, metrics.height() + 12);
    clothHint = QRect(QPoint((width() - box.width()) / 2, height() - box.height() - 36), box);
    painter.setPen(QColor(90, 60, 30));
    painter.setBrush(QColor(245, 232, 200, 230));
    painter.drawRoundedRect(clothHint.adjusted(0, 0, -1, -1), 6, 6);
    painter.drawText(clothHint, Qt::AlignCenter, text);
}

void MapView::FallBackToClothMap(bool invalid, const QString& message) {
    // Dialogs never open inside a paint: ask once the paint is over.
    style = ClothMapStyle;
    emit OptionsChanged();
    QTimer::singleShot(0, this, [this, invalid, message] {
        const QPointer<MapView> self(this);
        // A damaged pack is refused with what is wrong, then another folder (or making a pack
        // from the game files) is offered at once.
        if (invalid)
            services.prompts->MessageBox(message + QStringLiteral("\nThe cloth map is shown instead."),
                                         QStringLiteral("Map Pack"));
        if (self)
            AskForMapPack(OverviewStyle);
        if (self)
            update();
    });
}

void MapView::AskForMapPack(int styleAfter) {
    if (askingForPack)
        return;
    askingForPack = true;
    // Dialogs run the event loop: the window may close meanwhile (its channel was closed).
    const QPointer<MapView> self(this);
    // Until a folder holds a file that opens, or the user gives no folder.
    for (;;) {
        const QString folder = services.askMapPackFolder(this);
        if (!self)
            return;
        if (folder.isEmpty())
            break;
        pack.SetFolder(folder);
        tiles.Clear(); // what was read came from other files
        backgroundKey = {};
        QString message;
        bool invalid = false;
        const int step = OpenStep(message, invalid);
        if (invalid) {
            services.prompts->MessageBox(message, QStringLiteral("Map Pack"));
            if (!self)
                return;
            break;
        }
        if (step >= 0) {
            SetStyle(styleAfter);
            break;
        }
    }
    askingForPack = false;
    update();
}

void MapView::PrepareMembers() {
    std::vector<const ChannelMember*> left;
    for (const auto& record : channel.Members()) {
        ChannelMember& member = *record;
        if (member.mapState == 1) {
            member.mapState = 0;
            filter->RemoveMemberEntry(member);
            filter->AddMemberEntry(member);
            if (member.isMe)
                services.setShardIndex(member.shard);
        } else if (member.mapState == 2) {
            member.mapState = 0;
            filter->RemoveMemberEntry(member);
            left.push_back(&member);
        }
    }
    for (const ChannelMember* member : left)
        channel.RemoveMember(member);
}

QRect MapView::OverlayArea() const {
    if (!round)
        return rect();
    // A circle holds a square of 1/sqrt(2) its diameter about its centre.
    const int side = int(std::min(width(), height()) / std::sqrt(2.0));
    QRect area(0, 0, side, side);
    area.moveCenter(rect().center());
    return area;
}

void MapView::DrawOverlay(QPainter& painter) {
    const QRect area = OverlayArea();
    const QFont font = LabelFont("Overlay");
    const QFontMetrics metrics(font);
    // Room below the descent for the cursor's underscore, which some faces draw lower.
    int y = area.bottom() + 1 - metrics.descent() - 4;
    painter.setFont(font);
    painter.setPen(QColor(55, 255, 55));
    painter.drawText(area.left() + 3, y, DecodeWireText(shared.typedText) + '_');
    y -= metrics.lineSpacing();
    if (overlayHook)
        overlayHook(painter, y);
}
