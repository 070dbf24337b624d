#pragma once
#include "map/MapLayers.h"
#include "map/MapZoom.h"
#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <vector>

class ChannelState;
struct ChannelMember;
class MapFilter;
class MapPack;
struct MapServices;
class QAction;
class QMenu;

// What a map window's views share: the typed text and "&Always Track Everyone".
struct MapWindowShared {
    QByteArray typedText;
    bool alwaysTrackEveryone = false;
};

// Milliseconds spent in each layer of the last paint, for the benchmark.
struct MapLayerTimes {
    double background = 0, prepare = 0, marks = 0, trails = 0, dots = 0, labels = 0, overlay = 0;
};

// The map pane of a map window: the background of its style, the channel's members with trails,
// vectors, dots, labels and quick marks, and the overlay; the status text under the mouse, the
// typed text and the context menu.
class MapView : public QWidget {
    Q_OBJECT
public:
    MapView(ChannelState& channel, MapPack& pack, const MapServices& services, MapWindowShared& shared,
            QWidget* parent = nullptr);
    ~MapView() override;

    // Options of the view (the map properties sheet sets them).
    int style = ClothMapStyle;
    bool membersReady = false;
    int captionStyle = 0;
    int captionLength = 0;
    bool showDot = true;
    bool oneFont = false;
    bool userColours = true;
    bool showMarkers = true;
    bool autoCentre = false;
    bool radarMode = false;
    bool round = false; // shown in a round radar
    QByteArray markerText;
    QPoint menuPoint;
    MapZoom zoom;

    // A redraw request from the channel: members are drawn from now on.
    void RequestRedraw();
    // Sets the style; the cloth map and the overview are remembered in MapStyle.
    void SetStyle(int newStyle);
    void SetZoom(int level);
    void ToggleAutoCentre();
    void PlaceQuickMark(QPoint viewPoint);
    void RemoveQuickMark();
    void GotoMenuPoint();
    void ReportBugAtMenuPoint();
    void SetFilter(MapFilter* filter);
    bool AlwaysTrackEveryone() const { return shared.alwaysTrackEveryone; }
    // The modal "Map Properties" sheet.
    void OpenProperties();
    MapFilter* Filter() const { return filter; }
    // Draws the chat overlay of the view above the typed text, from y upwards.
    void SetOverlayHook(std::function<void(QPainter&, int y)> hook) { overlayHook = std::move(hook); }
    // Where the typed text and the overlay are drawn: the whole view, or in a round radar the
    // largest rectangle inside its ellipse.
    QRect OverlayArea() const;

    // Paints the exposed part of the map: what paintEvent does, also used by the benchmark.
    void PaintMap(QPainter& painter, const QRect& exposed);
    void SetLayerTimes(MapLayerTimes* times) { layerTimes = times; }
    const MapSprites& Sprites() const { return layers.sprites; }

    QMenu* CreateContextMenu();

    // Commands; the map window wires those that belong to it.
    QAction* clothMapAction;
    QAction* overviewAction;
    QAction* relativeAction;
    QAction* zoomInAction;
    QAction* zoomOutAction;
    QAction* autoCentreAction;
    QAction* radarAction;
    QAction* quickMarkAction;
    QAction* removeQuickMarkAction;
    QAction* trackEveryoneAction;
    QAction* gotoAction;
    QAction* reportBugAction;
    QAction* newMapAction;
    QAction* toolsAction;
    QAction* filterAction;
    QAction* controlBarAction;
    QAction* propertiesAction;
    // The window's own commands, listed after "&Radar Mode" (the radar's "Click-through").
    QList<QAction*> windowActions;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* AddCommand(const QString& text, const QKeySequence& shortcut, void (MapView::*slot)());
    void CreateActions();
    void UpdateActions();
    void OpenContextMenu(QPoint at);
    // Sends the quick mark at a world point; 0, 0 removes it.
    void SendQuickMark(QPoint world);
    void DrawBackground(QPainter& painter, const QRect& exposed);
    bool UpdateViewportImage(QPoint origin);
    void AskForMapPack();
    void PrepareMembers();
    void CollectItems(const QRect& exposed);
    void DrawOverlay(QPainter& painter);

    ChannelState& channel;
    MapPack& pack;
    const MapServices& services;
    MapWindowShared& shared;
    MapFilter* filter;
    std::unique_ptr<MapFilter> ownFilter;
    std::function<void(QPainter&, int)> overlayHook;
    MapLayerTimes* layerTimes = nullptr;
    MapLayers layers;
    // The background of styles 0 and 1, expanded to 32 bits once per size, pan or zoom.
    QImage clothImage;
    QImage viewportImage;
    QImage scaledViewport;
    QPoint viewportOrigin;
    int viewportIndex = -1;
    bool askingForPack = false;
    bool leftDown = false;
};
