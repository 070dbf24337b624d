#include "map/MapWindow.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/ChildWindowHost.h"
#include "common/Clock.h"
#include "common/ProfileStore.h"
#include "common/WireText.h"
#include "map/MapChatOverlay.h"
#include "map/MapCommands.h"
#include "map/MapFilterTree.h"
#include "map/MapServices.h"
#include "map/RadarDesktop.h"
#include "map/RadarWindow.h"
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const Clock& OverlayClock(const MapServices& services) {
    static const SystemClock systemClock;
    return services.clock ? *services.clock : systemClock;
}
} // namespace

MapWindow::MapWindow(ChannelState& channel, MapPack& pack, const MapServices& services, QWidget* parent)
    : QWidget(parent), channel(channel), pack(pack), services(services) {
    setWindowTitle(EscapeWindowTitle(DecodeWireText(Title())));
    shared.alwaysTrackEveryone =
        services.profile->GetInt(QStringLiteral("Filters"), QStringLiteral("AlwaysTrackEveryone"), 0) == 1;

    splitter = new QSplitter(Qt::Horizontal);
    view = new MapView(channel, pack, services, shared);
    commands = new MapCommands(*view, *this);
    filterPane = new MapFilterTree(channel, *view, *commands, services);
    view->SetFilter(filterPane);
    splitter->addWidget(filterPane);
    splitter->addWidget(view);
    splitter->setStretchFactor(1, 1);
    filterPane->hide();

    controlBar = new QWidget;
    auto* controls = new QHBoxLayout(controlBar);
    controls->setContentsMargins(4, 2, 4, 2);
    auto* filters = new QPushButton(tr("Map Filters"));
    auto* tools = new QPushButton(tr("Show Map Tools"));
    auto* properties = new QPushButton(tr("Properties"));
    auto* autoCentre = new QCheckBox(tr("Auto Center"));
    filters->setToolTip(tr("Show or hide the filter pane: which shards and members the map shows"));
    tools->setToolTip(tr("Show or hide the map's tool bar"));
    properties->setToolTip(tr("Captions, fonts, colours and the quick mark's text of this map"));
    autoCentre->setToolTip(tr("Keep yourself in the middle of the map (Ctrl+A); dragging the map ends it"));
    followLabel = new QLabel;
    followLabel->setTextFormat(Qt::PlainText);
    for (QWidget* control :
         std::initializer_list<QWidget*>{filters, tools, properties, autoCentre, followLabel})
        controls->addWidget(control);
    controls->addStretch();

    toolPanel = new QLabel(tr("Map\nToolbar\nto be used for future\nMap Drawing\nfunctions\n"));
    toolPanel->setFixedWidth(toolPanel->sizeHint().width() + 8);
    toolPanel->hide();

    auto* body = new QHBoxLayout;
    body->addWidget(toolPanel);
    body->addWidget(splitter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(controlBar);
    layout->addLayout(body, 1);

    auto toggleTools = [this] { toolPanel->setVisible(toolPanel->isHidden()); };
    connect(filters, &QPushButton::clicked, this, &MapWindow::ToggleFilterPane);
    connect(commands->filterAction, &QAction::triggered, this, &MapWindow::ToggleFilterPane);
    connect(tools, &QPushButton::clicked, this, toggleTools);
    connect(commands->toolsAction, &QAction::triggered, this, toggleTools);
    connect(commands->controlBarAction, &QAction::triggered, this,
            [this] { controlBar->setVisible(controlBar->isHidden()); });
    properties->setEnabled(commands->propertiesAction->isEnabled());
    connect(properties, &QPushButton::clicked, commands->propertiesAction, &QAction::trigger);
    connect(autoCentre, &QCheckBox::clicked, commands->autoCentreAction, &QAction::trigger);
    connect(commands->autoCentreAction, &QAction::toggled, autoCentre, &QCheckBox::setChecked);
    connect(view, &MapView::FollowChanged, this, &MapWindow::ShowFollowed);
    setFocusProxy(view);
    RestoreState();
    autoCentre->setChecked(view->AutoCentre());
    ShowFollowed();

    overlay = new MapChatOverlay(*view, *services.settings, OverlayClock(services));
    commands->radarAction->setEnabled(true);
    commands->radarAction->setCheckable(true);
    connect(commands->radarAction, &QAction::triggered, this, &MapWindow::ToggleRadar);
}

MapWindow::~MapWindow() {
    SaveState();
}

QString MapWindow::StateSection() const {
    return QStringLiteral("Map ") + QString::fromLatin1(channel.Name().toPercentEncoding("#"));
}

void MapWindow::SaveState() {
    // While the radar is shown its view holds the newest state.
    const MapView& shown = radar ? *radar->View() : *view;
    ProfileStore& profile = *services.profile;
    const QString section = StateSection();
    auto numbers = [](std::initializer_list<double> values) {
        QStringList texts;
        for (double value : values)
            texts.append(QString::number(value, 'g', 10));
        return texts.join(' ');
    };
    // The frame's place. While the sub-window around this one is being destroyed it no longer
    // casts to one: then the place saved when it was last hidden stays.
    QWidget* frame = Frame();
    const bool placeKnown = radar || frame != this || !parentWidget();
    const QRect place = radar ? savedFrame : frame->geometry();
    if (placeKnown)
        profile.WriteString(
            section, QStringLiteral("Geometry"),
            numbers({double(place.x()), double(place.y()), double(place.width()), double(place.height())}));
    profile.WriteString(section, QStringLiteral("View"),
                        numbers({double(shown.style), shown.viewport.Scale(), shown.viewport.Centre().x(),
                                 shown.viewport.Centre().y()}));
    profile.WriteString(section, QStringLiteral("Follow"),
                        shown.AutoCentre() ? QStringLiteral("me")
                        : shown.FollowedNick().isEmpty()
                            ? QString()
                            : QString::fromLatin1("nick:" + shown.FollowedNick().toHex()));
    profile.WriteString(
        section, QStringLiteral("Captions"),
        numbers({double(shown.captionStyle), double(shown.captionLength), double(shown.showDot),
                 double(shown.oneFont), double(shown.userColours), double(shown.showMarkers)}));
    profile.WriteString(section, QStringLiteral("MarkerText"), QString::fromLatin1(shown.markerText.toHex()));
    QStringList choices;
    for (const QString& choice : filterPane->Choices())
        choices.append(QString::fromLatin1(choice.toUtf8().toPercentEncoding()));
    profile.WriteString(section, QStringLiteral("Filters"), choices.join(' '));
    profile.WriteInt(section, QStringLiteral("FilterPane"), filterPane->isHidden() ? 0 : 1);
}

void MapWindow::RestoreState() {
    ProfileStore& profile = *services.profile;
    const QString section = StateSection();
    auto numbers = [&](const QString& key, int count) {
        std::vector<double> values;
        for (const QString& part : profile.GetString(section, key).split(' ', Qt::SkipEmptyParts))
            values.push_back(part.toDouble());
        return values.size() == size_t(count) ? values : std::vector<double>();
    };
    if (const auto shown = numbers(QStringLiteral("View"), 4); !shown.empty()) {
        view->style = std::clamp(int(shown[0]), 0, 2);
        view->ShowWorld(shown[1], {shown[2], shown[3]});
    }
    const QString follow = profile.GetString(section, QStringLiteral("Follow"));
    if (follow == QLatin1String("me"))
        view->SetFollowing(true, {});
    else if (follow.startsWith(QLatin1String("nick:")))
        view->SetFollowing(false, QByteArray::fromHex(follow.mid(5).toLatin1()));
    else if (!profile.GetString(section, QStringLiteral("View")).isEmpty())
        view->SetFollowing(false, {});
    if (const auto captions = numbers(QStringLiteral("Captions"), 6); !captions.empty()) {
        view->captionStyle = std::clamp(int(captions[0]), 0, 4);
        view->captionLength = std::max(0, int(captions[1]));
        view->showDot = captions[2] != 0;
        view->oneFont = captions[3] != 0;
        view->userColours = captions[4] != 0;
        view->showMarkers = captions[5] != 0;
    }
    view->markerText =
        QByteArray::fromHex(profile.GetString(section, QStringLiteral("MarkerText")).toLatin1());
    const QString filters = profile.GetString(section, QStringLiteral("Filters"));
    if (!filters.isEmpty()) {
        QStringList choices;
        for (const QString& choice : filters.split(' ', Qt::SkipEmptyParts))
            choices.append(QString::fromUtf8(QByteArray::fromPercentEncoding(choice.toLatin1())));
        filterPane->RestoreChoices(choices);
    }
    if (profile.GetInt(section, QStringLiteral("FilterPane"), 0) == 1)
        ToggleFilterPane();
}

void MapWindow::RestoreGeometry() {
    const QStringList parts = services.profile->GetString(StateSection(), QStringLiteral("Geometry"))
                                  .split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return;
    const QRect place(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    if (place.width() >= 100 && place.height() >= 80)
        Frame()->setGeometry(place);
}

void MapWindow::ShowFollowed() {
    const QByteArray nick = view->FollowedNick();
    followLabel->setText(view->AutoCentre() ? tr("Following you")
                         : nick.isEmpty()   ? QString()
                                            : tr("Following %1").arg(DecodeWireText(nick)));
    if (!followLabel->text().isEmpty())
        services.host->SetStatusText(followLabel->text());
}

void MapWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!radar)
        SaveState();
}

QByteArray MapWindow::Title() const {
    return channel.MapTitle();
}

void MapWindow::ToggleFilterPane() {
    filterPane->setVisible(filterPane->isHidden());
    if (filterPane->isVisible()) {
        const int total = splitter->width();
        splitter->setSizes({total / 2, total - total / 2});
    }
}

QWidget* MapWindow::Frame() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    return sub ? static_cast<QWidget*>(sub) : this;
}

void MapWindow::ToggleRadar() {
    if (radar) {
        CopyViewFields(*radar->View(), *view);
        commands->radarAction->setChecked(false);
        radar.reset();
        QWidget* frame = Frame();
        frame->show();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        view->setFocus();
        return;
    }
    auto* radarView = new MapView(channel, pack, services, shared);
    radarView->SetFilter(view->Filter());
    CopyViewFields(*view, *radarView);
    radar = std::make_unique<RadarWindow>(
        radarView, RadarShapeFor(services.settings->SquareRadar, DesktopComposites()), *services.settings,
        OverlayClock(services), clickThrough, *services.profile);
    MapCommands* radarCommands = radar->Commands();
    radarCommands->radarAction->setEnabled(true);
    radarCommands->radarAction->setCheckable(true);
    radarCommands->radarAction->setChecked(true);
    // The map window's panes and bars are out of sight while the radar is shown.
    for (QAction* action :
         {radarCommands->toolsAction, radarCommands->filterAction, radarCommands->controlBarAction})
        action->setEnabled(false);
    radar->setWindowTitle(windowTitle());
    // Queued: the radar's own menu command must not delete the radar while it runs.
    connect(radarCommands->radarAction, &QAction::triggered, this, &MapWindow::ToggleRadar,
            Qt::QueuedConnection);
    connect(radar.get(), &RadarWindow::CloseRequested, this, &MapWindow::ToggleRadar, Qt::QueuedConnection);
    if (services.gameWindow)
        radar->SetGameWindow(services.gameWindow());
    radar->RestoreGeometry(view->mapToGlobal(QPoint()));
    savedFrame = Frame()->geometry();
    radar->show();
    radar->raise();
    if (!(radar->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        radar->activateWindow();
    Frame()->hide();
}

void MapWindow::AddOverlayText(const QByteArray& text) {
    (radar ? radar->Overlay() : overlay)->AddOverlayText(text);
}

void MapWindow::RequestRedraw() {
    view->RequestRedraw();
    if (radar)
        radar->View()->RequestRedraw();
}

void MapWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Brought back (by its tab) while the radar is shown: the radar comes to the front instead.
    if (radar)
        QTimer::singleShot(0, this, [this] {
            if (!radar)
                return;
            Frame()->hide();
            radar->raise();
        });
}
