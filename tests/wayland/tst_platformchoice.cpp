#include "app/CommandLine.h"
#include "app/PlatformChoice.h"
#include <QtTest>

// The Qt platform chosen before the application object exists, and what the console says once
// it runs.
class TestPlatformChoice : public QObject {
    Q_OBJECT
private slots:
    void choosesPlatform_data() {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("chosen");

        QTest::newRow("X11 desktop") << QByteArray("x11") << QByteArray(":0") << QByteArray() << QByteArray()
                                     << QString() << QByteArray();
        QTest::newRow("no session, X only")
            << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray() << QString() << QByteArray();
        QTest::newRow("Wayland with Xwayland")
            << QByteArray("wayland") << QByteArray(":1") << QByteArray("wayland-0") << QByteArray()
            << QString() << QByteArray("xcb;wayland");
        QTest::newRow("session type in capitals")
            << QByteArray("Wayland") << QByteArray(":1") << QByteArray("wayland-0") << QByteArray()
            << QString() << QByteArray("xcb;wayland");
        QTest::newRow("Wayland without X") << QByteArray("wayland") << QByteArray() << QByteArray("wayland-0")
                                           << QByteArray() << QString() << QByteArray("wayland");
        // Qt would take xcb here and fail: there is no X display.
        QTest::newRow("no session, Wayland only") << QByteArray() << QByteArray() << QByteArray("wayland-0")
                                                  << QByteArray() << QString() << QByteArray("wayland");
        QTest::newRow("no session, both") << QByteArray() << QByteArray(":1") << QByteArray("wayland-0")
                                          << QByteArray() << QString() << QByteArray("xcb;wayland");
        QTest::newRow("X11 session, nested Wayland")
            << QByteArray("x11") << QByteArray(":0") << QByteArray("wayland-1") << QByteArray() << QString()
            << QByteArray();
        QTest::newRow("player's QT_QPA_PLATFORM")
            << QByteArray("wayland") << QByteArray(":1") << QByteArray("wayland-0") << QByteArray("wayland")
            << QString() << QByteArray();
        QTest::newRow("player's --platform")
            << QByteArray("wayland") << QByteArray(":1") << QByteArray("wayland-0") << QByteArray()
            << QString("wayland") << QByteArray("wayland");
        QTest::newRow("--platform beats QT_QPA_PLATFORM")
            << QByteArray("wayland") << QByteArray(":1") << QByteArray("wayland-0") << QByteArray("wayland")
            << QString("xcb") << QByteArray("xcb");
        QTest::newRow("--platform on X11") << QByteArray("x11") << QByteArray(":0") << QByteArray()
                                           << QByteArray() << QString("offscreen") << QByteArray("offscreen");
    }
    void choosesPlatform() {
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, qpa);
        QFETCH(QString, argument);
        QFETCH(QByteArray, chosen);
        QCOMPARE(ChoosePlatform({session, display, wayland, qpa}, argument), chosen);
    }

    void reportsPlatform_data() {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("withoutX");

        QTest::newRow("X11 desktop says nothing") << QByteArray("x11") << QByteArray(":0") << QByteArray()
                                                  << QString() << "xcb" << QString() << false;
        QTest::newRow("through Xwayland")
            << QByteArray("wayland") << QByteArray(":1") << QByteArray() << QString() << "xcb"
            << "Vantor runs through Xwayland (X display :1)" << false;
        QTest::newRow("X display does not answer")
            << QByteArray("wayland") << QByteArray(":1") << QByteArray() << QString() << "wayland"
            << "the X display :1 does not answer, so Vantor runs as a Wayland client." << true;
        QTest::newRow("no X display")
            << QByteArray("wayland") << QByteArray() << QByteArray() << QString() << "wayland"
            << "without an X display: Vantor runs as a Wayland client." << true;
        QTest::newRow("player's wayland with X")
            << QByteArray("wayland") << QByteArray(":1") << QByteArray("wayland") << QString() << "wayland"
            << "Vantor runs on Qt's \"wayland\" platform, as QT_QPA_PLATFORM asks. The radar cannot stay "
               "above the game there."
            << false;
        QTest::newRow("player's wayland without X")
            << QByteArray("wayland") << QByteArray() << QByteArray() << QString("wayland") << "wayland"
            << "as --platform asks. The game link" << true;
        QTest::newRow("player's xcb")
            << QByteArray("wayland") << QByteArray(":1") << QByteArray() << QString("xcb") << "xcb"
            << "Vantor runs on Qt's \"xcb\" platform, as --platform asks." << false;
    }
    void reportsPlatform() {
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, qpa);
        QFETCH(QString, argument);
        QFETCH(QString, running);
        QFETCH(QString, says);
        QFETCH(bool, withoutX);
        const PlatformReport report = ReportPlatform({session, display, "wayland-0", qpa}, argument, running);
        if (says.isEmpty())
            QVERIFY2(report.text.isEmpty(), qPrintable(report.text));
        else
            QVERIFY2(report.text.contains(says), qPrintable(report.text));
        QCOMPARE(report.withoutX, withoutX);
        QCOMPARE(report.text.contains(XwaylandNeeded()), withoutX);
    }

    // Qt reads "--platform NAME" from the arguments itself; the program's own parser must let it
    // through in either spelling and hand the name on.
    void commandLineTakesPlatform_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("separate") << QStringList{"vantor", "--platform", "wayland"};
        QTest::newRow("joined") << QStringList{"vantor", "--platform=wayland"};
        QTest::newRow("with --connect") << QStringList{"vantor", "--platform", "wayland", "--connect", "h:7"};
    }
    void commandLineTakesPlatform() {
        QFETCH(QStringList, arguments);
        const CommandLine line = ParseCommandLine(arguments);
        QVERIFY2(!line.exitNow, qPrintable(line.output));
        QCOMPARE(line.platform, QString("wayland"));
        QVERIFY(ParseCommandLine({"vantor", "--help"}).output.contains("--platform <NAME>"));
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
