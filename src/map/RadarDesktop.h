#pragma once

// Whether the desktop draws translucent windows over what lies below them: on X11 only while a
// compositing manager owns the _NET_WM_CM_S<screen> selection; Wayland, Windows and macOS always
// do; the offscreen and other headless platforms never.
bool DesktopComposites();
