#include "app/ChangePasswordDialog.h"
#include "app/OpenChannels.h"
#include "app/PreferencesDialog.h"
#include "common/TimeStamp.h"
#include "common/WireText.h"
#include "net/Autoexec.h"
#include "net/LinkFixture.h"
#include "prefs/ModalAnswers.h"
#include "prefs/StartedProgram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

// A connected, logged-in link with the account the server reported, and a sheet over it.
struct PrefsFixture {
    LinkFixture f;
    int shard = 2; // Chesapeake
    QString scriptPath = f.dir.filePath("script.vtr");

    PrefsFixture() { f.profile.WriteString("Misc", "AutoExecFile", scriptPath); }
    bool LogIn() {
        return f.Connect() &&
               f.server.Exchange("$oktoaccept\r\n$setnick Bob\r\n$setemail bob@x\r\n"
                                 "$setdescription Bob B\r\n") == "" &&
               f.link.IsRegistered();
    }
    PreferencesServices Services() {
        return {f.settings, f.profile, f.prompts, f.link, [this] {
                    return AccountState{f.link.IsRegistered(), DecodeWireText(f.link.CurrentNick()),
                                        DecodeWireText(f.link.Description()), DecodeWireText(f.link.Email()),
                                        shard};
                }};
    }
    void WriteScript(const QByteArray& bytes) {
        QFile file(scriptPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Script() {
        QFile file(scriptPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

// The field that a label of the sheet names.
template <typename Field> Field* FieldOf(QWidget* dialog, const QString& label) {
    for (QLabel* candidate : dialog->findChildren<QLabel*>())
        if (candidate->text() == label)
            return qobject_cast<Field*>(candidate->buddy());
    return nullptr;
}

QCheckBox* CheckBoxOf(QWidget* dialog, const QString& text) {
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->text() == text)
            return box;
    return nullptr;
}

void ClickOk(QDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

void FillPasswords(QWidget* dialog, const QString& oldText, const QString& newText, const QString& confirm) {
    FieldOf<QLineEdit>(dialog, "Old Password:")->setText(oldText);
    FieldOf<QLineEdit>(dialog, "New Password:")->setText(newText);
    FieldOf<QLineEdit>(dialog, "Confirm Password:")->setText(confirm);
    qobject_cast<QDialog*>(dialog)->accept();
}

using BoolField = bool AppSettings::*;

} // namespace

Q_DECLARE_METATYPE(BoolField)

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void miscAndAutoexecBoxesAreBound();
    void cancelAndUnshownPagesChangeNothing();
    void scriptShownAndWrittenBackUnchanged_data();
    void scriptShownAndWrittenBackUnchanged();
    void missingScriptIsCreatedFromTheBox();
    void enterMeansOk_data();
    void enterMeansOk();
    void scriptRunSendsEachPiece_data();
    void scriptRunSendsEachPiece();
    void accountCommandsOnOk_data();
    void accountCommandsOnOk();
    void accountPageDisabledUntilLoggedIn();
    void unwritableScriptWarnsAndStillSends();
    void changePasswordAsksUntilComplete();
    void timeStampsFollowTheLocale_data();
    void timeStampsFollowTheLocale();
    void preferencesCommandOpensTheSheet();
    void comfortPageWritesTheKeys();
    void openChannelsKeepTheirKeysInTheKeyring();
};

// Every box shows its setting and stores it on OK, and so do the three text and number fields.
void TestPreferences::miscAndAutoexecBoxesAreBound() {
    const QList<std::pair<QString, BoolField>> boxes = {
        {"Auto Rejoin on &Kick", &AppSettings::AutoRejoinOnKick},
        {"Auto Join on &Invite", &AppSettings::AutoJoinOnInvite},
        {"&Hide Nickname in Chat", &AppSettings::HideNickname},
        {"Hide Join/Parts/&Quits", &AppSettings::HideJoinsPartsQuits},
        {"Use &Timestamps", &AppSettings::UseTimestamps},
        {"Time stamps as 3:07 (12-hour, &without AM/PM)", &AppSettings::ClassicTimestamps},
        {"Use Se&xtant Coordinates in TitleBar", &AppSettings::ShowSextantInTitleBar},
        {"Show Coordinates in &UO's title Bar", &AppSettings::ShowSextantinUOtitlebar},
        {"Using Ultima Online: The Second A&ge", &AppSettings::UsingUOT2A},
        {"Run on Connect", &AppSettings::RunAutoexecOnConnect},
        {"Auto-Connect on Program Startup", &AppSettings::ConnectOnStartup},
    };
    PrefsFixture p;
    AppSettings& settings = p.f.settings;
    for (int i = 0; i < boxes.size(); ++i)
        settings.*boxes[i].second = i % 2 == 0;
    settings.ScrollBackLines = 123;
    PreferencesDialog sheet(p.Services());
    QCOMPARE(sheet.windowTitle(), "Your Prefrences");
    QCOMPARE(sheet.Pages()->tabText(0) + sheet.Pages()->tabText(1) + sheet.Pages()->tabText(2),
             "MiscAutoexecAccount");
    QCOMPARE(sheet.Pages()->currentIndex(), 0);
    for (int i = 0; i < boxes.size(); ++i) {
        QCheckBox* box = CheckBoxOf(&sheet, boxes[i].first);
        QVERIFY2(box, qPrintable(boxes[i].first));
        QCOMPARE(box->isChecked(), i % 2 == 0);
        box->toggle();
    }
    QCOMPARE(FieldOf<QSpinBox>(&sheet, "Number of Lines in &Scrollback:")->value(), 123);
    FieldOf<QSpinBox>(&sheet, "Number of Lines in &Scrollback:")->setValue(50);
    QCOMPARE(FieldOf<QLineEdit>(&sheet, "&Default Quit Message:")->text(), "Bye");
    FieldOf<QLineEdit>(&sheet, "&Default Quit Message:")->setText("Later");
    QCOMPARE(FieldOf<QLineEdit>(&sheet, "Got&o Command:")->text(), ".goto");
    FieldOf<QLineEdit>(&sheet, "Got&o Command:")->setText(".go");
    ClickOk(sheet);
    for (int i = 0; i < boxes.size(); ++i)
        QVERIFY2(settings.*boxes[i].second == (i % 2 != 0), qPrintable(boxes[i].first));
    QCOMPARE(settings.ScrollBackLines, 50);
    QCOMPARE(settings.DefaultQuitMessage, "Later");
    QCOMPARE(settings.GotoCommand, ".go");
}

// Cancel keeps every setting and the script as they were, even after switching pages; OK
// without showing the Autoexec page does not touch the script file.
void TestPreferences::cancelAndUnshownPagesChangeNothing() {
    PrefsFixture p;
    p.WriteScript("/join #a\n");
    const AppSettings before = p.f.settings;
    {
        PreferencesDialog sheet(p.Services());
        CheckBoxOf(&sheet, "Use &Timestamps")->toggle();
        sheet.Pages()->setCurrentIndex(PreferencesDialog::Autoexec);
        sheet.ScriptEdit()->setPlainText("/quit\n");
        sheet.Pages()->setCurrentIndex(PreferencesDialog::Misc);
        sheet.reject();
    }
    QVERIFY(p.f.settings == before);
    QCOMPARE(p.Script(), "/join #a\n");

    QFile::remove(p.scriptPath);
    PreferencesDialog sheet(p.Services());
    ClickOk(sheet);
    QCOMPARE(p.Script(), "<missing>");
}

void TestPreferences::scriptShownAndWrittenBackUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("line feeds") << QByteArray("/join #a\n/join #b\n/me waves\n");
    QTest::newRow("carriage returns too") << QByteArray("/join #a\r\n/join #b\r\n/me waves\r\n");
    QTest::newRow("Windows-1252") << QByteArray("/msg bob caf\xe9\n/join #b\n/me waves\n");
    QTest::newRow("no final line break") << QByteArray("/join #a\n/join #b\n/me waves");
}

void TestPreferences::scriptShownAndWrittenBackUnchanged() {
    QFETCH(QByteArray, bytes);
    PrefsFixture p;
    p.WriteScript(bytes);
    PreferencesDialog sheet(p.Services());
    sheet.Pages()->setCurrentIndex(PreferencesDialog::Autoexec);
    const QStringList lines = sheet.ScriptEdit()->toPlainText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.last(), "/me waves");
    ClickOk(sheet);
    QCOMPARE(p.Script(), bytes);
    QVERIFY(p.f.prompts.boxes.isEmpty());
}

// A missing script shows an empty box; OK creates the file with what was typed, a Ctrl+Enter
// starting the second line.
void TestPreferences::missingScriptIsCreatedFromTheBox() {
    PrefsFixture p;
    PreferencesDialog sheet(p.Services());
    sheet.Pages()->setCurrentIndex(PreferencesDialog::Autoexec);
    QPlainTextEdit* box = sheet.ScriptEdit();
    QCOMPARE(box->toPlainText(), "");
    QTest::keyClicks(box, "/join #a");
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(box, "/msg #a h");
    box->insertPlainText(QString::fromUtf8("\xc3\xa9llo"));
    ClickOk(sheet);
    QCOMPARE(p.Script(), "/join #a\n/msg #a h\xc3\xa9llo");
    QCOMPARE(QFile::permissions(p.scriptPath) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestPreferences::enterMeansOk_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field"); // the label of the field, or "script"
    QTest::newRow("quit message") << int(PreferencesDialog::Misc) << "&Default Quit Message:";
    QTest::newRow("scrollback") << int(PreferencesDialog::Misc) << "Number of Lines in &Scrollback:";
    QTest::newRow("script") << int(PreferencesDialog::Autoexec) << "script";
}

// Enter in any field of the sheet closes it as OK does, keeping what was typed.
void TestPreferences::enterMeansOk() {
    QFETCH(int, page);
    QFETCH(QString, field);
    PrefsFixture p;
    PreferencesDialog sheet(p.Services());
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.Pages()->setCurrentIndex(page);
    QWidget* target =
        field == "script" ? static_cast<QWidget*>(sheet.ScriptEdit()) : FieldOf<QWidget>(&sheet, field);
    QVERIFY(target);
    target->setFocus();
    if (field == "script")
        QTest::keyClicks(target, "/join #a");
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QVERIFY(!sheet.isVisible());
    if (field == "script")
        QCOMPARE(p.Script(), "/join #a");
}

void TestPreferences::scriptRunSendsEachPiece_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("three lines") << QByteArray("/join #a\n/join #b\n/me waves\n")
                                 << QByteArray("/join #a\n\r/join #b\n\r/me waves\n\r");
    QTest::newRow("carriage return and line feed")
        << QByteArray("/join #a\r\n") << QByteArray("/join #a\n\r");
    QTest::newRow("line longer than one read") << QByteArray(100, 'a') + "\n"
                                               << QByteArray(79, 'a') + "\r" + QByteArray(21, 'a') + "\n\r";
    QTest::newRow("no final line break") << QByteArray("/join #a") << QByteArray("/join #a\r");
    QTest::newRow("missing file") << QByteArray() << QByteArray();
}

void TestPreferences::scriptRunSendsEachPiece() {
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, sent);
    PrefsFixture p;
    if (!script.isEmpty())
        p.WriteScript(script);
    QVERIFY(p.f.Connect());
    RunAutoexec(p.f.profile, p.f.link);
    QCOMPARE(p.f.server.Exchange(""), sent);
}

void TestPreferences::accountCommandsOnOk_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shard");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("unchanged") << "Bob"
                               << "bob@x"
                               << "Bob B"
                               << "Chesapeake" << QByteArray();
    QTest::newRow("only the e-mail") << "Bob"
                                     << "new@x"
                                     << "Bob B"
                                     << "Chesapeake" << QByteArray("/setemail new@x\r");
    QTest::newRow("one-character nick") << "B"
                                        << "new@x"
                                        << "Bob B"
                                        << "Baja" << QByteArray();
    QTest::newRow("current shard chosen again") << "Bob"
                                                << "bob@x"
                                                << "Rob"
                                                << "Chesapeake" << QByteArray("/setdescription Rob\r");
    QTest::newRow("nick differs in case") << "bob"
                                          << "bob@x"
                                          << "Bob B"
                                          << "Chesapeake" << QByteArray("/nick bob\r");
    QTest::newRow("everything, in order") << "Robert"
                                          << "r@x"
                                          << "Rob"
                                          << "Great Lakes"
                                          << QByteArray("/nick Robert\r/setemail r@x\r/setdescription Rob\r"
                                                        "/setserver 5\r");
}

void TestPreferences::accountCommandsOnOk() {
    QFETCH(QString, nick);
    QFETCH(QString, email);
    QFETCH(QString, description);
    QFETCH(QString, shard);
    QFETCH(QByteArray, sent);
    PrefsFixture p;
    QVERIFY(p.LogIn());
    PreferencesDialog sheet(p.Services());
    sheet.Pages()->setCurrentIndex(PreferencesDialog::Account);
    QCOMPARE(FieldOf<QLineEdit>(&sheet, "&Nickname:")->text(), "Bob");
    QCOMPARE(FieldOf<QLineEdit>(&sheet, "Real/Name &Description:")->text(), "Bob B");
    QCOMPARE(FieldOf<QLineEdit>(&sheet, "&E-mail:")->text(), "bob@x");
    auto* shards = FieldOf<QComboBox>(&sheet, "UO &Server:");
    QCOMPARE(shards->currentText(), "Chesapeake");
    QCOMPARE(shards->itemText(0), "None");
    QCOMPARE(shards->count(), 17);
    FieldOf<QLineEdit>(&sheet, "&Nickname:")->setText(nick);
    FieldOf<QLineEdit>(&sheet, "&E-mail:")->setText(email);
    FieldOf<QLineEdit>(&sheet, "Real/Name &Description:")->setText(description);
    shards->setCurrentText(shard);
    ClickOk(sheet);
    QCOMPARE(p.f.server.Exchange(""), sent);
    // The current values wait for the server's answer.
    QCOMPARE(p.f.link.CurrentNick(), "Bob");
}

// Before the login is accepted the account fields cannot be edited and OK sends nothing.
void TestPreferences::accountPageDisabledUntilLoggedIn() {
    PrefsFixture p;
    QVERIFY(p.f.Connect());
    PreferencesDialog sheet(p.Services());
    sheet.Pages()->setCurrentIndex(PreferencesDialog::Account);
    for (const char* label : {"&Nickname:", "Real/Name &Description:", "&E-mail:", "UO &Server:"})
        QVERIFY(!FieldOf<QWidget>(&sheet, label)->isEnabled());
    QVERIFY(!sheet.ChangePasswordButton()->isEnabled());
    ClickOk(sheet);
    QCOMPARE(p.f.server.Exchange(""), "");
}

// The script cannot be written (its folder is missing): the message, and the account change still
// goes out.
void TestPreferences::unwritableScriptWarnsAndStillSends() {
    PrefsFixture p;
    p.f.profile.WriteString("Misc", "AutoExecFile", p.f.dir.filePath("no such folder/autoexec.vtr"));
    QVERIFY(p.LogIn());
    PreferencesDialog sheet(p.Services());
    sheet.Pages()->setCurrentIndex(PreferencesDialog::Autoexec);
    sheet.ScriptEdit()->setPlainText("/join #a\n");
    sheet.Pages()->setCurrentIndex(PreferencesDialog::Account);
    FieldOf<QLineEdit>(&sheet, "&E-mail:")->setText("new@x");
    ClickOk(sheet);
    QCOMPARE(p.f.prompts.boxes, QStringList{"Vantor|Error Saving Autoexec file!"});
    QCOMPARE(p.f.server.Exchange(""), "/setemail new@x\r");
}

// An empty field brings the dialog back without a word, a mismatch with a message; the
// complete answer sends the command. The fields never show what is typed.
void TestPreferences::changePasswordAsksUntilComplete() {
    PrefsFixture p;
    QVERIFY(p.LogIn());
    bool hidden = true;
    ModalAnswers answers{
        [&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), "Change Password");
            for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
                hidden = hidden && field->echoMode() == QLineEdit::Password;
            FillPasswords(dialog, "", "new", "new");
        },
        [&](QWidget* dialog) {
            QVERIFY(p.f.prompts.boxes.isEmpty());
            QCOMPARE(FieldOf<QLineEdit>(dialog, "Old Password:")->text(), "");
            FillPasswords(dialog, "old", "new", "neu");
        },
        [](QWidget* dialog) { FillPasswords(dialog, "old", "new", "new"); },
    };
    PreferencesDialog sheet(p.Services());
    sheet.Pages()->setCurrentIndex(PreferencesDialog::Account);
    sheet.ChangePasswordButton()->click();
    QCOMPARE(answers.Left(), size_t(0));
    QVERIFY(hidden);
    QCOMPARE(p.f.prompts.boxes, QStringList{"Change Password|New Password does not match!"});
    QCOMPARE(p.f.server.Exchange(""), "/setpassword old new\r");

    ModalAnswers cancel{[](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); }};
    ChangePasswordDialog::Run(nullptr, p.f.prompts, p.f.link);
    QCOMPARE(p.f.server.Exchange(""), "");
}

void TestPreferences::timeStampsFollowTheLocale_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("classic");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("stamp");
    QTest::newRow("24-hour locale") << QTime(15, 7) << false << "de_DE"
                                    << "15:07" << QByteArray("15:07 ");
    QTest::newRow("24-hour locale, morning") << QTime(9, 5) << false << "de_DE"
                                             << "09:05" << QByteArray("09:05 ");
    QTest::newRow("classic afternoon") << QTime(15, 7) << true << "de_DE"
                                       << "3:07" << QByteArray("3:07:");
    QTest::newRow("classic after midnight") << QTime(0, 5) << true << "en_US"
                                            << "12:05" << QByteArray("12:05:");
}

void TestPreferences::timeStampsFollowTheLocale() {
    QFETCH(QTime, time);
    QFETCH(bool, classic);
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    QFETCH(QByteArray, stamp);
    QCOMPARE(TimeOfDayText(time, classic, QLocale(locale)), shown);
    QCOMPARE(ChatTimeStamp(time, classic, QLocale(locale)), stamp);
    // A 12-hour locale keeps its own marker.
    QVERIFY(TimeOfDayText(QTime(15, 7), false, QLocale("en_US")).contains("PM"));
}

// The program's "&Preferences" command (menu and console button) runs the sheet.
void TestPreferences::preferencesCommandOpensTheSheet() {
    StartedProgram program;
    QVERIFY(program.Start());
    Application& app = *program.app;
    QVERIFY(app.Window()->preferencesAction->isEnabled());
    QString title;
    ModalAnswers answers{[&](QWidget* dialog) {
        title = dialog->windowTitle();
        qobject_cast<QDialog*>(dialog)->reject();
    }};
    app.Window()->preferencesAction->trigger();
    QCOMPARE(title, "Your Prefrences");
}

// The Comfort page shows the [Comfort] settings (all On at first) and stores what is changed,
// which the settings file then holds.
void TestPreferences::comfortPageWritesTheKeys() {
    const QList<std::pair<QString, QString>> boxes = {
        {"&Reconnect when the connection is lost", "Reconnect"},
        {"Keep a &log of every chat window", "Logging"},
        {"&Highlight lines that name me", "Mentions"},
        {"Desktop &notifications while Vantor is in the background", "Notifications"},
    };
    PrefsFixture p;
    PreferencesDialog sheet(p.Services());
    QCOMPARE(sheet.Pages()->tabText(PreferencesDialog::Comfort), "Comfort");
    for (const auto& [text, key] : boxes) {
        QCheckBox* box = CheckBoxOf(&sheet, text);
        QVERIFY2(box && box->isChecked(), qPrintable(text));
        box->setChecked(false);
    }
    QLineEdit* words = FieldOf<QLineEdit>(&sheet, "Also these &words (commas between):");
    QVERIFY(words);
    words->setText("healer, guild raid");
    ClickOk(sheet);
    QVERIFY(p.f.settings.SaveSettings(p.f.profile));
    for (const auto& [text, key] : boxes)
        QCOMPARE(p.f.profile.GetString("Comfort", key), "Off");
    QCOMPARE(p.f.profile.GetString("Comfort", "MentionWords"), "healer, guild raid");
    AppSettings reloaded;
    reloaded.LoadSettings(p.f.profile);
    QVERIFY(!reloaded.Reconnect && !reloaded.Logging && !reloaded.Mentions && !reloaded.Notifications);
    QCOMPARE(reloaded.MentionWords, "healer, guild raid");
}

// The channels open at exit: their names in the settings file, their keys only in the keyring;
// without a keyring a keyed channel comes back without its key.
void TestPreferences::openChannelsKeepTheirKeysInTheKeyring() {
    PrefsFixture p;
    const QString entry = ChannelKeysEntry(p.f.profile.Path());
    const ChannelList open{{"#keyed", "sesame"}, {"#open", ""}, {"#spaced name", "x"}};
    SaveOpenChannels(p.f.profile, p.f.keyring, entry, open);
    QCOMPARE(p.f.profile.GetString("Comfort", "OpenChannels"), QString("#keyed #open"));
    QFile ini(p.f.profile.Path());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().contains("sesame"));
    QCOMPARE(LoadOpenChannels(p.f.profile, p.f.keyring, entry),
             (ChannelList{{"#keyed", "sesame"}, {"#open", ""}}));

    p.f.keyring.available = false;
    QCOMPARE(LoadOpenChannels(p.f.profile, p.f.keyring, entry), (ChannelList{{"#keyed", ""}, {"#open", ""}}));
    p.f.keyring.available = true;
    SaveOpenChannels(p.f.profile, p.f.keyring, entry, {});
    QVERIFY(LoadOpenChannels(p.f.profile, p.f.keyring, entry).isEmpty());
    QVERIFY(!p.f.keyring.passwords.contains(entry));
}

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
