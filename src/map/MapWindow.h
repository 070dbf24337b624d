#pragma once
#include "map/MapView.h"
#include <QWidget>
#include <memory>

class MapFilterTree;
class MapChatOverlay;
class MapCommands;
class QLabel;
class QSplitter;
class QWidget;
class RadarWindow;

// A channel's map window: the filter pane and the map view side by side in a splitter, the
// control bar above them and the narrow tool bar at their left (hidden at start). The map's
// shortcuts work wherever the focus is in the window. Each channel's map keeps its place, size,
// style, view, follow, filter choices and captions in the profile, across closing and restarts.
class MapWindow : public QWidget {
    Q_OBJECT
public:
    MapWindow(ChannelState& channel, MapPack& pack, const MapServices& services, QWidget* parent = nullptr);
    ~MapWindow() override;

    MapView* View() const { return view; }
    // The window's actions, shortcuts and the map's context menu.
    MapCommands* Commands() const { return commands; }
    ChannelState& Channel() const { return channel; }
    // "*" and the channel name without its "#".
    QByteArray Title() const;
    // The filter tree of the left pane; the view draws the members it shows.
    MapFilterTree* FilterPane() const { return filterPane; }

    void ToggleFilterPane();

    // "&Radar Mode": the radar takes the map's place over the game, and gives it back.
    void ToggleRadar();
    RadarWindow* Radar() const { return radar.get(); }
    // The shared "Click-through" command that radars of this window offer; may stay unset.
    void SetClickThroughAction(QAction* action) { clickThrough = action; }
    // A shown chat line for the overlay: the radar's while it is shown, the map's otherwise.
    void AddOverlayText(const QByteArray& text);
    MapChatOverlay* Overlay() const { return overlay; }
    // A redraw request from the channel, for the map and its radar.
    void RequestRedraw();
    // Puts the window where it was last (once it sits in its frame).
    void RestoreGeometry();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The window in the main frame (the MDI sub-window) that hides while the radar is shown.
    QWidget* Frame();
    // The profile section of this channel's map.
    QString StateSection() const;
    void SaveState();
    void RestoreState();
    void ShowFollowed();

    ChannelState& channel;
    MapPack& pack;
    const MapServices& services;
    MapWindowShared shared;
    QSplitter* splitter;
    MapFilterTree* filterPane;
    MapView* view;
    MapCommands* commands;
    QWidget* controlBar;
    QLabel* followLabel;
    QWidget* toolPanel;
    MapChatOverlay* overlay;
    std::unique_ptr<RadarWindow> radar;
    QRect savedFrame; // the window's place while the radar takes it
    QAction* clickThrough = nullptr;
};
