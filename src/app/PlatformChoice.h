#pragma once
#include <QByteArray>
#include <QString>

// What the environment says about the desktop Vantor starts on.
struct DisplayEnvironment {
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray display;        // DISPLAY: the X display, Xwayland's on a Wayland desktop
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM: the player's choice of Qt platform

    static DisplayEnvironment FromProcess();
};

// The Qt platform to ask for before the application object exists, given the environment and
// the --platform argument (empty when none). A Wayland client cannot keep a window above
// others, place its windows or reach the game's X window, so on a Wayland desktop with an X
// display Vantor runs through Xwayland, falling back to Wayland where that display does not
// answer. Without an X display it runs as a Wayland client. Empty: Qt's own choice stands
// (an X11 desktop, or the player chose).
QByteArray ChoosePlatform(const DisplayEnvironment& environment, const QString& platformArgument);

// What the console says once the application object runs on runningPlatform: which platform
// and why. Empty outside a Wayland desktop.
struct PlatformReport {
    QString text;
    // There is no X display: the game link, the macros and the radar's keep-above are off,
    // for the reason XwaylandNeeded gives.
    bool withoutX = false;
};
PlatformReport ReportPlatform(const DisplayEnvironment& environment, const QString& platformArgument,
                              const QString& runningPlatform);

// Why the game link, the macros and the radar's keep-above are off without an X display.
QString XwaylandNeeded();
