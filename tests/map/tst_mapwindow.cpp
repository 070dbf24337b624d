// The whole program against the real corvaned: "New &Map..." opens the channel's map window,
// and a quick mark goes out as a channel action and comes back as the member's marker; the user
// list's "Follow on Map" opens the map following a member, on that member's facet.
#include "CorvaneTestServer.h"
#include "ProgramCore.h"
#include "chat/ChannelWindow.h"
#include "chat/MemberListView.h"
#include "map/MapCommands.h"
#include "map/MapView.h"
#include "map/MapWindow.h"
#include "map/MapWindowManager.h"

#include <QAction>
#include <QMenu>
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

    // "Follow on Map" in the user list opens the channel's map following that member; a member
    // on another facet takes the map to that facet, and the other facet's members are not drawn.
    void followFromTheUserListAcrossFacets() {
        ProgramCore me(server.Port()), friendCore(server.Port());
        QVERIFY(me.CreateAccount("follow-me", "Seer", "secret"));
        QVERIFY(friendCore.CreateAccount("follow-friend", "Wanderer", "secret"));
        me.Link().SendLine("/join #trail");
        QTRY_VERIFY(me.Chat().Channel("#trail"));
        friendCore.Link().SendLine("/join #trail");
        QTRY_VERIFY(me.Members("#trail").size() == 2);
        me.Link().SendLine("/pos 1500 1600 0");
        friendCore.Link().SendLine("/pos 1000 800 0 2");
        ChannelWindow* channel = me.Chat().Channel("#trail");
        const ChannelMember* wanderer = nullptr;
        QTRY_VERIFY((wanderer = channel->State().FindMember("Wanderer")) && wanderer->position.x == 1000);
        QCOMPARE(wanderer->facet, 2);
        QTRY_COMPARE(channel->State().OwnMember()->position.x, 1500);

        MemberListView* list = channel->NameList();
        const QByteArrayList labels = me.Members("#trail");
        list->setCurrentIndex(list->model()->index(int(labels.indexOf("Wanderer")), 0));
        QAction* follow = nullptr;
        for (QAction* action : list->ContextMenu()->actions())
            if (action->text() == "&Follow on Map")
                follow = action;
        QVERIFY(follow);
        delete me.app->Maps().FindWindow("*trail"); // the map opened on joining: closed again
        QVERIFY(!me.app->Maps().FindWindow("*trail"));
        follow->trigger();
        MapWindow* window = me.app->Maps().FindWindow("*trail");
        QVERIFY(window);
        MapView* view = window->View();
        QCOMPARE(view->FollowedNick(), QByteArray("Wanderer"));
        QCOMPARE(view->ShownFacet(), 2);
        QTRY_VERIFY(view->width() > 100 && view->viewport.ViewSize().width() == view->width());
        friendCore.Link().SendLine("/pos 1000 800 0 2"); // members are drawn from the next event on
        QTRY_VERIFY(view->membersReady);
        view->repaint();
        QCOMPARE(view->viewport.Centre(), QPointF(1000, 800));
        QCOMPARE(view->viewport.WorldSize(), QSizeF(2304, 1600));
        // Only the member on Ilshenar is drawn; the user on Felucca is not.
        QStringList drawn;
        for (const MapItem& item : view->Scene().items)
            if (item.onFacet)
                drawn.append(QString::fromUtf8(item.member->nick));
        QCOMPARE(drawn, QStringList{"Wanderer"});
        // Again from the list: the open map is raised, not a second one.
        follow->trigger();
        QCOMPARE(me.app->Maps().Windows().size(), 1);
    }
};

QTEST_MAIN(TestMapWindow)
#include "tst_mapwindow.moc"
