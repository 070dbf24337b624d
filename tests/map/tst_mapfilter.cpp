// The filter tree of a map window: check states and their walks up, members under their shard,
// what the map view draws, the status text and line to a member, its menu and the pane toggle.
#include "RadarFixture.h"
#include "map/MapCommands.h"
#include "map/MapFilterIcons.h"
#include "map/MapFilterTree.h"
#include "map/MapPack.h"
#include "map/MapServices.h"
#include "map/MapView.h"
#include "map/MapWindow.h"
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Tree = MapFilterTree;
} // namespace

class TestMapFilter : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    FakeLink link;
    FakeMaps maps;
    AppSettings settings;
    StatusHost host;
    SilentPrompts prompts;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ChannelState> channel;
    std::unique_ptr<MapPack> pack;
    std::unique_ptr<MapServices> services;
    std::unique_ptr<MapWindow> window;
    MapFilterTree* tree = nullptr;
    MapView* view = nullptr;

    ChannelMember* Join(const QByteArray& nick, int shard, QPoint at = {1000, 1000}) {
        channel->HandleChannelEvent("joini " + nick + " desc \r");
        [&] { QVERIFY(channel->OnMemberPosition(nick, at.x(), at.y(), 0, shard)); }();
        ChannelMember* member = channel->FindMember(nick);
        tree->AddMemberEntry(*member);
        member->mapState = 0;
        return member;
    }
    QImage Paint() {
        QImage image(view->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        view->PaintMap(painter, image.rect());
        return image;
    }
    static int LitPixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != qRgb(0, 0, 0);
        return count;
    }
    static QStringList Children(const QTreeWidgetItem* entry) {
        QStringList texts;
        for (int i = 0; i < entry->childCount(); ++i)
            texts.append(entry->child(i)->text(0));
        return texts;
    }

private slots:
    void init() {
        link = FakeLink();
        maps = FakeMaps();
        settings = AppSettings();
        settings.OverlayChat = false;
        host.status.clear();
        QFile::remove(dir.filePath("Vantor.ini"));
        profile = std::make_unique<ProfileStore>(dir.filePath("Vantor.ini"));
        profile->WriteInt("Maps", "MapStyle", RelativeStyle);
        channel = std::make_unique<ChannelState>(
            "#c", ChannelServices{&link, &maps, &maps, &link, &maps, &settings, profile.get()});
        pack = std::make_unique<MapPack>(*profile);
        services = std::make_unique<MapServices>(MapServices{
            &settings, profile.get(), &prompts, &host, [] { return 1; }, [](int) {}, [](int, int) {},
            [](QWidget*) { return QString(); }, [](QWidget*, QString&) { return false; }});
        window = std::make_unique<MapWindow>(*channel, *pack, *services);
        window->resize(800, 400);
        tree = window->FilterPane();
        view = window->View();
        view->ShowWorld(0.15, {2000, 1500}); // all of the members, too far out for the grid
        view->RequestRedraw();
    }
    void cleanup() { window.reset(); }

    void startState() {
        QStringList top;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            top.append(tree->topLevelItem(i)->text(0));
        QCOMPARE(top, QStringList({"Players", "Global Objects", "Channel Objects", "Local Objects"}));
        QCOMPARE(Children(tree->topLevelItem(1)), QStringList{"Common"});
        QCOMPARE(Children(tree->topLevelItem(2)), QStringList{"Common"});
        const QStringList shards = Children(tree->Players());
        QCOMPARE(shards.size(), 17);
        QCOMPARE(shards.first(), "None");
        QCOMPARE(shards.last(), "Wakoku");
        // "Players" and the game link's shard (1) are ticked, everything else is not.
        QCOMPARE(Tree::CheckOf(tree->Players()), int(Tree::TickedBelow));
        QCOMPARE(Tree::CheckOf(tree->ShardEntry("Atlantic")), int(Tree::Ticked));
        QCOMPARE(Tree::CheckOf(tree->ShardEntry("Baja")), int(Tree::Unticked));
        QCOMPARE(Tree::CheckOf(tree->topLevelItem(1)), int(Tree::Unticked));
        QVERIFY(window->FilterPane()->isHidden());
    }

    void setCheckOnOneEntry_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("expected");
        const int table[][3] = {{1, Tree::Tick, 2},
                                {2, Tree::Tick, 2},
                                {3, Tree::Tick, 4},
                                {4, Tree::Tick, 4},
                                {1, Tree::Untick, 1},
                                {2, Tree::Untick, 1},
                                {3, Tree::Untick, 3},
                                {4, Tree::Untick, 3},
                                {1, Tree::Toggle, 2},
                                {2, Tree::Toggle, 1},
                                {3, Tree::Toggle, 4},
                                {4, Tree::Toggle, 3},
                                // Derive: nothing below is ticked ("Local Objects" has no children).
                                {3, Tree::Derive, 1},
                                {4, Tree::Derive, 2},
                                {2, Tree::Derive, 2}};
        for (const auto& row : table)
            QTest::addRow("%d op %d", row[0], row[1]) << row[0] << row[1] << row[2];
    }
    void setCheckOnOneEntry() {
        QFETCH(int, start);
        QFETCH(int, operation);
        QFETCH(int, expected);
        QTreeWidgetItem* local = tree->topLevelItem(3);
        local->setData(0, Tree::CheckRole, start);
        tree->SetCheck(local, operation);
        QCOMPARE(Tree::CheckOf(local), expected);
    }

    void walksUpWithOneAndTwoMembers() {
        ChannelMember* bob = Join("bob", 1);
        ChannelMember* carol = Join("carol", 1);
        QTreeWidgetItem* atlantic = tree->ShardEntry("Atlantic");
        QCOMPARE(Tree::CheckOf(atlantic), int(Tree::TickedBelow));
        tree->SetCheck(tree->FindMemberEntry(*bob), Tree::Untick);
        QCOMPARE(Tree::CheckOf(atlantic), int(Tree::TickedBelow)); // carol is still ticked
        tree->SetCheck(tree->FindMemberEntry(*carol), Tree::Untick);
        QCOMPARE(Tree::CheckOf(atlantic), int(Tree::Ticked));
        QCOMPARE(Tree::CheckOf(tree->Players()), int(Tree::TickedBelow)); // the walk stopped below it

        // A member ticked under an unticked shard marks it (and "Players") as having one below;
        // unticking it walks all the way up again.
        QTreeWidgetItem* baja = tree->ShardEntry("Baja");
        QTreeWidgetItem* dave = tree->FindMemberEntry(*Join("dave", 3));
        QCOMPARE(Tree::CheckOf(baja), int(Tree::UntickedBelow));
        tree->SetCheck(dave, Tree::Toggle);
        QCOMPARE(Tree::CheckOf(baja), int(Tree::Unticked));
        // Derive sees a child in state 3 as something ticked below.
        tree->topLevelItem(1)->child(0)->setData(0, Tree::CheckRole, int(Tree::UntickedBelow));
        tree->SetCheck(tree->topLevelItem(1), Tree::Derive);
        QCOMPARE(Tree::CheckOf(tree->topLevelItem(1)), int(Tree::UntickedBelow));
    }

    void memberOnUntickedShardIsNotDrawn() {
        ChannelMember* bob = Join("bob", 3, {2000, 1500}); // Baja, not ticked
        QCOMPARE(Tree::CheckOf(tree->FindMemberEntry(*bob)), int(Tree::Ticked));
        QVERIFY(!tree->IsMemberShown(*bob));
        QCOMPARE(LitPixels(Paint()), 0);
        tree->SetCheck(tree->ShardEntry("Baja"), Tree::Tick);
        QVERIFY(tree->IsMemberShown(*bob));
        QVERIFY(LitPixels(Paint()) > 20);
        tree->SetCheck(tree->Players(), Tree::Untick);
        QCOMPARE(LitPixels(Paint()), 0);

        // Following a hidden member (from the user list, say) ticks what hid it; hidden again by
        // hand while followed, the member stays hidden.
        ChannelMember* carol = Join("carol", 4, {2100, 1500}); // Pacific, not ticked
        view->Follow(carol);
        QVERIFY(LitPixels(Paint()) > 20);
        QVERIFY(tree->IsMemberShown(*carol));
        QVERIFY(Tree::IsTicked(tree->Players()) && Tree::IsTicked(tree->ShardEntry("Pacific")));
        tree->SetCheck(tree->ShardEntry("Pacific"), Tree::Untick);
        Paint();
        QVERIFY(!tree->IsMemberShown(*carol));
        QCOMPARE(view->FollowedNick(), QByteArray("carol"));
    }

    void ownRecordTicksItsShard() {
        Join("me", 5);
        QVERIFY(Tree::IsTicked(tree->ShardEntry("Great Lakes")));
    }

    void shardChangeMovesTheEntry() {
        ChannelMember* bob = Join("bob", 1);
        tree->SetCheck(tree->FindMemberEntry(*bob), Tree::Untick);
        QVERIFY(channel->OnMemberPosition("bob", 1000, 1000, 0, 2));
        Paint(); // the view lists the member again
        QTreeWidgetItem* entry = tree->FindMemberEntry(*bob);
        QCOMPARE(entry->parent(), tree->ShardEntry("Chesapeake"));
        QCOMPARE(Tree::CheckOf(entry), int(Tree::Ticked));
        QVERIFY(Children(tree->ShardEntry("Atlantic")).isEmpty());
        QCOMPARE(Tree::CheckOf(tree->ShardEntry("Chesapeake")), int(Tree::UntickedBelow));

        // Leaving removes the entry and the shard no longer tells of one below.
        QVERIFY(channel->OnMemberLeft("bob"));
        Paint();
        QVERIFY(!channel->FindMember("bob"));
        QCOMPARE(Tree::CheckOf(tree->ShardEntry("Chesapeake")), int(Tree::Unticked));
    }

    void objectEntriesNeverGetMembers() {
        for (int shard : {-1, 0, 1, 16, 17, 99})
            Join("m" + QByteArray::number(shard + 1), shard);
        QCOMPARE(Children(tree->topLevelItem(1)), QStringList{"Common"});
        QCOMPARE(Children(tree->topLevelItem(2)), QStringList{"Common"});
        QCOMPARE(tree->topLevelItem(3)->childCount(), 0);
        QCOMPARE(tree->topLevelItem(1)->child(0)->childCount(), 0);
        // Shards without an entry put the member at the top level, drawn when ticked.
        QCOMPARE(tree->topLevelItemCount(), 4 + 3);
        QCOMPARE(Children(tree->ShardEntry("None")), QStringList{"m1"});
        QVERIFY(tree->IsMemberShown(*channel->FindMember("m100")));
    }

    void statusTextAndLineToTheMember() {
        window->show();
        window->Commands()->filterAction->trigger();
        QVERIFY(tree->isVisible());
        QVERIFY(qAbs(tree->width() - view->width()) < 12);
        ChannelMember* bob = Join("bob", 1, {1500, 1600});
        tree->expandAll();
        const QPoint at = tree->visualItemRect(tree->FindMemberEntry(*bob)).center();
        QTest::mouseMove(tree->viewport(), at);
        QTRY_VERIFY(host.status.startsWith("bob: (1500 1600) on Atlantic -- "));
        const QPoint target = view->WorldToView(1500, 1600);
        QCOMPARE(tree->LeaderLine(),
                 QLine(tree->viewport()->mapTo(window.get(), at), view->mapTo(window.get(), target)));
        // A shard entry is no member: the line goes.
        QTest::mouseMove(tree->viewport(), tree->visualItemRect(tree->ShardEntry("Atlantic")).center());
        QTRY_VERIFY(tree->LeaderLine().isNull());

        window->Commands()->filterAction->trigger();
        QVERIFY(tree->isHidden());
    }

    // The map's keys work wherever the focus is in the window: the filter tree, a bar's button.
    void shortcutsFromTheTreeAndTheBar() {
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->Commands()->filterAction->trigger();
        tree->setFocus();
        QVERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(view->AutoCentre());
        QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(view->style, int(ClothMapStyle));
        auto* button = window->findChild<QPushButton*>();
        button->setFocus();
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(view->style, int(RelativeStyle));
        QVERIFY(window->Commands()->relativeAction->isChecked());
    }

    void clickAndSpaceToggle() {
        window->show();
        window->Commands()->filterAction->trigger();
        QTreeWidgetItem* baja = tree->ShardEntry("Baja");
        const QRect cell = tree->visualItemRect(baja);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 7, cell.center().y()));
        QCOMPARE(Tree::CheckOf(baja), int(Tree::Ticked));
        // A click on the text selects without toggling; Space toggles the selected entry.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 40, cell.center().y()));
        QCOMPARE(Tree::CheckOf(baja), int(Tree::Ticked));
        QCOMPARE(tree->currentItem(), baja);
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(Tree::CheckOf(baja), int(Tree::Unticked));
    }

    void alwaysTrackFromTheMenu() {
        window->show();
        window->Commands()->filterAction->trigger();
        ChannelMember* bob = Join("bob", 1);
        tree->expandAll();
        auto menuAt = [&](QTreeWidgetItem* entry) {
            QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(entry).center());
            const QList<QMenu*> menus = tree->findChildren<QMenu*>();
            return menus.isEmpty() ? nullptr : menus.last();
        };
        QMenu* menu = menuAt(tree->FindMemberEntry(*bob));
        QVERIFY(menu);
        QAction* follow = menu->actions().value(0);
        QCOMPARE(follow->text(), "&Follow");
        QAction* track = menu->actions().value(1);
        QCOMPARE(track->text(), "Always &Track");
        QCOMPARE(menu->actions().value(2), window->Commands()->trackEveryoneAction);
        follow->trigger();
        QCOMPARE(view->FollowedNick(), QByteArray("bob"));
        QVERIFY(track->isEnabled() && !track->isChecked());
        track->trigger();
        QVERIFY(bob->tracked);
        menu->close();
        QCoreApplication::processEvents();

        QMenu* onShard = menuAt(tree->ShardEntry("Atlantic"));
        QVERIFY(onShard && !onShard->actions().value(0)->isEnabled());
        onShard->close();
    }

    void iconsAreDrawnAtTheScaleAsked() {
        for (const QIcon& icon : {FilterCheckIcon(4), FilterPictureIcon(FilterPicture::Shard)}) {
            const QPixmap pixmap = icon.pixmap(QSize(14, 14), 2.0);
            QCOMPARE(pixmap.size(), QSize(28, 28));
            QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        }
        // The four states look different.
        QSet<QByteArray> looks;
        for (int state = 1; state <= 4; ++state) {
            const QImage image = FilterCheckIcon(state).pixmap(QSize(14, 14), 1.0).toImage();
            looks.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        }
        QCOMPARE(looks.size(), 4);
    }
};

QTEST_MAIN(TestMapFilter)
#include "tst_mapfilter.moc"
