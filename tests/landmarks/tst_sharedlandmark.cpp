// "Share with channel" as the map sends it, through the real corvaned to another program, whose
// channel window offers the landmark and adds it only on the player's click.
#include "CorvaneTestServer.h"
#include "ProgramCore.h"
#include "chat/LandmarkOffers.h"
#include "landmarks/LandmarkShare.h"
#include "landmarks/LandmarkStore.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

int OwnLandmarkCount(const LandmarkStore& store) {
    int count = 0;
    for (const LandmarkSet& set : store.Sets())
        if (set.own)
            count += int(set.items.size());
    return count;
}

} // namespace

class TestSharedLandmark : public QObject {
    Q_OBJECT

    CorvaneTestServer server;
    QTemporaryDir dataHome;

private slots:
    void initTestCase() {
        QVERIFY(dataHome.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        QVERIFY(server.Start());
    }

    void sharedLandmarkIsOfferedAndAddedOnClick() {
        const QByteArray channel = "#marks";
        ProgramCore ann(server.Port());
        QVERIFY(ann.CreateAccount("ann-account", "Ann", "secret"));
        ann.Link().SendLine("/join #marks");
        QTRY_VERIFY(ann.Members(channel).contains("@Ann"));
        ProgramCore ben(server.Port());
        QVERIFY(ben.CreateAccount("ben-account", "Ben", "secret"));
        ben.Link().SendLine("/join #marks");
        QTRY_VERIFY(ben.Chat().Channel(channel));
        QTRY_VERIFY(ann.Members(channel).contains("Ben"));

        Landmark bank;
        bank.name = QStringLiteral("Britain <b>Bank</b>");
        bank.icon = QStringLiteral("bank");
        bank.colour = Qt::red;
        bank.x = 1423;
        bank.y = 1692;
        ann.Chat().Channel(channel)->State().SendChannelText("/me " + LandmarkShareAction(bank));
        // A plain action and a forged bracket are lines, not offers.
        ann.Chat().Channel(channel)->State().SendChannelText("/me waves");
        ann.Chat().Channel(channel)->State().SendChannelText(
            "/me shares landmark 'x' at 1 1, Felucca [vantor-landmark 1 9999 1 0 bank #ff0000 3 x]");
        QTRY_VERIFY(ben.ChannelText(channel).contains("Ann waves"));

        // Other chat programs see this readable line; Vantor shows it too, and offers the landmark.
        const QString readable = QStringLiteral("Ann shares landmark 'Britain <b>Bank</b>' at 1423 1692, Felucca");
        QVERIFY(ben.ChannelText(channel).contains(readable));
        LandmarkOffers* offers = ben.Chat().Channel(channel)->Offers();
        QVERIFY(offers);
        QCOMPARE(offers->Count(), 1);
        QVERIFY(offers->isVisible());
        QLabel* label = offers->findChild<QLabel*>();
        QCOMPARE(label->text(), readable + QStringLiteral(" \u2014"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The sender is not offered his own landmark, and nothing is added without the click.
        QTRY_VERIFY(ann.ChannelText(channel).contains(readable));
        QCOMPARE(ann.Chat().Channel(channel)->Offers()->Count(), 0);
        QCOMPARE(OwnLandmarkCount(ben.app->Landmarks()), 0);

        // "Add" is reached from the keyboard.
        QPushButton* add = offers->findChild<QPushButton*>();
        QVERIFY(add->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(add, Qt::Key_Space);
        QTRY_COMPARE(OwnLandmarkCount(ben.app->Landmarks()), 1);
        QTRY_COMPARE(offers->Count(), 0);
        QVERIFY(!offers->isVisible());
        Landmark added = ben.app->Landmarks().Sets().constLast().items.first();
        QVERIFY(added.id != 0);
        added.id = 0;
        QCOMPARE(added, bank);
        QVERIFY(ben.ChannelText(channel).contains("Landmark 'Britain <b>Bank</b>' added to your landmarks."));
    }
};

QTEST_MAIN(TestSharedLandmark)
#include "tst_sharedlandmark.moc"
