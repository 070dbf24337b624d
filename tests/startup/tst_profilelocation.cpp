#include "app/CommandLine.h"
#include "common/ProfileLocation.h"
#include <QTemporaryDir>
#include <QtTest>

// Where the settings live, and what the command line asks for.
class TestProfileLocation : public QObject {
    Q_OBJECT
private:
    QTemporaryDir root;

    QString Folder(const QString& name) const { return root.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("portable"));
        QVERIFY(QDir(root.path()).mkpath("plain"));
        QFile ini(Folder("portable/Vantor.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
    }

    void profileFolder_data() {
        QTest::addColumn<QString>("working");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("xdgConfig");
        QTest::addColumn<QString>("expected");
        // A Vantor.ini beside the working directory is a portable install and wins over XDG.
        QTest::newRow("working-directory file") << "portable"
                                                << ""
                                                << "/xdg/config"
                                                << "portable";
        QTest::newRow("no file, XDG set") << "plain"
                                          << ""
                                          << "/xdg/config"
                                          << "/xdg/config/Vantor";
        QTest::newRow("no file, XDG unset") << "plain"
                                            << ""
                                            << ""
                                            << "home/.config/Vantor";
        // A relative XDG value is not valid and is ignored.
        QTest::newRow("no file, XDG relative") << "plain"
                                               << ""
                                               << "rel/config"
                                               << "home/.config/Vantor";
        // --profile chooses outright, relative to the working directory.
        QTest::newRow("--profile absolute") << "portable"
                                            << "/somewhere/else"
                                            << "/xdg/config"
                                            << "/somewhere/else";
        QTest::newRow("--profile relative") << "plain"
                                            << "mine/../profile"
                                            << ""
                                            << "plain/profile";
    }

    void profileFolder() {
        QFETCH(QString, working);
        QFETCH(QString, option);
        QFETCH(QString, xdgConfig);
        QFETCH(QString, expected);
        const ProfileEnvironment environment{Folder(working), option, xdgConfig, Folder("home")};
        QCOMPARE(ProfileFolder(environment), expected.startsWith('/') ? expected : Folder(expected));
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("exitNow");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QString>("server");
        QTest::newRow("nothing") << QStringList{} << false << 0 << "" << false << "";
        QTest::newRow("profile") << QStringList{"--profile", "/p"} << false << 0 << "/p" << false << "";
        QTest::newRow("connect saved") << QStringList{"--connect"} << false << 0 << "" << true << "";
        QTest::newRow("connect server")
            << QStringList{"--connect", "h:7000"} << false << 0 << "" << true << "h:7000";
        QTest::newRow("server without --connect") << QStringList{"h:7000"} << true << 2 << "" << false << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << true << 2 << "" << false << "";
        QTest::newRow("help") << QStringList{"--help"} << true << 0 << "" << false << "";
        QTest::newRow("version") << QStringList{"--version"} << true << 0 << "" << false << "";
    }

    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, exitNow);
        QFETCH(int, exitCode);
        QFETCH(QString, profile);
        QFETCH(bool, connect);
        QFETCH(QString, server);
        const CommandLine line = ParseCommandLine(QStringList{"vantor"} + arguments);
        QCOMPARE(line.exitNow, exitNow);
        QCOMPARE(line.exitCode, exitCode);
        QCOMPARE(line.profileFolder, profile);
        QCOMPARE(line.connect, connect);
        QCOMPARE(line.server, server);
        if (exitNow)
            QVERIFY(!line.output.isEmpty());
    }

    void helpAndVersionTexts() {
        QVERIFY(ParseCommandLine({"vantor", "--help"}).output.contains("--profile <DIR>"));
        QCOMPARE(ParseCommandLine({"vantor", "--version"}).output, QString("vantor 2.22a\n"));
    }
};

QTEST_GUILESS_MAIN(TestProfileLocation)
#include "tst_profilelocation.moc"
