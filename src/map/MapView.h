#pragma once
#include "map/LandmarkLayer.h"
#include "map/MapLayers.h"
#include "map/MapRaster.h"
#include "map/MapTiles.h"
#include "map/MapViewport.h"
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class ChannelState;
class LandmarkCommands;
struct ChannelMember;
class MapFilter;
class MapPack;
struct MapServices;

// The map styles of a view.
enum MapStyle { ClothMapStyle = 0, OverviewStyle = 1, RelativeStyle = 2 };

// What a map window's views share: the typed text and "&Always Track Everyone".
struct MapWindowShared {
    QByteArray typedText;
    bool alwaysTrackEveryone = false;
};

// Milliseconds spent in each layer of the last paint, for the benchmark.
struct MapLayerTimes {
    // The background drawn again, the scene's items collected and labels placed (trails and
    // dots recorded meanwhile on another core), the marks and labels recorded, the frame drawn
    // from them on every core, the edge arrows and the overlay.
    double background = 0, prepare = 0, record = 0, draw = 0, overlay = 0;
};

// The map pane of a map window: the background of its style, the channel's members with trails,
// vectors, dots, labels and quick marks, and the overlay. The wheel (or a pinch) zooms around the
// pointer, a drag pans, a click centres, a double click on a label follows its member; the
// status text and tool tips tell what is under the mouse.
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
    bool radarMode = false;
    bool round = false; // shown in a round radar
    QByteArray markerText;
    QPoint menuPoint;
    MapViewport viewport;

    // The facet shown: the followed member's, else the user's own unless one is picked. A view
    // shows one facet; members on others are not drawn there.
    int ShownFacet() const;
    // "Follow My Facet" (kMyFacet) or a facet picked in the Facet menu; a followed member's
    // facet is shown whatever the choice.
    static constexpr int kMyFacet = -1;
    void SetFacetChoice(int choice);
    // The Facet menu: picking a facet other than the followed member's ends following.
    void PickFacet(int choice);
    int FacetChoice() const { return facetChoice; }

    // A redraw request from the channel: members are drawn from now on.
    void RequestRedraw();
    // Sets the style; the cloth map and the overview are remembered in MapStyle.
    void SetStyle(int newStyle);
    // Zooms by whole octaves around the view's centre (the menu, + and -).
    void ZoomOctaves(int octaves);
    // Shows a world rectangle; until then (or a pan) the view opens on the user or the members.
    void ShowWorld(double scale, QPointF centre);

    // Following: the view keeps a member in its centre until the user pans by hand. Following
    // the user's own record is "Auto Center".
    void Follow(const ChannelMember* member);
    void SetFollowing(bool self, const QByteArray& nick);
    void StopFollowing();
    bool AutoCentre() const { return followSelf; }
    // The nick followed (not the user's own); empty when none is.
    const QByteArray& FollowedNick() const { return followNick; }
    void ToggleAutoCentre();
    // Centres on the user's own position (Home).
    void CentreOnSelf();

    QPoint WorldToView(int x, int y) const { return viewport.WorldToView(QPointF(x, y)).toPoint(); }
    QPoint ViewToWorld(QPoint viewPoint) const { return viewport.ViewToWorld(viewPoint).toPoint(); }
    // The members whose dot or label is at a view point (a group's all), as last painted.
    std::vector<const ChannelMember*> MembersAt(QPoint viewPoint) const {
        return layers.scene.MembersAt(viewPoint);
    }

    // The landmark or note whose icon or label is at a view point, as last painted; null for none.
    const Landmark* LandmarkAt(QPoint viewPoint) const { return landmarkLayer.At(viewPoint, layers.scene); }
    // The landmark commands; null without a landmark store.
    LandmarkCommands* Landmarks() const { return landmarkCommands; }

    void PlaceQuickMark(QPoint viewPoint);
    void RemoveQuickMark();
    void GotoMenuPoint();
    void ReportBugAtMenuPoint();
    void SetFilter(MapFilter* filter);
    bool AlwaysTrackEveryone() const { return shared.alwaysTrackEveryone; }
    // "&Always Track Everyone" for the window's views, remembered in the profile.
    void SetAlwaysTrackEveryone(bool on);
    // Bugs may be reported at a map point (the bug list or the older client is in use).
    bool CanReportBugs() const;
    // "New &Map...": the channel asks the server for a map.
    void RequestNewMap();
    // The modal "Map Properties" sheet.
    void OpenProperties();
    MapFilter* Filter() const { return filter; }
    // Draws the chat overlay of the view above the typed text, from y upwards.
    void SetOverlayHook(std::function<void(QPainter&, int y)> hook) { overlayHook = std::move(hook); }
    // Where the typed text and the overlay are drawn: the whole view, or in a round radar the
    // largest square inside its circle.
    QRect OverlayArea() const;

    // Paints the exposed part of the map: what paintEvent does, also used by the benchmark.
    void PaintMap(QPainter& painter, const QRect& exposed);
    void SetLayerTimes(MapLayerTimes* times) { layerTimes = times; }
    const MapSprites& Sprites() const { return layers.sprites; }
    const MapScene& Scene() const { return layers.scene; }
    const MapTiles& Tiles() const { return tiles; }

signals:
    // The member followed changed (or following ended).
    void FollowChanged();
    // The style, the facet shown or "&Always Track Everyone" changed.
    void OptionsChanged();
    // The right button or the menu key asks for the context menu at a view point.
    void MenuRequested(QPoint at);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Sends the quick mark at a world point; 0, 0 removes it.
    void SendQuickMark(QPoint world);
    // Moving the map by hand: following ends.
    void PanByHand(QPointF viewDelta);
    void ZoomAround(QPointF viewAnchor, double notches);
    // The view's size, the world of its style, the followed member and the first placement.
    void SyncViewport();
    // The facet the user is on: the game link's while attached, else the own record's.
    int OwnFacet() const;
    QSizeF WorldSize() const;
    void PlaceOnMembers();
    // The map-pack step drawn, opened; -1 when none opens.
    int OpenStep(QString& message, bool& invalid);
    // Opens the step to draw and draws the background again when what it shows changed.
    void PrepareBackground();
    void ComposeBackground(int step);
    void DrawGrid(QPainter& painter, bool cloth);
    void DrawClothHint(QPainter& painter);
    void FallBackToClothMap(bool invalid, const QString& message);
    // Asks for the pack's folder until one opens; then shows `styleAfter`.
    void AskForMapPack(int styleAfter);
    void PrepareMembers();
    void DrawOverlay(QPainter& painter);
    void ShowToolTip(const QPoint& at, const QPoint& global);
    void EnterTypedText();

    ChannelState& channel;
    MapPack& pack;
    const MapServices& services;
    MapWindowShared& shared;
    MapFilter* filter;
    std::unique_ptr<MapFilter> ownFilter;
    std::function<void(QPainter&, int)> overlayHook;
    MapLayerTimes* layerTimes = nullptr;
    MapLayers layers;
    MapRaster raster;
    // The raster's layers, drawn in this order: quick marks and landmark labels; trails, vectors
    // and dots; member labels.
    MapRaster::Layer markLayer, trailLayer, labelLayer;
    LandmarkLayer landmarkLayer;
    LandmarkCommands* landmarkCommands = nullptr;
    // A left press on one of the player's landmarks drags it instead of the map.
    std::optional<quint64> pressedLandmark;
    MapTiles tiles;
    // The background (map, cloth or black, and the grid) for one viewport, drawn again only
    // when the viewport, the style or the step changes.
    QImage background;
    struct BackgroundKey {
        int style = -1, step = -1, facet = -1;
        double scale = 0;
        QPointF centre;
        QSize size;
        bool smooth = true;
        int landmarks = 0; // the landmark layer's revision
        bool operator==(const BackgroundKey&) const = default;
    } backgroundKey;
    QTimer zoomSettling;
    bool packShown = false; // the pack is drawn (the overview, or the cloth style with a pack)
    QRect clothHint;        // "Make a map from your game files…" on the cloth map without a pack
    bool followSelf = false;
    QByteArray followNick;
    int facetChoice = kMyFacet;
    int shownFacet = 0; // as last drawn
    // Until the first placement the view opens on the user or the channel's members.
    bool placed = false;
    std::optional<std::pair<double, QPointF>> requestedWorld;
    bool askingForPack = false;
    // Left button: where it went down, and whether it has moved far enough to be a drag.
    std::optional<QPoint> pressPoint;
    QPoint lastDragPoint;
    bool dragging = false;
};
