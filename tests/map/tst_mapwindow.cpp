// The whole program against the real corvaned: "New &Map..." opens the channel's map window,
// and a quick mark goes out as a channel action and comes back as the member's marker.
#include "CorvaneTestServer.h"
#include "ProgramCore.h"
#include "map/MapCommands.h"
#include "map/MapView.h"
#include "map/MapWindow.h"
#include "map/MapWindowManager.h"

#include <QAction>
#include <QPointer>
#include <QTest>

class TestMapWindow : public QObject {
    Q_OBJECT
    CorvaneTestServer server;

private slots:
    void initTestCase() { QVERIFY(server.Start()); }

    void quickMarkRoundTrip() {
        ProgramCore core(server.Port());
        QVERIFY(core.CreateAccount("mapper-account", "Mapper", "secret"));
        core.Link().SendLine("/join #maps");
        QTRY_VERIFY(core.Chat().Channel("#maps"));
        ChannelWindow* channel = core.Chat().Channel("#maps");
        QTRY_VERIFY(channel->State().OwnMember());

        channel->NewMap();
        QPointer<MapWindow> window = core.app->Maps().FindWindow("*maps");
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("*maps"));
        MapView* view = window->View();
        QTRY_VERIFY(view->width() > 100 && view->viewport.ViewSize().width() == view->width());

        view->menuPoint = {120, 80};
        const QPoint world = view->ViewToWorld(view->menuPoint);
        QVERIFY(world.x() > 0 && world.y() > 0);
        window->Commands()->quickMarkAction->trigger();
        const ChannelMember* own = channel->State().OwnMember();
        QTRY_COMPARE(QPoint(own->markerX, own->markerY), world);
        QVERIFY(own->markerText.startsWith("Mapper's Marker"));
        // The action carrying the mark is not shown as chat.
        QVERIFY(!core.ChannelText("#maps").contains("MARK:"));

        window->Commands()->removeQuickMarkAction->trigger();
        QTRY_COMPARE(QPoint(own->markerX, own->markerY), QPoint(0, 0));

        // A second "New &Map..." finds the open window; closing the channel closes its map.
        channel->NewMap();
        QCOMPARE(core.app->Maps().Windows().size(), 1);
        core.Chat().CloseChannelWindow("#maps");
        QVERIFY(!window);
    }
};

QTEST_MAIN(TestMapWindow)
#include "tst_mapwindow.moc"
