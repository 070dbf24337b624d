#pragma once
#include "map/OverlayLines.h"
#include <QObject>
#include <QTimer>

struct AppSettings;
class MapView;
class QPainter;

// The chat overlay of one map view: the lines above the typed text, newest at the bottom, each
// leaving after OverlayTimeout seconds. A timer that runs only while lines are shown takes
// expired lines away without waiting for the next paint.
class MapChatOverlay : public QObject {
    Q_OBJECT
public:
    MapChatOverlay(MapView& view, const AppSettings& settings, const Clock& clock);

    // Adds a shown chat line when OverlayChat is On and the text is not empty, and redraws.
    void AddOverlayText(const QByteArray& text);
    const OverlayLines& Lines() const { return lines; }

private:
    void Draw(QPainter& painter, int y);
    void ScheduleExpiry();
    void Expire();
    // The view's rectangle that holds `count` overlay lines and the typed text.
    QRect Area(size_t count) const;

    MapView& view;
    const AppSettings& settings;
    OverlayLines lines;
    QTimer expiryTimer;
};
