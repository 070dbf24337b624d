#include "../macro/MacroFixture.h"

#include <QCoreApplication>

// Feeds the input to the remote-control receiver as "sender password command", with the right
// password known to the seeds, control allowed and the fake game attached.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_remote_note";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static MacroFixture* fixture = [] {
        auto* created = new MacroFixture;
        created->settings.RemotePassword = "pw";
        created->settings.AllowRemoteControl = true;
        created->Attach();
        return created;
    }();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> words = input.split(' ');
    const qsizetype commandStart = words.value(0).size() + words.value(1).size() + 2;
    fixture->control.HandleRemoteNote(words.value(0), words.value(1), input.mid(commandStart));
    // Lockouts run out, and nothing recorded grows from one input to the next.
    fixture->clock.now += 1000;
    fixture->game.calls.clear();
    fixture->console.lines.clear();
    return 0;
}
