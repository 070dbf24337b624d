#include "map/RadarDesktop.h"
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
// Xlib's macros (None, Bool, Status) after every Qt header.
#include <X11/Xlib.h>

bool DesktopComposites() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        Display* display = x11 ? x11->display() : nullptr;
        if (!display)
            return false;
        const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
        const Atom atom = XInternAtom(display, selection.constData(), False);
        return XGetSelectionOwner(display, atom) != 0;
    }
    return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("windows") ||
           platform == QLatin1String("cocoa");
}
