// The desktop keyring answers over the session bus; a quit that arrives while it is asked (the
// desktop logs out while the Connect dialog reads a password) must not leave the keyring's
// answer to land on a job that is gone.
#include "../common/PrivateSessionBus.h"
#include "net/DesktopKeyring.h"
#include <QTimer>
#include <QtTest>

class TestDesktopKeyring : public QObject {
    Q_OBJECT
    PrivateSessionBus bus;

private slots:
    void initTestCase() {
        if (!bus.Start())
            QSKIP("dbus-run-session is not installed");
        // A bus of the test's own, with no keyring on it: every call fails, after a round trip.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    }

    void quitWhileAskingWaitsForTheAnswer() {
        DesktopKeyring keyring;
        const auto quit = [] { QCoreApplication::exit(0); };
        QTimer::singleShot(0, quit);
        QVERIFY(!keyring.WritePassword("someone", "secret")); // no keyring here: it fails and says so
        QTimer::singleShot(0, quit);
        QVERIFY(keyring.ReadPassword("someone") == QString()); // nothing stored
        QTest::qWait(500); // where a late answer to a destroyed job would land
    }
};

QTEST_GUILESS_MAIN(TestDesktopKeyring)
#include "tst_desktopkeyring.moc"
