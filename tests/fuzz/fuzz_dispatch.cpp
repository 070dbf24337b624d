#include "../net/LinkFixture.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// A link and its recording stand-ins, made afresh for each input so that nothing one input
// records outlives it and every input runs from the same start. Only the settings file's folder
// is shared: making a folder per input would cost more than the dispatch.
struct DispatchFixture {
    explicit DispatchFixture(const QString& settingsPath) : profile(settingsPath) {}

    ProfileStore profile;
    AppSettings settings;
    RecordingConsole console;
    ScriptedPrompts prompts;
    ScriptedDialogs dialogs;
    MemoryKeyring keyring;
    FakeChannels channels;
    FakeQueries queries;
    FakeBugs bugs;
    FakeRemote remote;
    FixedClock clock;
    ServerLink link{
        {settings, profile, console, prompts, dialogs, keyring, channels, queries, bugs, remote, clock}};
};

} // namespace

// Feeds the input as received bytes through framing and dispatch; dialogs are cancelled.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_dispatch";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static const QString settingsPath = dir.filePath("Vantor.ini");
    QFile::remove(settingsPath);
    DispatchFixture fixture(settingsPath);
    fixture.link.ReceiveBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    fixture.link.DrainAll();
    QCoreApplication::processEvents();
    return 0;
}
