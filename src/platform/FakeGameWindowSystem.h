#pragma once
#include "platform/GameWindowSystem.h"

#include <QMap>
#include <QSet>
#include <QStringList>

// A scripted game for tests: one window, one process with a block of memory, and a record of
// every call that reaches the game ("KeyDown 13 1", "Char 97 1", "SetTitle ...", ...); further
// game windows with their titles, and the windows that another copy of the program holds.
class FakeGameWindowSystem : public GameWindowSystem {
public:
    QString unavailableReason;
    QString readErrorAdvice; // returned for every error code
    GameWindow window = 0;   // 0: no game running
    quint32 processId = 0;
    qint64 nextHandle = 100; // each OpenProcess hands out the next value
    quint64 memoryAddress = 0;
    QByteArray memory;
    int readError = 0; // when set, every read fails with it
    QString title;
    QMap<GameWindow, QString> otherWindows; // found after `window`, with the same process
    QSet<GameWindow> heldElsewhere;
    QSet<GameWindow> held; // by this program
    QPoint clientOrigin;   // where the game window's client area sits on the screen
    bool activeFullScreen = false;
    QStringList calls;

    // x, y, z as the 12-byte little-endian record at memoryAddress.
    void SetPosition(qint32 x, qint32 y, qint32 z);
    int OpenHandles() const { return openHandles; }

    QString UnavailableReason() const override { return unavailableReason; }
    QString ReadErrorAdvice(int) const override { return readErrorAdvice; }
    QList<GameWindow> FindGameWindows(const QString& className) override;
    GameWindow FindProcessWindow(quint32 id) override { return id && id == processId ? window : 0; }
    bool HoldWindow(GameWindow w) override;
    void ReleaseWindow(GameWindow w) override { held.remove(w); }
    bool IsHeldElsewhere(GameWindow w) override { return heldElsewhere.contains(w); }
    quint32 WindowProcessId(GameWindow window) override;
    ProcessHandle OpenProcess(quint32 processId) override;
    void CloseProcess(const ProcessHandle& process) override;
    int ReadMemory(const ProcessHandle& process, quint64 address, char* buffer, int size) override;
    QString WindowTitle(GameWindow window) override;
    void SetWindowTitle(GameWindow window, const QString& title) override;
    void PostKeyDown(GameWindow window, quint32 virtualKey, quint32 keyData) override;
    void PostCharacter(GameWindow window, quint16 character, quint32 keyData) override;
    void PostLeftButton(GameWindow window, bool down, QPoint clientPos) override;
    QPoint ScreenToClient(GameWindow window, QPoint screenPos) override;
    bool IsActiveFullScreen(GameWindow w) override { return w && w == window && activeFullScreen; }

private:
    int openHandles = 0;
};
