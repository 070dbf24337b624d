#include "InProcessServer.h"

// Each input line is the rest of a "/mode #fuzz" command from the channel's operator, with a
// second member to name; the channel starts afresh for every input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_server_mode";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static InProcessServer server;
    static const auto op = server.LogIn("Op");
    static const auto other = server.LogIn("Other");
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
