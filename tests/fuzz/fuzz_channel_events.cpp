#include "../chat/ChatFakes.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

// Each input line is one channel event for a fresh channel, as the dispatcher hands it over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_channel_events";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static ProfileStore profile(dir.filePath("Vantor.ini"));
    static AppSettings settings;
    FakeLink link;
    FakeMaps maps;
    ChannelState channel("#fuzz", ChannelServices{&link, &maps, &maps, &link, &maps, &settings, &profile});
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& event : input.split('\n'))
        channel.HandleChannelEvent(event + '\r');
    QCoreApplication::processEvents();
    return 0;
}
