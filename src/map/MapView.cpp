#include "map/MapView.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/ChildWindowHost.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "common/WireText.h"
#include "map/ClothMap.h"
#include "map/MapFilter.h"
#include "map/MapPack.h"
#include "map/MapPropertiesDialog.h"
#include "map/MapServices.h"
#include "map/MapText.h"
#include "net/Commands.h"
#include "net/ConnectionInfo.h"
#include "net/LineSender.h"
#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <numbers>

namespace {
class LayerClock {
public:
    explicit LayerClock(MapLayerTimes* times) : times(times) { timer.start(); }
    void Lap(double MapLayerTimes::*layer) {
        if (times)
            times->*layer = timer.nsecsElapsed() / 1e6;
        timer.restart();
    }

private:
    MapLayerTimes* times;
    QElapsedTimer timer;
};
} // namespace

MapView::MapView(ChannelState& channel, MapPack& pack, const MapServices& services, MapWindowShared& shared,
                 QWidget* parent)
    : QWidget(parent), channel(channel), pack(pack), services(services), shared(shared),
      ownFilter(std::make_unique<AlwaysShownFilter>()) {
    filter = ownFilter.get();
    pack.CheckFullSize();
    style = std::clamp(
        ReadOptionalInt(*services.profile, QStringLiteral("Maps"), QStringLiteral("MapStyle")).value_or(0), 0,
        2);
    autoCentre = ReadOptionalInt(*services.profile, QStringLiteral("Maps"), QStringLiteral("AutoCenter"))
                     .value_or(0) != 0;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    CreateActions();
}

MapView::~MapView() = default;

QAction* MapView::AddCommand(const QString& text, const QKeySequence& shortcut, void (MapView::*slot)()) {
    auto* action = new QAction(text, this);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

void MapView::CreateActions() {
    clothMapAction = AddCommand(tr("&Clothmap\tCtrl-Y"), QKeySequence(tr("Ctrl+Y")), nullptr);
    overviewAction = AddCommand(tr("O&verview\tCtrl-U"), QKeySequence(tr("Ctrl+U")), nullptr);
    relativeAction = AddCommand(tr("Relativ&e\tCtrl-I"), QKeySequence(tr("Ctrl+I")), nullptr);
    auto* styles = new QActionGroup(this);
    for (QAction* action : {clothMapAction, overviewAction, relativeAction}) {
        action->setCheckable(true);
        styles->addAction(action);
    }
    connect(clothMapAction, &QAction::triggered, this, [this] { SetStyle(ClothMapStyle); });
    connect(overviewAction, &QAction::triggered, this, [this] { SetStyle(OverviewStyle); });
    connect(relativeAction, &QAction::triggered, this, [this] { SetStyle(RelativeStyle); });
    zoomInAction = AddCommand(tr("Zoom &In\t+"), {}, nullptr);
    zoomOutAction = AddCommand(tr("Zoom &Out\t-"), {}, nullptr);
    connect(zoomInAction, &QAction::triggered, this, [this] { SetZoom(zoom.level + 1); });
    connect(zoomOutAction, &QAction::triggered, this, [this] { SetZoom(zoom.level - 1); });
    autoCentreAction =
        AddCommand(tr("Auto &Center\tCtrl-A"), QKeySequence(tr("Ctrl+A")), &MapView::ToggleAutoCentre);
    autoCentreAction->setCheckable(true);
    radarAction = AddCommand(tr("&Radar Mode\tCtrl-R"), QKeySequence(tr("Ctrl+R")), nullptr);
    radarAction->setEnabled(false);
    quickMarkAction = AddCommand(tr("&Quick Mark\tCtrl-M"), QKeySequence(tr("Ctrl+M")), nullptr);
    connect(quickMarkAction, &QAction::triggered, this, [this] { PlaceQuickMark(menuPoint); });
    removeQuickMarkAction = AddCommand(tr("&Remove Quick Mark"), {}, &MapView::RemoveQuickMark);
    trackEveryoneAction = AddCommand(tr("&Always Track Everyone"), {}, nullptr);
    trackEveryoneAction->setCheckable(true);
    connect(trackEveryoneAction, &QAction::triggered, this, [this](bool on) {
        shared.alwaysTrackEveryone = on;
        services.profile->WriteInt(QStringLiteral("Filters"), QStringLiteral("AlwaysTrackEveryone"),
                                   on ? 1 : 0);
        update();
    });
    gotoAction = AddCommand(tr("&Goto\tCtrl-G"), QKeySequence(tr("Ctrl+G")), &MapView::GotoMenuPoint);
    reportBugAction = AddCommand(tr("Report Bug &At.."), {}, &MapView::ReportBugAtMenuPoint);
    newMapAction = AddCommand(tr("New &Map..."), {}, nullptr);
    connect(newMapAction, &QAction::triggered, this, [this] { channel.RequestMap(); });
    toolsAction = AddCommand(tr("Map &Tools"), {}, nullptr);
    filterAction = AddCommand(tr("Map &Filter"), {}, nullptr);
    controlBarAction = AddCommand(tr("Map Control &Bar"), {}, nullptr);
    propertiesAction = AddCommand(tr("Map &Properties"), {}, &MapView::OpenProperties);
    UpdateActions();
}

void MapView::UpdateActions() {
    clothMapAction->setChecked(style == ClothMapStyle);
    overviewAction->setChecked(style == OverviewStyle);
    relativeAction->setChecked(style == RelativeStyle);
    autoCentreAction->setChecked(autoCentre);
    trackEveryoneAction->setChecked(shared.alwaysTrackEveryone);
    reportBugAction->setVisible(services.settings->ShowBugList || services.settings->UsingUOT2A);
}

QMenu* MapView::CreateContextMenu() {
    UpdateActions();
    auto* menu = new QMenu(this);
    auto disabled = [](QMenu* parent, const QString& text) { parent->addAction(text)->setEnabled(false); };
    menu->addAction(zoomInAction);
    menu->addAction(zoomOutAction);
    menu->addAction(autoCentreAction);
    menu->addAction(radarAction);
    menu->addActions(windowActions);
    menu->addSeparator();
    menu->addAction(quickMarkAction);
    QMenu* war = menu->addMenu(tr("&War Mode"));
    disabled(war, tr("&Join War"));
    QMenu* requests = war->addMenu(tr("R&equests"));
    for (const QString& text :
         {tr("&Pickup Needed"), tr("&Reinforcements"), tr("&Spy Report"), tr("S&tatus Report")})
        disabled(requests, text);
    QMenu* orders = war->addMenu(tr("&Issue Orders"));
    for (const QString& text :
         {tr("&Move Here..."), tr("&Attack at..."), tr("&Retreat to..."), tr("&Investigate...")})
        disabled(orders, text);
    QMenu* misc = menu->addMenu(tr("&Misc"));
    disabled(misc, tr("&Landmark"));
    disabled(misc, tr("General &Note"));
    misc->addAction(removeQuickMarkAction);
    misc->addAction(trackEveryoneAction);
    menu->addAction(gotoAction);
    menu->addAction(reportBugAction);
    QMenu* navigate = menu->addMenu(tr("Auto&Navigate"));
    disabled(navigate, tr("By S&hip to...\tCtrl-N"));
    disabled(navigate, tr("By Land to...\tShift+Ctrl N"));
    menu->addSeparator();
    menu->addAction(newMapAction);
    QMenu* type = menu->addMenu(tr("Map T&ype"));
    type->addActions({clothMapAction, overviewAction, relativeAction});
    QMenu* bars = menu->addMenu(tr("Map To&olbars"));
    bars->addActions({toolsAction, filterAction, controlBarAction});
    menu->addAction(propertiesAction);
    return menu;
}

void MapView::OpenContextMenu(QPoint at) {
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(at + QPoint(5, 5)));
}

void MapView::RequestRedraw() {
    membersReady = true;
    update();
}

void MapView::SetStyle(int newStyle) {
    style = newStyle;
    if (style != RelativeStyle)
        services.profile->WriteInt(QStringLiteral("Maps"), QStringLiteral("MapStyle"), style);
    UpdateActions();
    update();
}

void MapView::SetZoom(int level) {
    if (style == ClothMapStyle)
        return;
    zoom.SetZoom(level, pack.HasFullSize());
    update();
}

void MapView::ToggleAutoCentre() {
    autoCentre = !autoCentre;
    services.profile->WriteInt(QStringLiteral("Maps"), QStringLiteral("AutoCenter"), autoCentre ? 1 : 0);
    UpdateActions();
    update();
}

void MapView::PlaceQuickMark(QPoint viewPoint) {
    SendQuickMark(zoom.ViewToWorld(style, viewPoint));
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

void MapView::GotoMenuPoint() {
    const QPoint world = zoom.ViewToWorld(style, menuPoint);
    services.gotoLocation(world.x(), world.y());
}

void MapView::ReportBugAtMenuPoint() {
    if (!services.settings->ShowBugList && !services.settings->UsingUOT2A)
        return;
    const QPoint world = zoom.ViewToWorld(style, menuPoint);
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

void MapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintMap(painter, event->rect());
}

void MapView::resizeEvent(QResizeEvent*) {
    zoom.Resize(width(), height());
    update();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        leftDown = true;
        if (style != ClothMapStyle) {
            zoom.CentreOn(point);
            update();
        }
    } else if (event->button() == Qt::RightButton) {
        menuPoint = point;
        OpenContextMenu(point);
    }
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        leftDown = false;
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint world = zoom.ViewToWorld(style, event->position().toPoint());
    const QString text = WhereText(
        world.x(), world.y(), NearbyList(channel.Members(), services.shardIndex(), world.x(), world.y()));
    if (radarMode)
        setWindowTitle(text);
    else
        services.host->SetStatusText(text);
}

void MapView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        OpenContextMenu({});
        return;
    }
    if (key == Qt::Key_Backspace) {
        shared.typedText.chop(1);
        update();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!shared.typedText.isEmpty())
            channel.SendChannelText(shared.typedText);
        shared.typedText.clear();
        update();
        return;
    }
    const QString text = event->text();
    if (text == QLatin1String("+")) {
        SetZoom(zoom.level + 1);
    } else if (text == QLatin1String("-")) {
        SetZoom(zoom.level - 1);
    } else if (!text.isEmpty() && text.at(0).isPrint()) {
        shared.typedText += text.toUtf8();
        update();
    } else {
        QWidget::keyPressEvent(event);
    }
}

// Painting.

void MapView::PaintMap(QPainter& painter, const QRect& exposed) {
    LayerClock clock(layerTimes);
    if (zoom.clientWidth != width() || zoom.clientHeight != height())
        zoom.Resize(width(), height());
    painter.setClipRect(exposed);
    DrawBackground(painter, exposed);
    clock.Lap(&MapLayerTimes::background);
    if (membersReady) {
        PrepareMembers();
        CollectItems(exposed);
        clock.Lap(&MapLayerTimes::prepare);
        layers.showDot = showDot;
        layers.client = size();
        layers.DrawMarks(painter);
        clock.Lap(&MapLayerTimes::marks);
        if (services.settings->Vectors)
            layers.DrawTrails(painter, std::clamp(services.settings->LengthofTrails, 1, 5));
        clock.Lap(&MapLayerTimes::trails);
        layers.DrawDots(painter);
        clock.Lap(&MapLayerTimes::dots);
        layers.DrawLabels(painter);
        clock.Lap(&MapLayerTimes::labels);
        layers.sprites.Sweep();
    }
    if (services.settings->OverlayChat)
        DrawOverlay(painter);
    clock.Lap(&MapLayerTimes::overlay);
}

void MapView::DrawBackground(QPainter& painter, const QRect& exposed) {
    if (style == ClothMapStyle) {
        if (clothImage.size() != size())
            clothImage = ClothMapImage().scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(exposed.topLeft(), clothImage, exposed);
        return;
    }
    if (autoCentre) {
        if (const ChannelMember* own = channel.OwnMember()) {
            zoom.requestedX = own->position.x / zoom.divisor;
            zoom.requestedY = own->position.y / zoom.divisor;
        }
    }
    const QPoint origin = zoom.ClampView();
    if (style == OverviewStyle && UpdateViewportImage(origin))
        painter.drawImage(exposed.topLeft(), zoom.scale == 1 ? viewportImage : scaledViewport, exposed);
    else
        painter.fillRect(exposed, Qt::black);
}

bool MapView::UpdateViewportImage(QPoint origin) {
    QString message;
    const MapPack::OpenResult opened = pack.Open(zoom.imageIndex, message);
    if (opened != MapPack::OpenResult::Opened) {
        // Dialogs never open inside a paint: ask once the paint is over.
        style = ClothMapStyle;
        UpdateActions();
        QTimer::singleShot(0, this, [this, opened, message] {
            const QPointer<MapView> self(this);
            if (opened == MapPack::OpenResult::Missing)
                AskForMapPack();
            else
                services.prompts->MessageBox(message + QStringLiteral("\nThe cloth map is shown instead."),
                                             QStringLiteral("Map Pack"));
            if (self)
                update();
        });
        return false;
    }
    const QSize viewport(zoom.viewportWidth, zoom.viewportHeight);
    if (viewport.isEmpty())
        return false;
    if (viewportImage.size() == viewport && viewportOrigin == origin && viewportIndex == zoom.imageIndex &&
        (zoom.scale == 1 || scaledViewport.size() == viewport * zoom.scale))
        return true;
    if (viewportImage.size() != viewport)
        viewportImage = QImage(viewport, QImage::Format_RGB32);
    pack.Extract(zoom.imageIndex, origin, viewportImage);
    viewportOrigin = origin;
    viewportIndex = zoom.imageIndex;
    if (zoom.scale > 1)
        scaledViewport = viewportImage.scaled(viewport * zoom.scale);
    return true;
}

void MapView::AskForMapPack() {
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
        viewportIndex = -1; // what was read came from other files
        QString message;
        const MapPack::OpenResult opened = pack.Open(zoom.imageIndex, message);
        if (opened == MapPack::OpenResult::Invalid) {
            services.prompts->MessageBox(message, QStringLiteral("Map Pack"));
            if (!self)
                return;
            break;
        }
        if (opened == MapPack::OpenResult::Opened) {
            zoom.SetZoom(zoom.level, pack.HasFullSize());
            SetStyle(OverviewStyle);
            break;
        }
    }
    askingForPack = false;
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

void MapView::CollectItems(const QRect& exposed) {
    std::vector<MapItem>& items = layers.items;
    items.clear();
    const QRect client = rect();
    const auto& members = channel.Members();
    const int trailLength = std::clamp(services.settings->LengthofTrails, 1, 5);
    int number = 0;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const ChannelMember& member = **it;
        ++number;
        if (!filter->HasMemberEntry(member))
            filter->AddMemberEntry(member);
        if (!filter->IsMemberShown(member) || (member.position.x == 0 && member.position.y == 0))
            continue;
        MapItem item;
        item.member = &member;
        item.caption = MemberCaption(member, captionStyle, captionLength, number);
        item.point = zoom.WorldToView(style, member.position.x, member.position.y);
        item.previous = zoom.WorldToView(style, member.trail[0].x, member.trail[0].y);
        for (int i = 0; i < trailLength; ++i)
            item.trail[i] = zoom.WorldToView(style, member.trail[i].x, member.trail[i].y);
        item.foreground = userColours ? WireColour(member.foreground) : qRgb(255, 255, 255);
        item.shadow = userColours ? WireColour(member.shadow) : qRgb(0, 0, 0);
        item.fontName = oneFont ? QByteArrayLiteral("Comic Sans MS") : member.fontName;
        if ((shared.alwaysTrackEveryone || member.tracked) && !client.contains(item.point)) {
            item.pinnedX = item.point.x() < 0 ? -1 : item.point.x() > width() ? 1 : 0;
            item.pinnedY = item.point.y() < 0 ? -1 : item.point.y() > height() ? 1 : 0;
            item.point = {std::clamp(item.point.x(), 0, width()), std::clamp(item.point.y(), 0, height())};
        }
        item.hasMarker = showMarkers && (member.markerX != 0 || member.markerY != 0);
        if (item.hasMarker)
            item.marker = zoom.WorldToView(style, member.markerX, member.markerY);
        // Only what meets the exposed area: the label and dot, the trail, the vector, the mark.
        QRect bounds(item.point - QPoint(12, 24), QSize(24 + 15 * int(item.caption.size()) + 40, 48));
        if (services.settings->Vectors)
            for (int i = 0; i < trailLength; ++i)
                bounds |= QRect(item.trail[i], QSize(1, 1));
        if (item.hasMarker)
            bounds |= QRect(item.marker - QPoint(12, 24), QSize(15 * int(member.markerText.size()) + 64, 48));
        if (bounds.intersects(exposed))
            items.push_back(std::move(item));
    }
}

QRect MapView::OverlayArea() const {
    if (!round)
        return rect();
    // An ellipse holds a rectangle of 1/sqrt(2) its width and height about its centre.
    QRect area(0, 0, int(width() / std::numbers::sqrt2), int(height() / std::numbers::sqrt2));
    area.moveCenter(rect().center());
    return area;
}

void MapView::DrawOverlay(QPainter& painter) {
    const QRect area = OverlayArea();
    int y = area.bottom() + 1 - 4;
    painter.setFont(LabelFont("Overlay"));
    painter.setPen(QColor(55, 255, 55));
    painter.drawText(area.left() + 3, y, DecodeWireText(shared.typedText) + '_');
    y -= 15;
    if (overlayHook)
        overlayHook(painter, y);
}
