#include "MacroFixture.h"
#include "app/Application.h"
#include "macro/MacroPanel.h"
#include "macro/MouseClickSetup.h"
#include "macro/RemoteControlDialog.h"
#include "macro/RemotePasswordDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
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
    MacroPanel panel{{table, engine, settings, gameLink, game, prompts}};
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
    // dialog wants the same text twice.
    void remotePassword() {
        Panel f;
        f.panel.show();
        const auto note = [&f] {
            for (QLabel* label : f.panel.findChildren<QLabel*>())
                if (label->text().contains("remote control is refused"))
                    return label->isVisible();
            return false;
        };
        QVERIFY(note());
        QTimer::singleShot(0, [&f] {
            auto* dialog = qobject_cast<RemotePasswordDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
            QCOMPARE(fields.size(), 2);
            QCOMPARE(fields[0]->echoMode(), QLineEdit::Password);
            fields[0]->setText("one");
            fields[1]->setText("two");
            dialog->accept();
            QVERIFY(dialog->isVisible());
            QCOMPARE(f.prompts.boxes.value(0),
                     "Password for Remote Control|Passwords do NOT match... try again");
            fields[1]->setText("one");
            dialog->accept();
        });
        Button(&f.panel, "Set Remote Control Pass&word")->click();
        QCOMPARE(f.settings.RemotePassword, "one");
        QVERIFY(!note());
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
