// Facets on the map: which members a map draws for the facet it shows, the Facet menu and its
// memory, following onto another facet, and each facet's map pack.
#include "MapPackFiles.h"
#include "RadarFixture.h"
#include "map/MapCommands.h"
#include "map/MapView.h"
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

namespace {
QImage Paint(MapView* view) {
    QImage image(view->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view->PaintMap(painter, image.rect());
    return image;
}

// Every colour of the test packs has red + green = 255 and blue 7 (give or take the rounding of
// a smooth scale).
bool IsPackColour(QRgb p) {
    return std::abs(qRed(p) + qGreen(p) - 255) <= 4 && std::abs(qBlue(p) - 7) <= 2;
}
} // namespace

class TestMapFacets : public QObject {
    Q_OBJECT
    std::unique_ptr<RadarFixture> f;
    int gameFacet = -1;

    ChannelMember* Join(const QByteArray& nick, int x, int y, int facet) {
        f->channel->HandleChannelEvent("joini " + nick + " desc \r");
        [&] { QVERIFY(f->channel->OnMemberPosition(nick, x, y, 0, 0, facet)); }();
        return f->channel->FindMember(nick);
    }
    // The nicks of the members drawn (not only their quick marks) in the last paint.
    static QByteArrayList Drawn(const MapView* view) {
        QByteArrayList nicks;
        for (const MapItem& item : view->Scene().items)
            if (item.onFacet)
                nicks.append(item.member->nick);
        return nicks;
    }

private slots:
    void init() {
        f = std::make_unique<RadarFixture>();
        gameFacet = -1;
        f->services.ownFacet = [this] { return gameFacet; };
        f->NewManager();
    }
    void cleanup() { f.reset(); }

    void membersDrawnOnTheFacetShown_data() {
        QTest::addColumn<int>("memberFacet");
        QTest::addColumn<int>("game");      // the game link's facet; -1 when not attached
        QTest::addColumn<int>("ownRecord"); // the facet of the user's own position record
        QTest::addColumn<int>("choice");    // the Facet menu's choice
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("drawn");
        const int mine = MapView::kMyFacet;
        QTest::newRow("both on Felucca") << 0 << -1 << 0 << mine << 0 << true;
        QTest::newRow("member in Ilshenar") << 2 << -1 << 0 << mine << 0 << false;
        QTest::newRow("own record in Ilshenar") << 2 << -1 << 2 << mine << 2 << true;
        QTest::newRow("game link before the record") << 2 << 2 << 0 << mine << 2 << true;
        QTest::newRow("game link elsewhere") << 0 << 3 << 0 << mine << 3 << false;
        QTest::newRow("picked the member's facet") << 2 << -1 << 0 << 2 << 2 << true;
        QTest::newRow("picked another facet") << 0 << 0 << 0 << 5 << 5 << false;
        QTest::newRow("unknown facet shows Felucca") << 9 << 9 << 9 << mine << 0 << false;
    }
    void membersDrawnOnTheFacetShown() {
        QFETCH(int, memberFacet);
        QFETCH(int, game);
        QFETCH(int, ownRecord);
        QFETCH(int, choice);
        gameFacet = game;
        MapWindow* window = f->OpenWindow();
        MapView* view = window->View();
        Join("me", 1000, 1000, ownRecord);
        Join("bob", 1100, 1050, memberFacet);
        view->PickFacet(choice);
        view->ShowWorld(1, {1050, 1025});
        view->RequestRedraw();
        Paint(view);
        QTEST(view->ShownFacet(), "shown");
        QFETCH(bool, drawn);
        QCOMPARE(Drawn(view).contains("bob"), drawn);
        QCOMPARE(Drawn(view).contains("me"), view->ShownFacet() == ownRecord);
        const QPoint bob = view->WorldToView(1100, 1050);
        QCOMPARE(view->MembersAt(bob).size(), size_t(drawn ? 1 : 0));
    }

    // A quick mark carries no facet: it is drawn on every facet, without its member.
    void quickMarksOnEveryFacet() {
        MapWindow* window = f->OpenWindow();
        MapView* view = window->View();
        Join("me", 1000, 1000, 0);
        Join("bob", 1100, 1050, 2);
        QVERIFY(f->channel->OnMemberMarker("bob", 1050, 1000, "camp"));
        view->ShowWorld(1, {1050, 1025});
        view->RequestRedraw();
        Paint(view);
        QCOMPARE(view->ShownFacet(), 0);
        QCOMPARE(view->Scene().items.size(), size_t(2));
        const auto& items = view->Scene().items;
        const MapItem& mark = items[items[0].member->nick == "bob" ? 0 : 1];
        QVERIFY(mark.hasMarker && !mark.onFacet && mark.label < 0 && mark.markLabel >= 0);
        QCOMPARE(Drawn(view), QByteArrayList{"me"});
    }

    // The Facet menu: "Follow My Facet" first and checked, the facets after it; a pick changes
    // the world's size and the status text, and is kept with the map's state.
    void facetMenuPicksAndIsRemembered() {
        MapWindow* window = f->OpenWindow();
        MapCommands* commands = window->Commands();
        std::unique_ptr<QMenu> menu(commands->CreateContextMenu());
        QMenu* facets = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "Fac&et")
                facets = action->menu();
        QVERIFY(facets);
        QStringList texts;
        for (QAction* action : facets->actions())
            texts.append(action->isSeparator() ? "-" : action->text());
        QCOMPARE(texts, (QStringList{"Follow My &Facet", "-", "Felucca", "Trammel", "Ilshenar", "Malas",
                                     "Tokuno", "Ter Mur"}));
        QVERIFY(commands->followMyFacetAction->isChecked());
        menu.reset();

        commands->facetActions[2]->trigger();
        MapView* view = window->View();
        Paint(view);
        QVERIFY(commands->facetActions[2]->isChecked() && !commands->followMyFacetAction->isChecked());
        QCOMPARE(view->viewport.WorldSize(), QSizeF(2304, 1600));
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(50, 50), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QVERIFY2(f->host.status.contains(" - Ilshenar"), qPrintable(f->host.status));

        f->NewManager(); // closes the window, as a restart does
        view = f->OpenWindow()->View();
        QCOMPARE(view->FacetChoice(), 2);
        QCOMPARE(view->ShownFacet(), 2);
        f->manager->FindWindow("*c")->Commands()->followMyFacetAction->trigger();
        QCOMPARE(view->ShownFacet(), 0);
    }

    // Following a member onto another facet shows that facet; panning ends following and stays
    // there; picking a facet away from the member ends following.
    void followingOntoAnotherFacet() {
        MapWindow* window = f->OpenWindow();
        MapView* view = window->View();
        Join("me", 1000, 1000, 0);
        ChannelMember* bob = Join("bob", 600, 700, 4);
        view->RequestRedraw();
        f->manager->FollowMember("#c", "bob");
        QCOMPARE(view->FollowedNick(), QByteArray("bob"));
        Paint(view);
        QCOMPARE(view->ShownFacet(), 4);
        QCOMPARE(view->viewport.Centre(), QPointF(600, 700));
        QCOMPARE(view->viewport.WorldSize(), QSizeF(1448, 1448));
        QCOMPARE(Drawn(view), QByteArrayList{"bob"});

        QTest::keyClick(view, Qt::Key_Left); // a pan by hand
        QVERIFY(view->FollowedNick().isEmpty());
        QCOMPARE(view->ShownFacet(), 4);
        QCOMPARE(view->FacetChoice(), 4);

        view->Follow(bob);
        window->Commands()->facetActions[1]->trigger();
        QVERIFY(view->FollowedNick().isEmpty());
        QCOMPARE(view->ShownFacet(), 1);
    }

    // Each facet's pack sits beside Felucca's; a facet without one is parchment with the grid,
    // in the overview too, and nobody is asked for a folder.
    void eachFacetItsPack() {
        QTemporaryDir packs;
        QVERIFY(WritePackFile(packs.filePath("vellum-ilshenar8.bmp"), 288, 200));
        f->profile->WriteString("Maps", "Map1to1", packs.filePath("vellum.bmp"));
        bool asked = false;
        f->services.askMapPackFolder = [&](QWidget*) {
            asked = true;
            return QString();
        };
        f->NewManager();
        MapView* view = f->OpenWindow()->View();
        view->SetStyle(OverviewStyle);
        view->PickFacet(2);
        view->ShowWorld(0.125, {1152, 800});
        QImage image = Paint(view);
        const QPoint centre = view->WorldToView(1152, 800);
        QVERIFY(IsPackColour(image.pixel(centre)));

        view->PickFacet(1);
        view->ShowWorld(0.125, {1152, 800});
        image = Paint(view);
        QCOMPARE(view->style, int(OverviewStyle));
        QCOMPARE(image.pixel(view->WorldToView(1100, 880)), qRgb(236, 220, 178)); // between grid lines
        QCoreApplication::processEvents();
        QVERIFY(!asked);
    }
};

QTEST_MAIN(TestMapFacets)
#include "tst_mapfacets.moc"
