// The server's password checks under a crowd: a restart brings every player back at once.
#include "PasswordHasher.h"

#include <QtTest>

class TestPasswordHasher : public QObject {
    Q_OBJECT
private slots:
    // Far more checks than the queue holds, from as many addresses, all asked for before any
    // has finished: each is taken and answered, none is refused.
    void crowdPastTheQueueIsAllChecked() {
        PasswordHasher hasher(PasswordHasher::Cost::Minimum, 10);
        QObject receiver;
        QByteArray hash;
        QVERIFY(
            hasher.Hash(&receiver, {"hash", "acct"}, "pw", [&hash](const QByteArray& made) { hash = made; }));
        QTRY_VERIFY(!hash.isEmpty());

        const int count = int(PasswordHasher::kWaitingInAll) * 2;
        QList<int> answered;
        for (int i = 0; i < count; ++i) {
            const QByteArray address = "10.0." + QByteArray::number(i);
            QVERIFY2(hasher.Verify(&receiver, {address, "acct"}, hash, "pw",
                                   [&answered, i](bool ok) {
                                       if (ok)
                                           answered.append(i);
                                   }),
                     qPrintable(QString::number(i)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), count, 120000);
        // Those that waited outside the queue came in the order they arrived, behind the others.
        QVERIFY(answered.indexOf(count - 1) > answered.indexOf(int(PasswordHasher::kWaitingInAll)));
    }

    // One address still gets only its share, however empty the queue is.
    void oneAddressKeepsItsShare() {
        PasswordHasher hasher(PasswordHasher::Cost::Minimum, 3);
        QObject receiver;
        int accepted = 0;
        for (int i = 0; i < 10; ++i)
            accepted += hasher.Hash(&receiver, {"one", "acct"}, "pw", [](const QByteArray&) {});
        QVERIFY(accepted >= 3 && accepted <= 4); // three waiting, and one running
    }
};

QTEST_GUILESS_MAIN(TestPasswordHasher)
#include "tst_passwordhasher.moc"
