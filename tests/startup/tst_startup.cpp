#include "app/Application.h"
#include "common/PasswordKeyring.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "net/NetPrompts.h"
#include "platform/FakeGameWindowSystem.h"
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The desktop of the whole program: the agreement screen is the real dialog, answered with
// `agreementButton`; every other question is answered from here. Records what was shown, in order.
class ScriptedDesktop : public Prompts, public NetPrompts, public PasswordKeyring {
public:
    QString agreementButton = QStringLiteral("I &Agree");
    bool secondAge = true;
    Application* app = nullptr;
    QStringList events;

    ScriptedDesktop() {
        // Modal dialogs run their own event loop inside the timer tick: answer them from a timer.
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [this] { AnswerAgreement(); });
        watcher.start();
    }

    void MessageBox(const QString& text, const QString&) override {
        events << QStringLiteral("message ") + text;
    }
    bool AskYesNo(const QString&, const QString& caption) override {
        events << caption;
        return secondAge;
    }
    bool RunConnectDialog(ConnectDialogFields& fields) override {
        events << QStringLiteral("connect dialog");
        confirmedAtOnce = fields.confirmAtOnce;
        panelExisted = app && app->MacroPanelExists();
        return false;
    }
    bool RunNewUserDialog(const QString&, NewUserFields&) override { return false; }
    std::optional<QString> ReadPassword(const QString&) override {
        return remembered.isEmpty() ? std::nullopt : std::optional<QString>(remembered);
    }
    bool WritePassword(const QString&, const QString&) override { return false; }
    bool DeletePassword(const QString&) override { return false; }

    QString remembered; // the keyring's password, when it holds one
    bool confirmedAtOnce = false;
    bool panelExisted = false;

private:
    void AnswerAgreement() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        events << dialog->windowTitle();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == agreementButton)
                button->click();
    }

    QTimer watcher;
};

const QString kTerms = QStringLiteral("Vantor Terms of Use");
const QString kQuestion = QStringLiteral("Are you using the Second Age Client?");

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstRunAsksAndStoresTheVersion();
    void declinedAgreementEndsTheProgram();
    void acceptedVersionStartsWithoutQuestions_data();
    void acceptedVersionStartsWithoutQuestions();

private:
    QString SettingsPath() const { return dir.filePath(QStringLiteral("Vantor.ini")); }

    QTemporaryDir dir;
};

// An empty settings file: the terms, then the question, then the version in the file.
void TestStartup::firstRunAsksAndStoresTheVersion() {
    QFile::remove(SettingsPath());
    ScriptedDesktop desktop;
    FakeGameWindowSystem game;
    {
        Application app(SettingsPath(), DesktopServices{&desktop, &desktop, &desktop, &game});
        QVERIFY(app.Start());
        QVERIFY(desktop.events.isEmpty());
        QTRY_COMPARE(desktop.events, QStringList({kTerms, kQuestion}));
        QVERIFY(app.MacroPanelExists());
        QVERIFY(app.Window()->isVisible());
    }
    ProfileStore saved(SettingsPath());
    QCOMPARE(saved.GetString(QStringLiteral("Misc"), QStringLiteral("VersionInUse")), "2.22a");
    QCOMPARE(saved.GetString(QStringLiteral("Misc"), QStringLiteral("UsingUOT2A")), "On");
}

// Refusing the terms ends the program through the normal shut-down, which saves the settings
// but not the version, so the terms are asked for again next time.
void TestStartup::declinedAgreementEndsTheProgram() {
    QFile::remove(SettingsPath());
    ScriptedDesktop desktop;
    desktop.agreementButton = QStringLiteral("I &Disagree");
    FakeGameWindowSystem game;
    {
        Application app(SettingsPath(), DesktopServices{&desktop, &desktop, &desktop, &game});
        QVERIFY(app.Start());
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(desktop.events, QStringList({kTerms}));
        QVERIFY(!app.Window()->isVisible());
        QVERIFY(!app.MacroPanelExists());
    }
    ProfileStore saved(SettingsPath());
    QCOMPARE(saved.GetString(QStringLiteral("Misc"), QStringLiteral("VersionInUse")), QString());
    QCOMPARE(saved.GetString(QStringLiteral("AutoExec"), QStringLiteral("ConnectOnStartup")), "Off");
}

// The version already accepted: no dialog at all; with ConnectOnStartup the Connect dialog comes
// after the macro panel exists and confirms itself (a password is remembered).
void TestStartup::acceptedVersionStartsWithoutQuestions_data() {
    QTest::addColumn<QString>("connectOnStartup");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no connect") << "Off" << QStringList();
    QTest::newRow("connect on start-up") << "On" << QStringList{"connect dialog"};
}

void TestStartup::acceptedVersionStartsWithoutQuestions() {
    QFETCH(QString, connectOnStartup);
    QFETCH(QStringList, shown);
    QFile::remove(SettingsPath());
    {
        ProfileStore store(SettingsPath());
        store.WriteString(QStringLiteral("Misc"), QStringLiteral("VersionInUse"), QStringLiteral("2.22a"));
        store.WriteString(QStringLiteral("AutoExec"), QStringLiteral("ConnectOnStartup"), connectOnStartup);
    }
    ScriptedDesktop desktop;
    desktop.remembered = QStringLiteral("pw");
    FakeGameWindowSystem game;
    Application app(SettingsPath(), DesktopServices{&desktop, &desktop, &desktop, &game});
    desktop.app = &app;
    QVERIFY(app.Start());
    QTRY_VERIFY(app.MacroPanelExists());
    QCOMPARE(desktop.events.filter(QStringLiteral("dialog")), shown);
    QVERIFY(!desktop.events.contains(kTerms) && !desktop.events.contains(kQuestion));
    QCOMPARE(desktop.confirmedAtOnce, !shown.isEmpty());
    QCOMPARE(desktop.panelExisted, !shown.isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
