#include "app/FirstTick.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers every dialog from a script and records what was shown, in order.
class ScriptedStartup : public FirstTickShell, public Prompts {
public:
    bool agree = true;
    bool secondAge = false;
    bool panel = false;
    QStringList events;

    bool AcceptAgreement() override {
        events << QStringLiteral("agreement");
        return agree;
    }
    bool MacroPanelExists() const override { return panel; }
    void CreateMacroPanel() override {
        events << QStringLiteral("panel");
        panel = true;
    }
    void AutoConnect() override {
        events << (panel ? QStringLiteral("connect") : QStringLiteral("connect early"));
    }
    void CloseMainWindow() override { events << QStringLiteral("close"); }
    void MessageBox(const QString& text, const QString&) override {
        events << QStringLiteral("message ") + text;
    }
    bool AskYesNo(const QString&, const QString& caption) override {
        events << caption;
        return secondAge;
    }
};

const QString kQuestion = QStringLiteral("Are you using the Second Age Client?");

} // namespace

class TestFirstTick : public QObject {
    Q_OBJECT
private slots:
    void firstRunAsksAndStoresTheVersion_data();
    void firstRunAsksAndStoresTheVersion();
    void acceptedVersionRunsWithoutDialogs();
    void connectOnStartupFollowsThePanel();
    void declinedAgreementClosesAndKeepsTheVersion();
    void existingPanelSkipsEverything();
};

void TestFirstTick::firstRunAsksAndStoresTheVersion_data() {
    QTest::addColumn<QString>("storedVersion");
    QTest::addColumn<bool>("secondAge");
    QTest::addColumn<QString>("usingUOT2A");
    QTest::addColumn<QString>("showBugList");
    QTest::newRow("empty file, yes") << QString() << true << "On"
                                     << "On";
    QTest::newRow("empty file, no") << QString() << false << "Off"
                                    << "Off";
    QTest::newRow("older version, yes") << "2.21" << true << "On"
                                        << "On";
}

void TestFirstTick::firstRunAsksAndStoresTheVersion() {
    QFETCH(QString, storedVersion);
    QFETCH(bool, secondAge);
    QFETCH(QString, usingUOT2A);
    QFETCH(QString, showBugList);
    QTemporaryDir dir;
    ProfileStore store(dir.filePath(QStringLiteral("Vantor.ini")));
    if (!storedVersion.isEmpty())
        store.WriteString(QStringLiteral("Misc"), QStringLiteral("VersionInUse"), storedVersion);
    AppSettings settings;
    settings.LoadSettings(store);
    ScriptedStartup startup;
    startup.secondAge = secondAge;

    QVERIFY(RunFirstTick(settings, startup, startup));
    QCOMPARE(startup.events, QStringList({"agreement", kQuestion, "panel"}));

    settings.SaveSettings(store);
    ProfileStore reread(store.Path());
    QCOMPARE(reread.GetString("Misc", "VersionInUse"), "2.22a");
    QCOMPARE(reread.GetString("Misc", "UsingUOT2A"), usingUOT2A);
    QCOMPARE(reread.GetString("Misc", "ShowBugList"), showBugList);
}

void TestFirstTick::acceptedVersionRunsWithoutDialogs() {
    AppSettings settings;
    settings.VersionInUse = QStringLiteral("2.22a");
    ScriptedStartup startup;
    QVERIFY(RunFirstTick(settings, startup, startup));
    QCOMPARE(startup.events, QStringList({"panel"}));
}

void TestFirstTick::connectOnStartupFollowsThePanel() {
    AppSettings settings;
    settings.ConnectOnStartup = true;
    ScriptedStartup startup;
    QVERIFY(RunFirstTick(settings, startup, startup));
    QCOMPARE(startup.events, QStringList({"agreement", kQuestion, "panel", "connect"}));
}

void TestFirstTick::declinedAgreementClosesAndKeepsTheVersion() {
    QTemporaryDir dir;
    ProfileStore store(dir.filePath(QStringLiteral("Vantor.ini")));
    AppSettings settings;
    settings.ConnectOnStartup = true;
    ScriptedStartup startup;
    startup.agree = false;

    QVERIFY(!RunFirstTick(settings, startup, startup));
    QCOMPARE(startup.events, QStringList({"agreement", "close"}));

    // The shut-down saves the settings; the terms are asked for again next time.
    QVERIFY(settings.SaveSettings(store));
    ProfileStore reread(store.Path());
    QCOMPARE(reread.GetString("Misc", "VersionInUse"), QString());
    QCOMPARE(reread.GetString("AutoExec", "ConnectOnStartup"), "On");
}

void TestFirstTick::existingPanelSkipsEverything() {
    AppSettings settings;
    settings.ConnectOnStartup = true;
    ScriptedStartup startup;
    startup.panel = true;
    QVERIFY(RunFirstTick(settings, startup, startup));
    QVERIFY(startup.events.isEmpty());
}

QTEST_GUILESS_MAIN(TestFirstTick)
#include "tst_firsttick.moc"
