#include "InProcessServer.h"

namespace {

// The account that every run finds in the database: zoe-account, nick Zoe, password "pw".
void CreateKnownAccount(InProcessServer& server) {
    const auto client = server.Connect();
    server.Finish(*client, "zoe-account\rY\rZoe\rd\re\r1\rpw\rpw\r");
}

} // namespace

// Each input is what one new client sends, from the first login answer on, to a real server in
// this process: the login questions, wrong and right passwords, and whatever follows. Every run
// starts from the same accounts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_server_login";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static InProcessServer server;
    static const bool prepared = (CreateKnownAccount(server), true);
    Q_UNUSED(prepared);
    server.BeginRun();
    {
        const auto client = server.Connect();
        server.Finish(*client, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    }
    server.EndRun();
    return 0;
}
