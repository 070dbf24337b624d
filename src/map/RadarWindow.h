#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

class Clock;
class ProfileStore;
class MapChatOverlay;
class MapCommands;
class MapView;
class QAction;
class QMenu;
class QWindow;
struct AppSettings;

// The radar's shape: rectangular with a caption, or round without one. A round radar has a
// smooth edge in a translucent window where the desktop composites, a shaped window's hard
// edge where it does not.
enum class RadarShape { Rectangular, RoundTranslucent, RoundMasked };
RadarShape RadarShapeFor(bool squareRadar, bool desktopComposites);

// Copies what a radar shares with its map window's view, in either direction: the style, the
// scale, the centre and whom it follows, and the label options.
void CopyViewFields(const MapView& from, MapView& to);

// A map window's second view in a top-level tool window that stays above the game. It owns its
// view and the view's chat overlay; the view's title (the ".where" text) is the window's. It
// opens where and as large as it was last (250 x 250 the first time), at the opacity chosen in
// its menu. A round radar is a circle in the middle of its window; dragging its rim resizes it.
class RadarWindow : public QWidget {
    Q_OBJECT
public:
    // clickThrough, when given, is the shared "Click-through" command shown in the radar's menu.
    RadarWindow(MapView* view, RadarShape shape, const AppSettings& settings, const Clock& clock,
                QAction* clickThrough, ProfileStore& profile);
    ~RadarWindow() override;

    MapView* View() const { return view; }
    // The radar's commands: its view's menu with the opacity and "Click-through".
    MapCommands* Commands() const { return commands; }
    MapChatOverlay* Overlay() const { return overlay; }
    RadarShape Shape() const { return shape; }
    // Mouse clicks pass through the radar to the window below; it takes no focus either.
    void SetClickThrough(bool on);
    // Keeps the radar above the game's window (its transient for that window, so window
    // managers stack it over the game even while the game is full-screen and focused). Call
    // before the radar is shown; 0 leaves only the keep-above hint.
    void SetGameWindow(quint64 window);
    // Places the radar as it was last, or at `fallback` with the first size.
    void RestoreGeometry(QPoint fallback);
    // The disc of a round radar: the largest circle in the middle of the window.
    QRect Disc() const;
    static constexpr int kFirstSide = 250;

signals:
    // The caption's close button: the map window turns the radar off.
    void CloseRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintRound(const QRect& exposed);
    bool HandleDrag(QEvent* event);
    void SetOpacityPercent(int percent);
    QAction* CreateOpacityMenu();

    MapView* view;
    MapCommands* commands;
    QMenu* opacityMenu = nullptr;
    MapChatOverlay* overlay;
    RadarShape shape;
    ProfileStore& profile;
    std::unique_ptr<QWindow> gameWindow;
    // A translucent round radar's picture and its antialiased disc, per size.
    QImage roundFrame, roundMask;
    // Dragging a round radar: where the button went down in the window, and whether it moved.
    QPoint pressPoint, pressGlobal;
    bool pressed = false;
    bool dragging = false;
    bool resizing = false; // the press was on a round radar's rim
    bool replaying = false;
};
