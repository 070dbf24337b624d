#include "map/MapWindowManager.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include "common/WireText.h"
#include "map/MapWindow.h"
#include <QAction>

namespace {
const QString kMisc = QStringLiteral("Misc");
const QString kClickThroughKey = QStringLiteral("RadarClickThrough");
} // namespace

MapWindowManager::MapWindowManager(const MapServices& services, Shell shell, QObject* parent)
    : QObject(parent), services(services), shell(std::move(shell)), pack(*services.profile) {
    clickThrough = new QAction(tr("Radar &Click-through"), this);
    clickThrough->setCheckable(true);
    clickThrough->setChecked(ReadOnOff(services.profile->GetString(kMisc, kClickThroughKey)));
    connect(clickThrough, &QAction::toggled, this, [this](bool on) {
        this->services.profile->WriteString(kMisc, kClickThroughKey,
                                            on ? QStringLiteral("On") : QStringLiteral("Off"));
    });
}

MapWindowManager::~MapWindowManager() {
    for (MapWindow* window : Windows())
        delete window;
}

QList<MapWindow*> MapWindowManager::Windows() const {
    QList<MapWindow*> open;
    for (const QPointer<MapWindow>& window : windows)
        if (window)
            open.append(window);
    return open;
}

MapWindow* MapWindowManager::FindWindow(const QByteArray& title) const {
    for (MapWindow* window : Windows())
        if (window->Title() == title)
            return window;
    return nullptr;
}

void MapWindowManager::OpenChannelMap(const QByteArray& channelName) {
    ChannelState* channel = shell.findChannel(channelName);
    if (!channel)
        return;
    if (MapWindow* open = FindWindow(channel->MapTitle())) {
        shell.activateWindow(open);
        return;
    }
    windows.removeAll(nullptr);
    auto* window = new MapWindow(*channel, pack, services);
    window->SetClickThroughAction(clickThrough);
    windows.append(window);
    shell.addWindow(window, DecodeWireText(window->Title()));
    window->RestoreGeometry();
}

void MapWindowManager::FollowMember(const QByteArray& channelName, const QByteArray& nick) {
    OpenChannelMap(channelName);
    ChannelState* channel = shell.findChannel(channelName);
    MapWindow* window = channel ? FindWindow(channel->MapTitle()) : nullptr;
    if (window)
        window->FollowMember(nick);
}

void MapWindowManager::CloseChannelMaps(const QByteArray& channelName) {
    const QByteArray title = '*' + (channelName.startsWith('#') ? channelName.mid(1) : channelName);
    for (MapWindow* window : Windows())
        if (window->Title() == title)
            delete window;
}

void MapWindowManager::ShowOverlay(const QByteArray& mapTitle, const QByteArray& text) {
    for (MapWindow* window : Windows())
        if (mapTitle.isEmpty() || window->Title() == mapTitle) {
            window->AddOverlayText(text);
            window->RequestRedraw();
        }
}
