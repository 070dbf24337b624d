#include "InProcessServer.h"

// Each input is what one new client sends, from the first login answer on, to a real server in
// this process: the login questions, wrong and right passwords, and whatever follows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_server_login";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static InProcessServer server;
    QTcpSocket client;
    if (!server.Connect(client))
        return 0;
    server.Exchange(client, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), {});
    client.abort();
    InProcessServer::Settle();
    return 0;
}
