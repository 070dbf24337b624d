// A quit signal is handled in the event loop; one that a wait handles before the main loop runs
// (the program reading the keyring while it starts) is remembered for the main loop's start.
#include "app/QuitOnSignal.h"
#include <QtTest>
#include <csignal>

class TestQuitOnSignal : public QObject {
    Q_OBJECT
private slots:
    void signalBeforeTheMainLoopIsRemembered() {
        QuitOnSignal quit;
        QVERIFY(!quit.Requested());
        std::raise(SIGTERM);
        QTRY_VERIFY(quit.Requested());
    }
};

QTEST_GUILESS_MAIN(TestQuitOnSignal)
#include "tst_quitonsignal.moc"
