/*
 * Answers every game query from the public fields a test sets beforehand, and appends a text line
 * to `calls` for each call that reaches the game, so a test can check both the results and the
 * order of calls. Windows, titles and the process id are looked up by comparing against `window`
 * and the keys of `otherWindows`; memory reads copy from `memory` as if it sat at `memoryAddress`.
 */
#include "platform/FakeGameWindowSystem.h"

#include <QtEndian>
#include <cerrno>
#include <cstring>

void FakeGameWindowSystem::SetPosition(qint32 x, qint32 y, qint32 z) {
    memory.resize(12);
    qToLittleEndian(x, memory.data());
    qToLittleEndian(y, memory.data() + 4);
    qToLittleEndian(z, memory.data() + 8);
}

QList<GameWindow> FakeGameWindowSystem::FindGameWindows(const QString& className) {
    calls << "Find " + className;
    if (!window)
        return {};
    // The main window comes first, then the other windows in ascending key order, as a QMap keeps
    // them.
    return QList<GameWindow>{window} + otherWindows.keys();
}

bool FakeGameWindowSystem::HoldWindow(GameWindow w) {
    if (heldElsewhere.contains(w))
        return false;
    held.insert(w);
    return true;
}

quint32 FakeGameWindowSystem::WindowProcessId(GameWindow w) {
    // Every known window reports the same process; an unknown one gives 0.
    return w == window || otherWindows.contains(w) ? processId : 0;
}

ProcessHandle FakeGameWindowSystem::OpenProcess(quint32 id) {
    calls << QStringLiteral("Open %1").arg(id);
    // openHandles counts opens minus closes, so a test can see whether every handle was closed;
    // CloseProcess lowers it without checking which handle it gets.
    ++openHandles;
    return {id, nextHandle++};
}

void FakeGameWindowSystem::CloseProcess(const ProcessHandle& process) {
    calls << QStringLiteral("Close %1").arg(process.value);
    --openHandles;
}

int FakeGameWindowSystem::ReadMemory(const ProcessHandle&, quint64 address, char* buffer, int size) {
    calls << QStringLiteral("Read %1 %2").arg(address).arg(size);
    // The read is recorded in `calls` even when it fails, and the set error wins over the bounds
    // check.
    if (readError)
        return readError;
    // With memoryAddress 1000 and 12 bytes, a read at 1004 of 8 bytes ends at offset 12 and
    // succeeds, while 9 bytes gives EFAULT.
    if (address < memoryAddress || address - memoryAddress + size > quint64(memory.size()))
        return EFAULT;
    std::memcpy(buffer, memory.constData() + (address - memoryAddress), size_t(size));
    return 0;
}

QString FakeGameWindowSystem::WindowTitle(GameWindow w) {
    return w == window ? title : otherWindows.value(w);
}

void FakeGameWindowSystem::SetWindowTitle(GameWindow w, const QString& text) {
    calls << "SetTitle " + text;
    if (w == window)
        title = text;
    else if (otherWindows.contains(w))
        otherWindows[w] = text;
}

void FakeGameWindowSystem::PostKeyDown(GameWindow, quint32 virtualKey, quint32 keyData) {
    calls << QStringLiteral("KeyDown %1 %2").arg(virtualKey).arg(keyData);
}

void FakeGameWindowSystem::PostCharacter(GameWindow, quint16 character, quint32 keyData) {
    calls << QStringLiteral("Char %1 %2").arg(character).arg(keyData);
}

void FakeGameWindowSystem::PostLeftButton(GameWindow, bool down, QPoint pos) {
    calls << QStringLiteral("Button %1 %2 %3").arg(down ? "down" : "up").arg(pos.x()).arg(pos.y());
}

QPoint FakeGameWindowSystem::ScreenToClient(GameWindow, QPoint screenPos) {
    // A screen point (150, 220) with clientOrigin (100, 200) becomes client point (50, 20).
    return screenPos - clientOrigin;
}
