#include "InProcessServer.h"
#include "WebSessions.h"
#include "WebViewers.h"

#include <QPointer>
#include <QWebSocket>
#include <vector>

// What a web page sends over the map's WebSocket, through the viewers' own handling (rate
// limit, watch requests, membership checks, snapshots), from a page logged in as a member of
// #map who is not in #other. Each input line is one message, text and binary in turn; every
// input starts with a new viewer. The socket is never connected, so what the server sends back
// goes nowhere.

// Handling a message leaves memory that Qt keeps for later (its JSON and WebSocket parts), so
// libFuzzer would run the leak checker after nearly every input, twenty times the cost of the
// input itself. Leaks are still reported when the run ends.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static char noLeakCheckPerInput[] = "-detect_leaks=0";
    arguments.insert(arguments.begin() + 1, noLeakCheckPerInput);
    arguments.push_back(nullptr);
    *argc = int(arguments.size() - 1);
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_server_web";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static InProcessServer server;
    static const auto alice = server.LogIn("Alice");
    static const auto bob = server.LogIn("Bob");
    static WebSessions sessions;
    static WebViewers viewers(server.Instance(), sessions);
    static const QByteArray sessionKey = [] {
        server.Exchange(*alice, "/join #map\r/pos 1400 1600 0 2\r/sendping sync\r", "$badping sync");
        server.Exchange(*bob, "/join #map\r/join #other\r/pos 100 200 5\r/sendping sync\r", "$badping sync");
        if (!server.Instance().LoggedIn("Alice-account"))
            qFatal("the viewer's account is not logged in");
        return WebSessions::Key(sessions.Create("Alice-account"));
    }();

    auto socket = std::make_unique<QWebSocket>();
    const QPointer<QWebSocket> page = socket.get();
    viewers.Add(std::move(socket), sessionKey, {});
    bool text = true;
    for (const QByteArray& message : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n')) {
        if (!page || viewers.Count() == 0)
            break;
        if (text)
            emit page->textMessageReceived(QString::fromUtf8(message));
        else
            emit page->binaryMessageReceived(message);
        text = !text;
    }
    if (page && viewers.Count() > 0)
        emit page->disconnected();
    if (viewers.Count() != 0)
        std::abort();
    // A socket closed by the viewers waits for the page's answer before it goes; none comes here.
    // Everything posted is handled within the input, so that no input looks like a leak.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete page.data();
    QCoreApplication::sendPostedEvents();
    // A socket closed by the viewers waits for the page's answer before it goes; none comes here.
    // Everything posted is handled within the input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete page.data();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
