#pragma once
#include "../../tools/vantor-link/PluginHeader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <vector>

// The server's map change: the general-information packet 0xBF, subcommand 8, the map's number.
inline QByteArray MapChange(int map) {
    return QByteArray::fromHex("bf00060008") + char(map);
}

// Loads libvantor-link.so as the open-source game client does: dlopen, Install with a header
// that the client fills in with its own functions and reads the plugin's callbacks back from,
// then calls those as the game runs. Each host loads its own copy of the library, so that every
// test starts with a plugin that knows nothing.
class PluginHost {
public:
    PluginHost() {
        const QString copy = folder.filePath("libvantor-link.so");
        QFile::copy(PLUGIN_PATH, copy);
        library = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    ~PluginHost() {
        if (callbacks.OnClientClosing && !closed)
            callbacks.OnClientClosing();
        if (library)
            dlclose(library);
    }

    bool Install() {
        using InstallFunction = void (*)(PluginHeader*);
        const auto install = library ? reinterpret_cast<InstallFunction>(dlsym(library, "Install")) : nullptr;
        if (!install)
            return false;
        // As in the client: a header on the stack, the client's functions in it, and only the
        // callbacks read back once Install has returned.
        PluginHeader header{};
        header.ClientVersion = 0x07000000;
        header.GetUOFilePath = &GameFolder;
        header.SetTitle = &SetTitle;
        install(&header);
        callbacks = header;
        return true;
    }

    const PluginHeader& Callbacks() const { return callbacks; }

    void Move(int x, int y, int z) { callbacks.OnPlayerPositionChanged(x, y, z); }
    void Tick() { callbacks.Tick(); }
    void Connected() { callbacks.OnConnected(); }
    void Disconnected() { callbacks.OnDisconnected(); }
    void Closing() {
        callbacks.OnClientClosing();
        closed = true;
    }
    // A packet from the server, in a buffer of exactly its length so that a read past its end
    // is caught by the address sanitizer.
    bool FromServer(const QByteArray& packet) { return Pass(callbacks.OnRecv_new, packet); }
    bool FromClient(const QByteArray& packet) { return Pass(callbacks.OnSend_new, packet); }

    static inline QStringList titles;

private:
    static bool Pass(PacketCallback callback, const QByteArray& packet) {
        std::vector<uint8_t> bytes(packet.begin(), packet.end());
        int32_t length = int32_t(bytes.size());
        return callback(bytes.empty() ? nullptr : bytes.data(), &length) != 0;
    }
    // The client hands over a copy of its text that becomes the plugin's.
    static const char* GameFolder() { return strdup("/games/Ultima Online"); }
    static void SetTitle(const char* title) { titles << QString::fromUtf8(title); }

    QTemporaryDir folder;
    void* library = nullptr;
    PluginHeader callbacks{};
    bool closed = false;
};

// Runs the game's frames and the programs' event loops side by side until done() holds. The limit
// is generous: the machine may be loaded, and the plugin reconnects only once a second.
inline bool RunUntil(PluginHost& host, const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        host.Tick();
        QTest::qWait(5);
    }
    return true;
}
