#pragma once
#include "map/MapPack.h"
#include "map/MapServices.h"
#include "net/MapWindows.h"
#include <QList>
#include <QObject>
#include <QPointer>

class ChannelState;
class MapWindow;
class QAction;

// Opens, finds and closes the channels' map windows; every window shares one map pack.
class MapWindowManager : public QObject, public MapWindows {
    Q_OBJECT
public:
    struct Shell {
        // The channel state of an open channel window, by exact name; null when none.
        std::function<ChannelState*(const QByteArray& name)> findChannel;
        // Puts a new window into the main frame under its tab name.
        std::function<void(QWidget* window, const QString& tabName)> addWindow;
        std::function<void(QWidget* window)> activateWindow;
    };
    MapWindowManager(const MapServices& services, Shell shell, QObject* parent = nullptr);
    ~MapWindowManager() override;

    void OpenChannelMap(const QByteArray& channelName) override;
    void CloseChannelMaps(const QByteArray& channelName) override;
    void ShowOverlay(const QByteArray& mapTitle, const QByteArray& text) override;
    // Opens (or raises) a channel's map and follows a member there ("Follow on Map").
    void FollowMember(const QByteArray& channelName, const QByteArray& nick);

    QList<MapWindow*> Windows() const;
    MapWindow* FindWindow(const QByteArray& title) const;
    // "Radar &Click-through", checkable, remembered in RadarClickThrough ("Misc"): the radars'
    // menus offer it, and the main window's menu turns it off again when no radar takes clicks.
    QAction* ClickThroughAction() const { return clickThrough; }

private:
    MapServices services;
    Shell shell;
    MapPack pack;
    QList<QPointer<MapWindow>> windows;
    QAction* clickThrough;
};
