#pragma once
#include <QList>
#include <QPoint>
#include <QString>
#include <memory>

// A window of another program: an X11 window id or a Win32 window handle; 0 means none.
using GameWindow = quint64;

// An opened process: its id and the handle that grants reading its memory (-1 when none).
struct ProcessHandle {
    quint32 processId = 0;
    qint64 value = -1;
};

// The window system and process access that the game link, the macros and remote control use.
// One implementation per operating system, chosen by the build; tests use FakeGameWindowSystem.
// Input is delivered as the Win32-style messages the game understands: virtual-key codes,
// 16-bit character codes and left-button clicks in client coordinates.
class GameWindowSystem {
public:
    virtual ~GameWindowSystem() = default;

    // Why the game can't be reached at all (no window system); empty when it can.
    virtual QString UnavailableReason() const = 0;
    // Advice for a memory read error that the player can fix (a refused permission); empty otherwise.
    virtual QString ReadErrorAdvice(int errorCode) const = 0;

    // Every game window: those of the class first, then those only recognised by their title.
    virtual QList<GameWindow> FindGameWindows(const QString& className) = 0;
    // The top-level window of the process (by its _NET_WM_PID on X11); 0 when it has none.
    virtual GameWindow FindProcessWindow(quint32 processId) = 0;
    // Marks the window as held by this program, so that another copy of the program on the same
    // desktop leaves it alone; false when another copy holds it. A mark ends with the program that
    // made it, also when that program crashes.
    virtual bool HoldWindow(GameWindow window) = 0;
    virtual void ReleaseWindow(GameWindow window) = 0;
    virtual bool IsHeldElsewhere(GameWindow window) = 0;
    // 0 when the owner is unknown.
    virtual quint32 WindowProcessId(GameWindow window) = 0;
    virtual ProcessHandle OpenProcess(quint32 processId) = 0;
    virtual void CloseProcess(const ProcessHandle& process) = 0;
    // Reads exactly size bytes; returns 0 or the system error code.
    virtual int ReadMemory(const ProcessHandle& process, quint64 address, char* buffer, int size) = 0;

    virtual QString WindowTitle(GameWindow window) = 0;
    virtual void SetWindowTitle(GameWindow window, const QString& title) = 0;

    // Posting never waits for the game.
    virtual void PostKeyDown(GameWindow window, quint32 virtualKey, quint32 keyData) = 0;
    virtual void PostCharacter(GameWindow window, quint16 character, quint32 keyData) = 0;
    virtual void PostLeftButton(GameWindow window, bool down, QPoint clientPos) = 0;
    virtual QPoint ScreenToClient(GameWindow window, QPoint screenPos) = 0;
    // Whether the window is the active one and fills its screen (the game played full screen).
    virtual bool IsActiveFullScreen(GameWindow window) = 0;
};

// The implementation for the operating system the program was built for.
std::unique_ptr<GameWindowSystem> CreateGameWindowSystem();
