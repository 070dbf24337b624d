#include "MacroFixture.h"
#include "app/Application.h"
#include "common/AppSettings.h"
#include "macro/MacroPanel.h"
#include "macro/MouseClickSetup.h"
#include "macro/RemoteControlDialog.h"
#include "macro/RemotePasswordDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {

QPushButton* Button(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

struct RecordingSender : LineSender {
    QByteArrayList lines;
    bool SendLine(const QByteArray& text) override {
        lines << text;
        return true;
    }
};

// A key pressed where the keyboard focus is.
void Press(QWidget* widget, Qt::Key key) {
    widget->setFocus();
    QTest::keyClick(widget, key);
}

struct Panel : MacroFixture {
    MacroPanel panel{{table, engine, settings, gameLink, game, prompts, keyring}};
};

} // namespace

class TestMacroPanel : public QObject {
    Q_OBJECT
private slots:
    void buttonsAndSwitches() {
        Panel f;
        QCOMPARE(f.panel.windowTitle(), "Vantor Macro Control");
        QVERIFY(!f.panel.isVisible());
        Button(&f.panel, "Add &Macro")->click();
        Button(&f.panel, "Add &Macro")->click();
        QCOMPARE(f.table.rowCount(), 2);
        f.panel.Table()->setCurrentIndex(f.table.index(0, 1));
        Button(&f.panel, "&Delete Macro")->click();
        QCOMPARE(f.table.rowCount(), 1);
        QCOMPARE(f.table.Cell(0, 0), "1");

        auto* useMacros = f.panel.findChild<QCheckBox*>();
        QCOMPARE(useMacros->text(), "&Use Macros (On/Off) (F7)");
        useMacros->click();
        QVERIFY(f.engine.UseMacros());
        f.engine.ToggleUseMacros(); // F7 or a remote toggle
        QVERIFY(!useMacros->isChecked());

        QSignalSpy visible(&f.panel, &MacroPanel::VisibleChanged);
        f.panel.show();
        Button(&f.panel, "&Hide Window")->click();
        QVERIFY(!f.panel.isVisible());
        QCOMPARE(visible.size(), 2);
        QCOMPARE(visible.last().value(0).toBool(), false);
    }

    // Without a remote password the panel says that remote control is refused; the password
    // dialog wants the same text twice, without blanks. The password goes to the keyring, and
    // where there is none the player is told once that it lasts until the program ends.
    void remotePassword() {
        Panel f;
        f.panel.show();
        const auto note = [&f](const QString& text) {
            for (QLabel* label : f.panel.findChildren<QLabel*>())
                if (label->text().contains(text))
                    return label->isVisible();
            return false;
        };
        QVERIFY(note("remote control is refused"));
        const auto answer = [&f](const QStringList& tries) {
            QTimer::singleShot(0, [&f, tries] {
                auto* dialog = qobject_cast<RemotePasswordDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
                QCOMPARE(fields.size(), 2);
                QCOMPARE(fields[0]->echoMode(), QLineEdit::Password);
                for (const QString& pair : tries) {
                    fields[0]->setText(pair.section('|', 0, 0));
                    fields[1]->setText(pair.section('|', 1, 1));
                    dialog->accept();
                }
                QVERIFY(!dialog->isVisible());
            });
            Button(&f.panel, "Set Remote Control Pass&word")->click();
        };
        answer({"one|two", "open sesame|open sesame", "one|one"});
        QCOMPARE(f.prompts.boxes,
                 (QStringList{"Password for Remote Control|Passwords do NOT match... try again",
                              "Password for Remote Control|" + RemoteControl::PasswordProblem(" ")}));
        QCOMPARE(f.settings.RemotePassword, "one");
        QCOMPARE(f.keyring.passwords.value(AppSettings::kRemotePasswordEntry), "one");
        QVERIFY(!note("remote control is refused"));

        f.prompts.boxes.clear();
        f.keyring.available = false;
        answer({"two|two"});
        answer({"three|three"});
        QCOMPARE(f.settings.RemotePassword, "three");
        QCOMPARE(f.prompts.boxes,
                 QStringList{"Password for Remote Control|No keyring is available on this "
                             "desktop, so the remote password is kept only until Vantor ends."});

        // One that an older version let through is named as the reason nothing matches.
        MacroFixture older;
        older.settings.RemotePassword = "open sesame";
        MacroPanel panel({older.table, older.engine, older.settings, older.gameLink, older.game,
                          older.prompts, older.keyring});
        panel.show();
        const QList<QLabel*> labels = panel.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
            return label->isVisible() && label->text() == RemoteControl::PasswordProblem(" ");
        }));
    }

    // A choice in the key cell's drop-down takes effect at once; "Mouse..." opens the setup.
    void keyChoiceTakesEffectWhenChosen() {
        Panel f;
        f.table.AddMacro();
        f.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTableView* view = f.panel.Table();
        const auto choose = [&](const QString& text) {
            view->setCurrentIndex(f.table.index(0, MacroTable::KeyColumn));
            view->edit(view->currentIndex());
            auto* list = view->findChild<QComboBox*>();
            QVERIFY(list);
            list->hidePopup();
            const int index = list->findText(text);
            list->setCurrentIndex(index);
            emit list->activated(index);
        };
        choose("F3");
        QCOMPARE(f.table.Cell(0, MacroTable::KeyColumn), "F3");
        QTRY_VERIFY(!view->findChild<QComboBox*>());

        // The setup opens once the editor has gone: answer it when it is there.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [] {
            if (auto* setup = qobject_cast<MouseClickSetup*>(QApplication::activeModalWidget())) {
                setup->SetMacro(*ParseMouseMacro("m:120 45"));
                setup->accept();
            }
        });
        answer.start(20);
        choose("Mouse...");
        QTRY_COMPARE(f.table.Cell(0, MacroTable::KeyColumn), "m:120 45");
    }

    // The panel is a window of its own: window managers minimise a dialog's main window with it.
    void panelIsNotADialogOfTheMainWindow() {
        MacroFixture f;
        QWidget mainWindow;
        mainWindow.show();
        auto* panel = new MacroPanel(
            {f.table, f.engine, f.settings, f.gameLink, f.game, f.prompts, f.keyring}, &mainWindow);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QCOMPARE(panel->windowType(), Qt::Window);
        QCOMPARE(panel->windowHandle()->transientParent(), nullptr);
    }

    // Dialog titles are not cut: each dialog is wider than its title beside the frame's icon and
    // three buttons, each about two text lines square.
    void dialogTitlesFit() {
        MacroFixture f;
        RecordingSender sender;
        MouseClickSetup setup(f.gameLink, f.game);
        RemotePasswordDialog password(f.prompts);
        RemoteControlDialog control("Sir_Reginald_of_the_Longest_Nickname", sender);
        for (QDialog* dialog : std::initializer_list<QDialog*>{&setup, &password, &control}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            const QFontMetrics metrics(dialog->font());
            QVERIFY2(dialog->width() >=
                         metrics.horizontalAdvance(dialog->windowTitle()) + 8 * metrics.height(),
                     qPrintable(dialog->windowTitle()));
        }
    }

    void mouseSetupFinder() {
        MacroFixture f;
        {
            MouseClickSetup detached(f.gameLink, f.game);
            QPushButton* find = Button(&detached, "UO Not Running");
            QVERIFY(find && !find->isEnabled());
        }
        f.Attach();
        f.game.clientOrigin = QPoint(40, 30);
        MouseClickSetup setup(f.gameLink, f.game);
        setup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&setup));
        Button(&setup, "&Find Mouse Position")->click();
        QVERIFY(setup.IsFinding());
        QVERIFY(Button(&setup, "Left Click once on pos."));
        QTest::mouseRelease(&setup, Qt::LeftButton, {}, QPoint(100, 90));
        QVERIFY(!setup.IsFinding());
        QVERIFY(Button(&setup, "Find Mouse Position"));
        const QPoint expected = setup.mapToGlobal(QPoint(100, 90)) - QPoint(40, 30);
        QCOMPARE(setup.KeyText(), QStringLiteral("m:%1 %2").arg(expected.x()).arg(expected.y()));

        setup.SetMacro(*ParseMouseMacro("d:120 45"));
        QCOMPARE(setup.KeyText(), "d:120 45");
    }

    void remoteControlDialog() {
        RecordingSender sender;
        RemoteControlDialog dialog("Bob", sender);
        QCOMPARE(dialog.windowTitle(), "Remotely Control Bob");
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
        QLineEdit* password = fields[0];
        QLineEdit* say = fields[1];
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        Button(&dialog, "NW")->click(); // with an empty password field
        password->setText("pw");
        Button(&dialog, "SE")->click();
        Button(&dialog, "&Combat Toggle")->click();
        Button(&dialog, "Toggle &Remote Macros On/Off")->click();
        say->setText("hi\r/quit there");
        Button(&dialog, "S&peak")->click();
        QCOMPARE(say->text(), "hi\r/quit there"); // the field is kept
        QCOMPARE(sender.lines,
                 (QByteArrayList{"/note Bob *REMOTE*  key38", "/note Bob *REMOTE* pw key40",
                                 "/note Bob *REMOTE* pw key9", "/note Bob *REMOTE* pw ToggleMacro",
                                 "/note Bob *REMOTE* pw strhi /quit there"}));

        // Armed, the next key goes out once; a key without a code goes out as its character.
        sender.lines.clear();
        Button(&dialog, "&Transmit Next Key Pressed")->click();
        QVERIFY(Button(&dialog, "Next Key Pressed Will be Sent"));
        Press(Button(&dialog, "Next Key Pressed Will be Sent"), Qt::Key_F5);
        QVERIFY(!dialog.IsArmed());
        QVERIFY(Button(&dialog, "Trasmit Next Key Pressed"));
        Press(Button(&dialog, "Trasmit Next Key Pressed"), Qt::Key_F5);
        Button(&dialog, "Trasmit Next Key Pressed")->click();
        Press(say, Qt::Key_Eacute);
        // Arrow keys move the member, but not while they move a text field's cursor.
        Press(Button(&dialog, "N"), Qt::Key_Left);
        Press(say, Qt::Key_Left);
        QCOMPARE(sender.lines,
                 (QByteArrayList{"/note Bob *REMOTE* pw key116", "/note Bob *REMOTE* pw str\xc3\x89",
                                 "/note Bob *REMOTE* pw key37"}));
    }

    // The program's own commands: F7 and F2 with their check marks, once the first tick has made
    // the panel; the version bar's "Macros" button is F2.
    void mainWindowCommands() {
        QTemporaryDir dir;
        MacroFixture desk;
        DesktopServices services{&desk.prompts, &desk.dialogs, &desk.keyring, &desk.game};
        Application app(dir.filePath("Vantor.ini"), services);
        app.Settings().VersionInUse = kProgramVersion;
        QVERIFY(app.Start());
        QTRY_VERIFY(app.MacroPanelExists());
        MainWindow& frame = *app.Window();
        QVERIFY(frame.useMacrosAction->isEnabled() && frame.macroPanelAction->isEnabled());
        frame.useMacrosAction->trigger();
        QVERIFY(app.MacroSwitch().UseMacros());
        QVERIFY(frame.useMacrosAction->isChecked());
        app.MacroSwitch().ToggleUseMacros();
        QVERIFY(!frame.useMacrosAction->isChecked());

        QVERIFY(!app.Macros()->isVisible());
        frame.macroPanelAction->trigger();
        QVERIFY(app.Macros()->isVisible());
        QVERIFY(frame.macroPanelAction->isChecked());
        Button(app.Macros(), "&Hide Window")->click();
        QVERIFY(!frame.macroPanelAction->isChecked());
        QToolButton* macros = nullptr;
        for (QToolButton* button : frame.findChildren<QToolButton*>())
            if (button->text() == "Macros")
                macros = button;
        QVERIFY(macros);
        macros->click();
        QVERIFY(app.Macros()->isVisible());
    }
};

QTEST_MAIN(TestMacroPanel)
#include "tst_macropanel.moc"
