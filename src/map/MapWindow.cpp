#include "map/MapWindow.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/ProfileStore.h"
#include "common/WireText.h"
#include "map/MapFilterTree.h"
#include "map/MapChatOverlay.h"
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
    filterPane = new MapFilterTree(channel, *view, services);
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
    for (QWidget* control : std::initializer_list<QWidget*>{filters, tools, properties, autoCentre})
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
    connect(view->filterAction, &QAction::triggered, this, &MapWindow::ToggleFilterPane);
    connect(tools, &QPushButton::clicked, this, toggleTools);
    connect(view->toolsAction, &QAction::triggered, this, toggleTools);
    connect(view->controlBarAction, &QAction::triggered, this,
            [this] { controlBar->setVisible(controlBar->isHidden()); });
    properties->setEnabled(view->propertiesAction->isEnabled());
    connect(properties, &QPushButton::clicked, view->propertiesAction, &QAction::trigger);
    autoCentre->setChecked(view->autoCentre);
    connect(autoCentre, &QCheckBox::clicked, view->autoCentreAction, &QAction::trigger);
    connect(view->autoCentreAction, &QAction::toggled, autoCentre, &QCheckBox::setChecked);
    setFocusProxy(view);

    overlay = new MapChatOverlay(*view, *services.settings, OverlayClock(services));
    view->radarAction->setEnabled(true);
    view->radarAction->setCheckable(true);
    connect(view->radarAction, &QAction::triggered, this, &MapWindow::ToggleRadar);
}

MapWindow::~MapWindow() = default;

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
        view->radarAction->setChecked(false);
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
    radarView->resize(view->size());
    CopyViewFields(*view, *radarView);
    radarView->radarAction->setEnabled(true);
    radarView->radarAction->setCheckable(true);
    radarView->radarAction->setChecked(true);
    // The map window's panes and bars are out of sight while the radar is shown.
    for (QAction* action : {radarView->toolsAction, radarView->filterAction, radarView->controlBarAction})
        action->setEnabled(false);
    radar = std::make_unique<RadarWindow>(radarView,
                                          RadarShapeFor(services.settings->SquareRadar, DesktopComposites()),
                                          *services.settings, OverlayClock(services), clickThrough);
    radar->setWindowTitle(windowTitle());
    // Queued: the radar's own menu command must not delete the radar while it runs.
    connect(radarView->radarAction, &QAction::triggered, this, &MapWindow::ToggleRadar, Qt::QueuedConnection);
    connect(radar.get(), &RadarWindow::CloseRequested, this, &MapWindow::ToggleRadar, Qt::QueuedConnection);
    if (services.gameWindow)
        radar->SetGameWindow(services.gameWindow());
    radar->setGeometry(QRect(view->mapToGlobal(QPoint()), view->size()));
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
