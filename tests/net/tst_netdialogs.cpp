#include "net/ConnectDialog.h"
#include "net/NewUserDialog.h"
#include "net/QtNetPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

QList<QLineEdit*> Edits(QDialog& dialog) {
    return dialog.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
}

// Closes the next modal message box and returns its text through the pointer.
void CloseNextMessageBox(QString* text) {
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        *text = box->text();
        QCOMPARE(box->textFormat(), Qt::PlainText);
        box->accept();
    });
}

} // namespace

class TestNetDialogs : public QObject {
    Q_OBJECT
private slots:
    void newUserPasswordsMustMatch();
    void connectDialogRoundTrip();
};

void TestNetDialogs::newUserPasswordsMustMatch() {
    NewUserDialog dialog("<b>acct</b>", {"Nick", "e@x", "Me", "", "", 99});
    QCOMPARE(dialog.windowTitle(), QString("New User Registration for <b>acct</b>"));
    QVERIFY(dialog.minimumWidth() > dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()));
    QCOMPARE(dialog.Fields().shard, 0); // an unknown shard selects the first entry
    const QList<QLineEdit*> edits = Edits(dialog);
    QCOMPARE(edits.size(), 5);
    edits[3]->setText("one");
    edits[4]->setText("two");
    QString shown;
    CloseNextMessageBox(&shown);
    dialog.accept();
    QCOMPARE(shown, QString("The two passwords do not match.\n\nPlease Reenter"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(edits[3]->text().isEmpty() && edits[4]->text().isEmpty());

    edits[3]->setText("same");
    edits[4]->setText("same");
    dialog.findChild<QComboBox*>()->setCurrentIndex(3);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const NewUserFields fields = dialog.Fields();
    QCOMPARE(fields.nick, QString("Nick"));
    QCOMPARE(fields.password, QString("same"));
    QCOMPARE(fields.confirmPassword, QString("same"));
    // The dialog's own spelling and order; the shard table's number for it.
    QCOMPARE(dialog.findChild<QComboBox*>()->currentText(), QString("Chesepeak"));
    QCOMPARE(fields.shard, 2);
    // Shown again (after a refused nick), the shard chosen is selected again.
    NewUserDialog again("acct", fields);
    QCOMPARE(again.findChild<QComboBox*>()->currentText(), QString("Chesepeak"));
    NewUserDialog baja("acct", {"Nick", "", "", "", "", 3});
    QCOMPARE(baja.findChild<QComboBox*>()->currentText(), QString("Baja"));
}

void TestNetDialogs::connectDialogRoundTrip() {
    ConnectDialogFields fields;
    fields.servers = {"", "a.example", "b.example"};
    fields.account = "acct";
    fields.password = "pw";
    fields.server = "b.example:7000";
    fields.autoAttach = true;
    fields.serverEditable = false;
    fields.confirmAtOnce = true; // the start-up auto-connect confirms without showing the dialog
    QtNetPrompts prompts;
    ConnectDialogFields result = fields;
    QVERIFY(prompts.RunConnectDialog(result));
    QCOMPARE(result.account, fields.account);
    QCOMPARE(result.password, fields.password);
    QCOMPARE(result.server, fields.server);
    QVERIFY(result.autoAttach && !result.rememberPassword && !result.connectOnStartup);

    ConnectDialog dialog(fields);
    QVERIFY(!dialog.findChild<QComboBox*>()->isEnabled());
    QCOMPARE(Edits(dialog)[1]->echoMode(), QLineEdit::Password);
    dialog.findChildren<QCheckBox*>()[2]->click(); // "Auto-Connect on Startup" counts even on Cancel
    dialog.reject();
    dialog.ReadFields(result);
    QVERIFY(result.connectOnStartup);

    // Shown again after a wrong password, the dialog says why.
    fields.notice = "The server did not accept the password for account <b>acct</b>.";
    ConnectDialog again(fields);
    auto* notice = again.findChild<QLabel*>("notice");
    QVERIFY(notice);
    QCOMPARE(notice->text(), fields.notice);
    QCOMPARE(notice->textFormat(), Qt::PlainText);
}

QTEST_MAIN(TestNetDialogs)
#include "tst_netdialogs.moc"
