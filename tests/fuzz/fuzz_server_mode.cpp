#include "InProcessServer.h"

namespace {

std::unique_ptr<InProcessServer::Client> LoggedIn(InProcessServer& server, const QByteArray& nick) {
    auto client = server.Connect();
    if (!server.Exchange(*client, nick + "-account\rY\r" + nick + "\rd\re\r1\rpw\rpw\r1\r", "$menuconsole")
             .contains("$menuconsole"))
        qFatal("no login");
    return client;
}

} // namespace

// Each input line is the rest of a "/mode #fuzz" command from the channel's operator, with a
// second member to name; the channel starts afresh for every input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_server_mode";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static InProcessServer server;
    static const auto op = LoggedIn(server, "Op");
    static const auto other = LoggedIn(server, "Other");
    server.Exchange(*op, "/join #fuzz\r/sendping sync\r", "$badping sync");
    server.Exchange(*other, "/join #fuzz\r/sendping sync\r", "$badping sync");
    QByteArray commands;
    for (QByteArray line : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n'))
        commands += "/mode #fuzz " + line.replace('\r', ' ') + '\r';
    server.Exchange(*op, commands + "/sendping sync\r", "$badping sync");
    // The operator's part is handled before its next join, which comes on the same connection.
    server.Send(*op, "/part #fuzz\r");
    server.Exchange(*other, "/part #fuzz\r/sendping sync\r", "$badping sync");
    return 0;
}
