// The "Map Properties" sheet: what it fills in, what OK gives the view, the settings and the own
// record, and the "/attrib" line the server receives.
#include "../common/NullWindowHost.h"
#include "ChatFakes.h"
#include "LinkFixture.h"
#include "chat/ChannelState.h"
#include "map/ColourButton.h"
#include "map/MapCommands.h"
#include "map/MapPack.h"
#include "map/MapPropertiesDialog.h"
#include "map/MapServices.h"
#include "map/MapText.h"
#include "map/MapView.h"
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

// Each test runs on a fresh set built by init: a connected link fixture, a channel "#c" given
// fakes plus the fixture's settings and profile, a map pack, stub map services and a view, which
// the sheet under test reads from and writes to.
class TestMapProperties : public QObject {
    Q_OBJECT
    std::unique_ptr<LinkFixture> f;
    FakeLink identity; // the user's nick is "me"
    FakeMaps maps;
    NullWindowHost host;
    std::unique_ptr<ChannelState> channel;
    std::unique_ptr<MapPack> pack;
    std::unique_ptr<MapServices> services;
    MapWindowShared shared;
    std::unique_ptr<MapView> view;
    MapCommands* commands = nullptr; // the view's, installed on the view

    // A new sheet on each call, so it fills its fields again from the channel, the view and the
    // stored settings; tests reopen it this way to see what OK kept.
    std::unique_ptr<MapPropertiesDialog> Sheet() {
        return std::make_unique<MapPropertiesDialog>(*channel, *view, *services);
    }
    // Joins the user, so the channel has its own record; the join's own "/attrib" is consumed.
    ChannelMember* JoinSelf() {
        channel->HandleChannelEvent("joini me desc \r");
        // QVERIFY returns from the function it is in, which a function returning a pointer cannot
        // do; the lambda gives it a void function to leave, so a failure is recorded and JoinSelf
        // still returns.
        [&] { QVERIFY(f->server.Exchange("").startsWith("/attrib #c ")); }();
        return channel->OwnMember();
    }

private slots:
    void init() {
        f = std::make_unique<LinkFixture>();
        QVERIFY(f->Connect());
        // Stored before the view is made, so views start in the cloth style and
        // styleIsNotWrittenToMapStyle can compare MapStyle with this value.
        f->profile.WriteInt("Maps", "MapStyle", ClothMapStyle);
        channel = std::make_unique<ChannelState>(
            "#c", ChannelServices{&f->link, &maps, &maps, &identity, &maps, &f->settings, &f->profile});
        pack = std::make_unique<MapPack>(f->profile);
        // The callbacks only return fixed values (1, an empty string, false) or do nothing.
        services = std::make_unique<MapServices>(MapServices{
            &f->settings, &f->profile, &f->prompts, &host, [] { return 1; }, [](int) {}, [](int, int) {},
            [](QWidget*) { return QString(); }, [](QWidget*, QString&) { return false; }});
        shared = MapWindowShared();
        view = std::make_unique<MapView>(*channel, *pack, *services, shared);
        commands = new MapCommands(*view, *view);
    }
    // The view is reset first, as it was built on the channel; the channel goes before the fixture
    // whose link, settings and profile it was given, while pack and services are replaced by the
    // next init.
    void cleanup() {
        view.reset();
        channel.reset();
        f.reset();
    }

    // The sheet starts from the own record (white, Comic Sans MS, weight 600). OK sends the
    // colours as decimals, 0x0000FF as 255 and 0x00FF00 as 65280, then the face; the weight 800 is
    // not on the line but reaches the record and the profile.
    void appearanceIsAnnouncedOnOk() {
        ChannelMember* own = JoinSelf();
        auto sheet = Sheet();
        QCOMPARE(sheet->foreground->WireValue(), 0xFFFFFFu); // filled from the record
        QCOMPARE(sheet->fontList->currentItem()->text(), "Comic Sans MS");
        QCOMPARE(sheet->weight->value(), 600);
        sheet->foreground->SetWireValue(0x0000FF);
        sheet->shadow->SetWireValue(0x00FF00);
        // A face not in the list is chosen by inserting it at row 0 and selecting that row.
        sheet->fontList->insertItem(0, "Test Face");
        sheet->fontList->setCurrentRow(0);
        sheet->weight->setValue(800);
        sheet->accept();

        QCOMPARE(f->server.Exchange(""), QByteArray("/attrib #c 255 65280 Test Face\r"));
        QCOMPARE(own->foreground, 0x0000FFu);
        QCOMPARE(own->shadow, 0x00FF00u);
        QCOMPARE(own->fontName, QByteArray("Test Face"));
        QCOMPARE(own->fontWeight, 800);
        QCOMPARE(f->profile.GetString("Maps", "PlayerFGColor"), "255");
        QCOMPARE(f->profile.GetString("Maps", "PlayerBGColor"), "65280");
        QCOMPARE(f->profile.GetString("Maps", "PlayerFontWeight"), "800");
        QCOMPARE(f->profile.GetString("Maps", "PlayerFont"), "Test Face");
    }

    // Only bob joins, so there is no own record: OK sends nothing and leaves bob's white
    // foreground, yet still stores the colours and the weight and sets the view's dot and marker
    // text.
    void okWithoutOwnRecordOnlyWritesSettings() {
        channel->HandleChannelEvent("joini bob desc \r");
        auto sheet = Sheet();
        sheet->foreground->SetWireValue(0x123456);
        sheet->shadow->SetWireValue(0x000001);
        sheet->weight->setValue(300);
        sheet->showDot->setChecked(false);
        sheet->markerText->setText("Camp");
        sheet->accept();

        QCOMPARE(f->server.Exchange(""), QByteArray()); // no "/attrib"
        const ChannelMember* bob = channel->FindMember("bob");
        QCOMPARE(bob->foreground, 0xFFFFFFu);
        // Stored as a decimal string, so 0x123456 becomes 1193046; the face stays Comic Sans MS
        // because the list selection was not touched.
        QCOMPARE(f->profile.GetString("Maps", "PlayerFGColor"), QString::number(0x123456));
        QCOMPARE(f->profile.GetString("Maps", "PlayerBGColor"), "1");
        QCOMPARE(f->profile.GetString("Maps", "PlayerFontWeight"), "300");
        QCOMPARE(f->profile.GetString("Maps", "PlayerFont"), "Comic Sans MS");
        QVERIFY(!view->showDot);
        QCOMPARE(view->markerText, QByteArray("Camp"));
        // Reopened without a record, the sheet shows what was stored.
        QCOMPARE(Sheet()->foreground->WireValue(), 0x123456u);
    }

    // The first caption button is checked by default and the fourth is disabled. The second with
    // length 3 makes carol's caption "car"; reopening keeps both, and the third button sets the
    // length back to 0.
    void captionLength() {
        channel->HandleChannelEvent("joini carol desc \r");
        const ChannelMember& carol = *channel->FindMember("carol");
        auto sheet = Sheet();
        QVERIFY(sheet->captionButtons[0]->isChecked());
        QVERIFY(!sheet->captionButtons[3]->isEnabled()); // "Use &Icon"
        sheet->captionButtons[1]->setChecked(true);
        sheet->captionLength->setValue(3);
        sheet->accept();
        QCOMPARE(MemberCaption(carol, view->captionStyle, view->captionLength, 1), QByteArray("car"));

        sheet = Sheet();
        QVERIFY(sheet->captionButtons[1]->isChecked());
        QCOMPARE(sheet->captionLength->value(), 3);
        sheet->captionButtons[2]->setChecked(true); // "N&umber" forgets the length
        sheet->accept();
        QCOMPARE(view->captionStyle, 2);
        QCOMPARE(view->captionLength, 0);
    }

    // Each OK changes the view's style while MapStyle keeps the value init wrote, so a new view on
    // the same channel, pack, services and shared state starts in ClothMapStyle again.
    void styleIsNotWrittenToMapStyle() {
        for (int style : {RelativeStyle, OverviewStyle}) {
            auto sheet = Sheet();
            sheet->styleButtons[style]->setChecked(true);
            sheet->accept();
            QCOMPARE(view->style, style);
            QCOMPARE(f->profile.GetString("Maps", "MapStyle"), "0");
        }
        // A new view of the map comes back with the stored style.
        QCOMPARE(MapView(*channel, *pack, *services, shared).style, int(ClothMapStyle));
    }

    // Defaults are square radar and vectors on with trails of 2. OK copies the boxes into the
    // settings, sets oneFont and always-track on the view, checks the track-everyone action and
    // stores "1" under Filters; a reopened sheet shows the autotrack, and reject leaves the view
    // and settings unchanged.
    void settingsAndAutotrack() {
        auto sheet = Sheet();
        QVERIFY(sheet->squareRadar->isChecked() && sheet->vectors->isChecked());
        QCOMPARE(sheet->trailLength->value(), 2);
        sheet->squareRadar->setChecked(false);
        sheet->overlayChat->setChecked(false);
        sheet->overlayTimeout->setValue(30);
        sheet->vectors->setChecked(false);
        sheet->trailLength->setValue(5);
        sheet->oneFont->setChecked(true);
        sheet->alwaysAutotrack->setChecked(true);
        sheet->accept();
        QVERIFY(!f->settings.SquareRadar && !f->settings.OverlayChat && !f->settings.Vectors);
        QCOMPARE(f->settings.OverlayTimeout, 30);
        QCOMPARE(f->settings.LengthofTrails, 5);
        QVERIFY(view->oneFont);
        QVERIFY(view->AlwaysTrackEveryone() && commands->trackEveryoneAction->isChecked());
        QCOMPARE(f->profile.GetString("Filters", "AlwaysTrackEveryone"), "1");

        // Cancel changes nothing.
        sheet = Sheet();
        QVERIFY(sheet->alwaysAutotrack->isChecked());
        sheet->alwaysAutotrack->setChecked(false);
        sheet->trailLength->setValue(1);
        sheet->reject();
        QVERIFY(view->AlwaysTrackEveryone());
        QCOMPARE(f->settings.LengthofTrails, 5);
    }
};

QTEST_MAIN(TestMapProperties)
#include "tst_mapproperties.moc"
