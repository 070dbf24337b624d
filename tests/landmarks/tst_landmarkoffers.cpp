/*
 * Checks the widget that queues landmarks shared by other players. It keeps at most kMaxOffers
 * offers and drops the oldest when a new one arrives. It is visible only while an offer is
 * waiting. Accepting an offer calls the store callback and emits Answered with a success or
 * failure message, and the cross removes an offer without storing it.
 */
#include "chat/LandmarkOffers.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

Landmark Named(const QString& name) {
    Landmark landmark;
    landmark.name = name;
    landmark.x = 1;
    landmark.y = 2;
    landmark.colour = Qt::red;
    return landmark;
}

QStringList Texts(const LandmarkOffers& offers) {
    QStringList texts;
    for (const QLabel* label : offers.findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

} // namespace

// The newest offers are kept; Add stores one and says so, the cross drops one unstored.
class TestLandmarkOffers : public QObject {
    Q_OBJECT
private slots:
    void newestAreKeptAndAnswered() {
        QList<Landmark> stored;
        bool storeWorks = true;
        // The callback records every landmark it is asked to store and returns storeWorks, so the
        // test can make a later store fail.
        LandmarkOffers offers([&](const Landmark& landmark) {
            stored.append(landmark);
            return storeWorks;
        });
        QSignalSpy answered(&offers, &LandmarkOffers::Answered);
        QVERIFY(offers.isHidden());
        for (const char* name : {"One", "Two", "Three", "Four"})
            offers.Offer("Ann", Named(QString::fromLatin1(name)));
        QCOMPARE(offers.Count(), LandmarkOffers::kMaxOffers);
        QVERIFY(!offers.isHidden());
        // Four offers against the cap leave 'Two' first, so the oldest, 'One', was dropped; being
        // offered stores nothing.
        QVERIFY(Texts(offers).first().startsWith("Ann shares landmark 'Two'"));
        QVERIFY(stored.isEmpty());

        // The first cross belongs to the first shown offer; dismissing it neither calls the store
        // nor emits Answered.
        offers.findChildren<QToolButton*>().first()->click(); // drops "Two"
        QCOMPARE(offers.Count(), 2);
        QVERIFY(stored.isEmpty());
        QVERIFY(answered.isEmpty());

        offers.findChildren<QPushButton*>()[0]->click(); // "Three"
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].name, QStringLiteral("Three"));
        // The Answered payload is compared from its third byte on.
        QCOMPARE(answered.takeFirst()[0].toByteArray().mid(2), QByteArray("Landmark 'Three' added to your landmarks."));

        storeWorks = false;
        offers.findChildren<QPushButton*>()[0]->click(); // "Four"
        // A failing store still removes the offer, and with none left the widget hides again.
        QCOMPARE(answered.takeFirst()[0].toByteArray().mid(2), QByteArray("Landmark 'Four' could not be added."));
        QCOMPARE(offers.Count(), 0);
        QVERIFY(offers.isHidden());
    }
};

QTEST_MAIN(TestLandmarkOffers)
#include "tst_landmarkoffers.moc"
