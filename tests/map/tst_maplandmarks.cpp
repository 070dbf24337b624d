// Landmarks on a map view drawn into images offscreen: where they are drawn, what hides them,
// how their labels yield to members', and the commands that add, move, delete and share them.
#include "../common/NullWindowHost.h"
#include "ChatFakes.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "landmarks/LandmarkStore.h"
#include "map/LandmarkCommands.h"
#include "map/LandmarkDialog.h"
#include "map/MapCommands.h"
#include "map/MapPack.h"
#include "map/MapServices.h"
#include "map/MapView.h"
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Records the text of each yes/no question and returns the fixed answer, so deleteAsks can choose
// Yes or No and check what was asked; message boxes are dropped.
struct AnsweringPrompts : Prompts {
    QStringList questions;
    bool answer = false;
    void MessageBox(const QString&, const QString&) override {}
    bool AskYesNo(const QString& text, const QString&) override {
        questions.append(text);
        return answer;
    }
};

// A colour no map background, label shadow or member uses.
const QColor kGreen(0, 255, 0);

// Pixels of exactly `colour` within `radius` of a point.
int CountAround(const QImage& image, QPoint at, int radius, const QColor& colour) {
    int count = 0;
    // The square is clipped to the image, so a point near an edge counts only the pixels inside;
    // for example, radius 50 at (60, 60) scans x and y from 10 to 110. Only exact matches count,
    // so antialiased edges of the colour are missed.
    const QRect area = QRect(at - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1)) & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == colour.rgb();
    return count;
}
} // namespace

// Each test runs against a fresh profile file, landmark folder, channel and 400 x 300 view, which
// init rebuilds.
class TestMapLandmarks : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    FakeLink link;
    FakeMaps maps;
    AppSettings settings;
    NullWindowHost host;
    AnsweringPrompts prompts;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ChannelState> channel;
    std::unique_ptr<MapPack> pack;
    std::unique_ptr<LandmarkStore> store;
    // The view keeps references to the channel, pack, services and this shared state, so all of
    // them must outlive it; cleanup resets the view before the store for the same reason.
    MapWindowShared shared;
    std::unique_ptr<MapServices> services;
    std::unique_ptr<MapView> view;

    // Paints through PaintMap into an image of the view's size without showing the widget. Tests
    // call it before reading positions or the scene, because painting updates both.
    QImage Paint() {
        QImage image(view->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        view->PaintMap(painter, image.rect());
        return image;
    }
    // Uses the landmark colour kGreen, so CountAround can find the icon's pixels.
    Landmark At(QPoint world, const QString& name = QStringLiteral("Bank"), int facet = 0) {
        Landmark landmark;
        landmark.name = name;
        landmark.colour = kGreen;
        landmark.x = world.x();
        landmark.y = world.y();
        landmark.facet = facet;
        return landmark;
    }
    QPoint WorldAt(QPoint viewPoint) const { return view->ViewToWorld(viewPoint); }

private slots:
    // The landmark folder and profile file are deleted so every test starts with an empty store
    // and default settings. The map style is written before the channel, pack and view are built
    // from this profile.
    void init() {
        link = FakeLink();
        settings = AppSettings();
        settings.OverlayChat = false;
        prompts = AnsweringPrompts();
        QDir(dir.filePath("landmarks")).removeRecursively();
        QFile::remove(dir.filePath("Vantor.ini"));
        profile = std::make_unique<ProfileStore>(dir.filePath("Vantor.ini"));
        profile->WriteInt("Maps", "MapStyle", RelativeStyle);
        channel = std::make_unique<ChannelState>(
            "#c", ChannelServices{&link, &maps, &maps, &link, &maps, &settings, profile.get()});
        pack = std::make_unique<MapPack>(*profile);
        store = std::make_unique<LandmarkStore>(dir.filePath("landmarks"));
        // The lambdas give neutral results: the first returns 0, and the dialog-related ones
        // return an empty string or false.
        services = std::make_unique<MapServices>(MapServices{
            &settings, profile.get(), &prompts, &host, [] { return 0; }, [](int) {}, [](int, int) {},
            [](QWidget*) { return QString(); }, [](QWidget*, QString&) { return false; }});
        // Set before the view is built, because the view is given the services at construction.
        services->landmarks = store.get();
        view = std::make_unique<MapView>(*channel, *pack, *services, shared);
        view->resize(400, 300);
        // Scale 1 centred on world (3000, 2000), so view (200, 150) shows that point.
        view->ShowWorld(1, {3000, 2000});
        view->RequestRedraw();
        Paint(); // settles the client size and the centre
    }
    void cleanup() {
        view.reset();
        store.reset();
    }

    // One landmark in the middle of the view, drawn or not.
    void drawnWhereShown_data() {
        QTest::addColumn<int>("facet");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("hiddenCategory");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("shown") << 0 << 3 << 1.0 << QString() << true;
        QTest::newRow("other facet") << 1 << 3 << 1.0 << QString() << false;
        QTest::newRow("hidden category") << 0 << 3 << 1.0 << QStringLiteral("banks") << false;
        QTest::newRow("other category hidden") << 0 << 3 << 1.0 << QStringLiteral("mines") << true;
        QTest::newRow("zoom 3 at half scale") << 0 << 3 << 0.5 << QString() << true;
        QTest::newRow("zoom 3 below half scale") << 0 << 3 << 0.4 << QString() << false;
        QTest::newRow("zoom 0 zoomed out") << 0 << 0 << 0.1 << QString() << true;
        QTest::newRow("zoom 5 at 1:1") << 0 << 5 << 1.0 << QString() << false;
    }
    void drawnWhereShown() {
        QFETCH(int, facet);
        QFETCH(int, zoom);
        QFETCH(double, scale);
        QFETCH(QString, hiddenCategory);
        // Painting after ShowWorld settles the new scale before WorldAt converts the view point.
        view->ShowWorld(scale, {3000, 2000});
        Paint();
        const QPoint point(200, 150);
        Landmark landmark = At(WorldAt(point), QStringLiteral("Britain Bank"), facet);
        landmark.category = QStringLiteral("banks");
        landmark.zoom = zoom;
        QVERIFY(store->Add(landmark) != 0);
        if (!hiddenCategory.isEmpty())
            store->SetHidden({}, {hiddenCategory});
        const QImage image = Paint();
        const QPoint projected = view->WorldToView(landmark.x, landmark.y);
        // View to world and back can round by a pixel.
        QVERIFY((projected - point).manhattanLength() <= 1);
        // More than 20 green pixels within half an icon of the point counts as drawn.
        const int icon = CountAround(image, projected, LandmarkLayer::kIconSize / 2, kGreen);
        // Nothing of the landmark's colour away from the point and its label to the right.
        QCOMPARE(CountAround(image, {60, 60}, 50, kGreen), 0);
        QFETCH(bool, drawn);
        QCOMPARE(icon > 20, drawn);
        // A hit test must agree with the drawing: a hidden landmark cannot be found under the
        // pointer either.
        QCOMPARE(view->LandmarkAt(projected) != nullptr, drawn);
    }

    // A member at the same point keeps its label right of its dot; the landmark's label goes
    // elsewhere, and where no place is left, nowhere.
    void memberLabelWinsOverLandmarkLabel() {
        ChannelMember* bob = nullptr;
        channel->HandleChannelEvent("joini bob desc \r");
        bob = channel->FindMember("bob");
        const QPoint point(200, 150);
        const QPoint world = WorldAt(point);
        QVERIFY(channel->OnMemberPosition("bob", world.x(), world.y(), 0, 0));
        // Twelve landmarks share bob's point, so their labels compete with his and with each other
        // for room.
        for (int i = 0; i < 12; ++i)
            QVERIFY(store->Add(At(world, QStringLiteral("Landmark %1").arg(i))) != 0);
        Paint();
        const MapScene& scene = view->Scene();
        // Only bob is a scene item; the landmarks contribute labels only.
        QCOMPARE(scene.items.size(), size_t(1));
        const MapLabel& member = scene.labels[size_t(scene.items[0].label)];
        // The member's label starts 5 pixels right of the dot and is centred on it vertically.
        QCOMPARE(member.rect.topLeft(), view->WorldToView(world.x(), world.y()) + QPoint(5, -member.size.height() / 2));
        QCOMPARE(member.group, -1);
        QCOMPARE(member.grouped, 0);
        int placed = 0;
        for (const MapLabel& label : scene.labels)
            if (label.optional) {
                QVERIFY(!label.rect.intersects(member.rect));
                placed += !label.rect.isEmpty();
            }
        QVERIFY(placed > 0);
        QVERIFY(placed < 12);
        Q_UNUSED(bob);
    }

    // The map's menu on one of the player's landmarks offers it all; on a marker-folder set's,
    // only sharing; "Move" then "Move Here" moves it to the point of the second menu.
    void contextMenuOnALandmark() {
        auto* commands = new MapCommands(*view, *view);
        const quint64 id = store->Add(At(WorldAt({100, 100}), QStringLiteral("Moongate & more")));
        Paint();
        // Sets menuPoint before building the menu, so the menu is built for that point. Returns
        // the top menu, which the caller deletes, and its &Misc > &Landmark submenu, or null if
        // there is none.
        auto landmarkMenu = [&](QPoint at) {
            view->menuPoint = at;
            QMenu* menu = commands->CreateContextMenu();
            for (QAction* action : menu->actions())
                if (action->menu() && action->text() == QStringLiteral("&Misc"))
                    for (QAction* item : action->menu()->actions())
                        if (item->menu() && item->text() == QStringLiteral("&Landmark"))
                            return std::pair{menu, item->menu()};
            return std::pair{menu, static_cast<QMenu*>(nullptr)};
        };
        auto [menu, landmark] = landmarkMenu({100, 100});
        QVERIFY(landmark);
        QStringList texts;
        for (QAction* action : landmark->actions())
            if (!action->isSeparator())
                texts.append(action->text() + (action->isEnabled() ? "" : " (off)"));
        QCOMPARE(texts, QStringList({"&Add Landmark Here...", "Moongate && more (off)", "&Edit...", "&Move",
                                     "&Delete...", "&Share with Channel"}));
        // actions() counts separators too, so index 4 here is Move although Move is fourth in
        // `texts`.
        landmark->actions().at(4)->trigger(); // Move
        delete menu;
        // While a move is pending, the second menu offers "Move &Here" in place of the name entry.
        std::tie(menu, landmark) = landmarkMenu({300, 200});
        QCOMPARE(landmark->actions().at(1)->text(), QStringLiteral("Move &Here"));
        landmark->actions().at(1)->trigger();
        delete menu;
        QCOMPARE(QPoint(store->Find(id)->x, store->Find(id)->y), WorldAt({300, 200}));

        QDir(dir.path()).mkpath("markers");
        QFile file(dir.filePath("markers/banks.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QPoint world = WorldAt({200, 60});
        // Writes one marker line placed under view point (200, 60).
        file.write(QByteArray::number(world.x()) + ',' + QByteArray::number(world.y()) + ",0,Bank,bank,red,3\n");
        file.close();
        store->SetMarkerFolder(dir.filePath("markers"));
        // The marker folder is read in the background, so the test waits for the second set (the
        // folder's, beside the player's) and for reading to end.
        QTRY_COMPARE(store->Sets().size(), 2);
        QTRY_VERIFY(!store->Reading());
        Paint();
        std::tie(menu, landmark) = landmarkMenu({200, 60});
        texts.clear();
        for (QAction* action : landmark->actions())
            if (!action->isSeparator() && action->isEnabled())
                texts.append(action->text());
        QCOMPARE(texts, QStringList({"&Add Landmark Here...", "&Share with Channel"}));
        delete menu;
    }

    // "Add Landmark Here..." opens the dialog at the point of the facet shown; OK adds it.
    void addDialogAddsToTheStore() {
        view->SetFacetChoice(2);
        const QPoint point(150, 100);
        view->ShowWorld(1, {1000, 800});
        Paint();
        const QPoint world = WorldAt(point);
        // A zero timer runs once AddAt's modal dialog is processing events; it fills in the name
        // and accepts. The markup in the name must be stored as typed.
        QTimer::singleShot(0, this, [] {
            auto* dialog = qobject_cast<LandmarkDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->nameEdit->setText(QStringLiteral("Compassion <b>shrine</b>"));
            dialog->accept();
        });
        // AddAt is given a view point and stores the world point under it, on the facet chosen
        // above.
        QVERIFY(view->Landmarks()->AddAt(point, LandmarkKind::Landmark));
        QCOMPARE(store->Sets().size(), 1);
        const Landmark& added = store->Sets().front().items.front();
        QCOMPARE(added.name, QStringLiteral("Compassion <b>shrine</b>"));
        QCOMPARE(QPoint(added.x, added.y), world);
        QCOMPARE(added.facet, 2);
        QCOMPARE(added.kind, LandmarkKind::Landmark);
    }

    // A drag on one of the player's landmarks moves it, not the map.
    void dragMovesTheLandmark() {
        const quint64 id = store->Add(At(WorldAt({100, 100})));
        Paint();
        // Read after painting, so the centre compared later is the settled one.
        const QPointF centre = view->viewport.Centre();
        QTest::mousePress(view.get(), Qt::LeftButton, {}, {100, 100});
        QTest::mouseMove(view.get(), {140, 120});
        QTest::mouseMove(view.get(), {160, 130});
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, {160, 130});
        // The centre is unchanged, which proves the drag went to the landmark and did not pan.
        QCOMPARE(view->viewport.Centre(), centre);
        const Landmark* moved = store->Find(id);
        QCOMPARE(QPoint(moved->x, moved->y), WorldAt({160, 130}));
    }

    // Delete asks first; No keeps the landmark.
    void deleteAsks_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void deleteAsks() {
        QFETCH(bool, answer);
        // Delete works by id, so no paint or view position is needed here.
        const quint64 id = store->Add(At({3000, 2000}, QStringLiteral("Old camp")));
        prompts.answer = answer;
        // Delete returns whether the landmark went; both rows also check that exactly one question
        // was asked and that it names the landmark.
        QCOMPARE(view->Landmarks()->Delete(id), answer);
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions.front().contains(QStringLiteral("Old camp")));
        QCOMPARE(store->Find(id) == nullptr, answer);
    }

    // "Share with Channel" sends the landmark to the map's channel as an action line.
    void shareSendsAnActionToTheChannel() {
        const quint64 id = store->Add(At({1423, 1692}, QStringLiteral("Britain Bank")));
        view->Landmarks()->Share(id);
        QCOMPARE(link.sent.size(), 1);
        // The sent line names the landmark in quotes and gives its world coordinates.
        QVERIFY(link.sent.front().startsWith("/actmsg #c shares landmark 'Britain Bank' at 1423 1692, Felucca"));
    }

    // Unchecking a category in the Landmarks menu hides it on the map and in the settings, so
    // a store made at the next start hides it too.
    void hiddenCategoryKeptInSettings() {
        Landmark landmark = At(WorldAt({200, 150}));
        // The comma and quotes are part of one category name; the menu must still list a single
        // category.
        landmark.category = QStringLiteral("banks, \"big\"");
        store->Add(landmark);
        QMenu menu;
        view->Landmarks()->AddLandmarksMenu(&menu);
        QMenu* categories = nullptr;
        for (QAction* action : menu.actions().front()->menu()->actions())
            if (action->menu() && action->text() == QStringLiteral("&Categories"))
                categories = action->menu();
        QVERIFY(categories);
        QCOMPARE(categories->actions().size(), 1);
        QVERIFY(categories->actions().front()->isChecked());
        // Unchecking acts on its own, with no trigger: the next paint must show no green at the
        // landmark.
        categories->actions().front()->setChecked(false);
        QCOMPARE(CountAround(Paint(), {200, 150}, 7, kGreen), 0);
        // A second store over the same folder shows the landmark until ApplyLandmarkSettings reads
        // the hidden category back from the profile.
        LandmarkStore next(dir.filePath("landmarks"));
        ApplyLandmarkSettings(next, *profile);
        QCOMPARE(next.Sets().size(), 1);
        QVERIFY(!next.IsShown(next.Sets().front(), next.Sets().front().items.front()));
    }
};

// A full QApplication is needed because these tests build widgets, menus and a modal dialog.
QTEST_MAIN(TestMapLandmarks)
#include "tst_maplandmarks.moc"
