// Applies the burst of silent joins and modes that a big channel sends on joining, with the
// user list shown, and prints how long it took until the list was shown sorted.
#include "../../tests/chat/ChatFakes.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include "chat/ChannelState.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int members = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    ProfileStore profile(dir.filePath("Vantor.ini"));
    FakeLink link;
    FakeMaps maps;
    AppSettings settings;
    ChannelState channel("#big", {&link, &maps, &maps, &link, &maps, &settings, &profile});
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(channel.MemberList());
    view.resize(80, 600);
    view.show();
    app.processEvents();

    QByteArrayList events;
    for (int i = members; i > 0; --i)
        events.append("joini user" + QByteArray::number(i * 7919 % 100003) + " desc \r");
    for (int i = 1; i <= members; i += 5)
        events.append("modei server +ov user" + QByteArray::number(i * 7919 % 100003) + " user" +
                      QByteArray::number((i + 1) * 7919 % 100003) + " \r");

    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& event : events)
        channel.HandleChannelEvent(event);
    app.processEvents(); // the deferred sort and the list's repaint
    view.repaint();
    const double ms = timer.nsecsElapsed() / 1e6;

    const QByteArrayList& labels = channel.MemberList()->Labels();
    const bool sorted = std::is_sorted(labels.begin(), labels.end());
    std::printf("joinburst: %d members, %lld events, %.1f ms, list %s\n", members, qlonglong(events.size()),
                ms, sorted ? "sorted" : "NOT sorted");
    return sorted && labels.size() == members ? 0 : 1;
}
