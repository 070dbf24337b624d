#include "../net/LinkFixture.h"

#include <QCoreApplication>

// Feeds the input as received bytes through framing and dispatch; dialogs are cancelled.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_dispatch";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static LinkFixture* fixture = new LinkFixture;
    fixture->link.ReceiveBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    fixture->link.DrainAll();
    fixture->console.lines.clear();
    fixture->channels.open.clear();
    fixture->queries.windows.clear();
    return 0;
}
