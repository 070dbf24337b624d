#include "IniFile.h"
#include "common/PasswordKeyring.h"
#include <QHash>

namespace {
// A keyring in memory; an unavailable one fails every operation as a desktop without one does.
class MemoryKeyring : public PasswordKeyring {
public:
    explicit MemoryKeyring(bool available = true) : available(available) {}
    std::optional<QString> ReadPassword(const QString& account) override {
        return available ? std::optional(entries.value(account)) : std::nullopt;
    }
    bool WritePassword(const QString& account, const QString& password) override {
        if (available)
            entries.insert(account, password);
        return available;
    }
    bool DeletePassword(const QString& account) override { return available && entries.remove(account); }

    bool available;
    QHash<QString, QString> entries;
};
} // namespace
#include "common/AppSettings.h"
#include "common/CustomColours.h"
#include "common/ProfileStore.h"

class TestAppSettings : public QObject {
    Q_OBJECT

    IniFile ini;

    AppSettings Load(const QByteArray& file) {
        ini.Write(file);
        ProfileStore store(ini.Path());
        AppSettings settings;
        settings.LoadSettings(store);
        return settings;
    }

private slots:
    void init() { ini.Remove(); }

    void noMiscSectionGivesDefaults() {
        const AppSettings settings = Load("[Other]\nAutoRejoinOnKick=Off\nGotoCommand=x\n");
        QVERIFY(settings == AppSettings());
        QVERIFY(settings.AutoRejoinOnKick);
        QCOMPARE(settings.ScrollBackLines, 800);
        QCOMPARE(settings.DefaultQuitMessage, QStringLiteral("Bye"));
        QCOMPARE(settings.GotoCommand, QStringLiteral(".goto"));
        QCOMPARE(settings.GoldTrackerSet, 0x6A8FF4);
    }

    // Checked on a field that defaults to Off and one that defaults to On.
    void onOff_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected"); // -1: each field keeps its default
        QTest::newRow("on") << QByteArray("on") << 1;
        QTest::newRow("ON") << QByteArray("ON") << 1;
        QTest::newRow("Done") << QByteArray("Done") << 1;
        QTest::newRow("1") << QByteArray("1") << 0;
        QTest::newRow("yes") << QByteArray("yes") << 0;
        QTest::newRow("Off") << QByteArray("Off") << 0;
        QTest::newRow("o n apart") << QByteArray("o n") << 0;
        QTest::newRow("empty") << QByteArray("") << -1;
    }
    void onOff() {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        const AppSettings settings =
            Load("[Misc]\nUseTimestamps=" + stored + "\nAutoRejoinOnKick=" + stored + "\n");
        QCOMPARE(settings.UseTimestamps, expected < 0 ? false : bool(expected));
        QCOMPARE(settings.AutoRejoinOnKick, expected < 0 ? true : bool(expected));
    }

    void lengthOfTrails_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("above 5") << QByteArray("9") << 5;
        QTest::newRow("zero") << QByteArray("0") << 1;
        QTest::newRow("negative") << QByteArray("-3") << 1;
        QTest::newRow("not a number") << QByteArray("abc") << 1;
        QTest::newRow("in range") << QByteArray("4") << 4;
        QTest::newRow("empty") << QByteArray("") << 2;
    }
    void lengthOfTrails() {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        QCOMPARE(Load("[Maps]\nLengthofTrails=" + stored + "\n").LengthofTrails, expected);
    }

    void saveWritesEveryKeyInOrder() {
        ProfileStore store(ini.Path());
        AppSettings settings;
        settings.AutoJoinOnInvite = true;
        settings.RemotePassword = QStringLiteral("pw");
        settings.VersionInUse = QString::fromLatin1(kProgramVersion);
        QVERIFY(settings.SaveSettings(store));
        QCOMPARE(ini.Read(), QByteArray("[Misc]\nAutoRejoinOnKick=On\nAutoJoinOnInvite=On\nHideNickname=Off\n"
                                        "HideJoinsPartsQuits=Off\nUseTimestamps=Off\nScrollBackLines=800\n"
                                        "TrackerSet=0\nDefaultQuitMessage=Bye\nSquareRadar=On\n"
                                        "ShowSextantInTitleBar=On\nShowSextantinUOtitlebar=On\n"
                                        "VersionInUse=2.22a\nUsingUOT2A=Off\nGoldTrackerSet=6983668\n"
                                        "GotoCommand=.goto\nShowBugList=Off\nClassicTimestamps=Off\n\n"
                                        "[AutoExec]\nRunAutoexecOnConnect=Off\nConnectOnStartup=Off\n"
                                        "RunMacrosOnStartup=Off\n\n"
                                        "[Remote]\nAllowRemoteControl=Off\n\n"
                                        "[Maps]\nVectors=On\nOverlayChat=On\nOverlayTimeout=15\n"
                                        "LengthofTrails=2\nMarkerFolder=\n\n"
                                        "[Game]\nLaunchCommand=\n\n"
                                        "[Comfort]\nReconnect=On\nLogging=On\nMentions=On\nMentionWords=\n"
                                        "Notifications=On\n"
                                        "RejoinAtStart=On\n"));
    }

    void saveThenLoadRoundTrips() {
        ini.Write("; hand notes\n[Misc]\nAutoJoinOnInvite=On\nUnknown=kept\n");
        ProfileStore store(ini.Path());
        AppSettings changed;
        changed.AutoJoinOnInvite = false;
        changed.SquareRadar = false;
        changed.TrackerSet = -5;
        changed.DefaultQuitMessage = QStringLiteral("Later, all");
        QVERIFY(changed.SaveSettings(store));
        AppSettings loaded;
        loaded.LoadSettings(store);
        QVERIFY(loaded == changed);
        QVERIFY(ini.Read().startsWith("; hand notes\n[Misc]\nAutoJoinOnInvite=Off\nUnknown=kept\n"));
    }

    // The remote-control password never stays in the file (a copy an older save left there is
    // read and removed); the keyring keeps it, and without one it is not kept at all.
    void remotePasswordInTheKeyring() {
        ini.Write("[Remote]\nAllowRemoteControl=On\nRemotePassword=old\n");
        ProfileStore store(ini.Path());
        MemoryKeyring keyring;
        AppSettings settings;
        settings.LoadSettings(store, &keyring);
        QCOMPARE(settings.RemotePassword, QStringLiteral("old"));
        settings.RemotePassword = QStringLiteral("s3cret");
        QVERIFY(settings.SaveSettings(store, &keyring));
        QVERIFY(!ini.Read().contains("RemotePassword"));
        QVERIFY(!ini.Read().contains("s3cret"));
        QCOMPARE(keyring.entries.value(AppSettings::kRemotePasswordEntry), QStringLiteral("s3cret"));

        AppSettings loaded;
        loaded.LoadSettings(store, &keyring);
        QCOMPARE(loaded.RemotePassword, QStringLiteral("s3cret"));

        MemoryKeyring none(false);
        QVERIFY(loaded.SaveSettings(store, &none));
        QVERIFY(loaded.SaveSettings(store));
        QVERIFY(!ini.Read().contains("s3cret"));

        loaded.RemotePassword.clear();
        QVERIFY(loaded.SaveSettings(store, &keyring));
        QVERIFY(keyring.entries.isEmpty());
        QVERIFY(!ini.Read().contains("RemotePassword"));
    }

    void fileNameSettingWritesItsFallback() {
        ini.Write("[Maps]\nMap2to1=mine.bmp\n");
        ProfileStore store(ini.Path());
        QCOMPARE(kMapPackFiles[0].Read(store), QStringLiteral("vellum.bmp"));
        QCOMPARE(kMapPackFiles[1].Read(store), QStringLiteral("mine.bmp"));
        QCOMPARE(kAutoExecFile.Read(store), QStringLiteral("autoexec.vtr"));
        QCOMPARE(ini.Read(), QByteArray("[Maps]\nMap2to1=mine.bmp\nMap1to1=vellum.bmp\n\n"
                                        "[Misc]\nAutoExecFile=autoexec.vtr\n"));
    }

    void colorRefIsBlueGreenRed() {
        QCOMPARE(ColorRefFromRgb(qRgb(0x11, 0x22, 0x33)), 0x332211);
        QCOMPARE(RgbFromColorRef(0x332211), qRgb(0x11, 0x22, 0x33));
    }

    void customColours() {
        ini.Write("[Custom Colors]\n3=255\n5=abc\n");
        ProfileStore store(ini.Path());
        CustomColours colours;
        colours.Load(store);
        QCOMPARE(colours.At(0), qRgb(255, 255, 255));
        QCOMPARE(colours.At(3), qRgb(255, 0, 0));
        QCOMPARE(colours.At(5), qRgb(0, 0, 0));

        // Unchanged entries are not written.
        QVERIFY(colours.Store(store));
        QCOMPARE(ini.Read(), QByteArray("[Custom Colors]\n3=255\n5=abc\n"));

        colours.Set(3, qRgb(255, 255, 255));
        colours.Set(7, qRgb(0, 0, 255));
        QVERIFY(colours.Store(store));
        QCOMPARE(ini.Read(), QByteArray("[Custom Colors]\n5=abc\n7=16711680\n"));

        // The table is read once: later loads keep what the choosers left in it.
        ini.Write("[Custom Colors]\n7=1\n");
        colours.Load(store);
        QCOMPARE(colours.At(7), qRgb(0, 0, 255));
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
