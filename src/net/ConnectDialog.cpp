#include "net/ConnectDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ConnectDialog::ConnectDialog(const ConnectDialogFields& fields, QWidget* parent)
    : QDialog(parent), account(new QLineEdit(fields.account)), password(new QLineEdit(fields.password)),
      server(new QComboBox), rememberPassword(new QCheckBox(tr("&Remember Password"))),
      autoAttach(new QCheckBox(tr("Auto Attach to &UO on Connect"))),
      connectOnStartup(new QCheckBox(tr("Auto-Connect on Startup"))) {
    setWindowTitle(tr("Connect to a Corvane Server"));
    password->setEchoMode(QLineEdit::Password);
    server->setEditable(true);
    server->setInsertPolicy(QComboBox::InsertAlphabetically);
    server->addItems(fields.servers);
    server->setCurrentText(fields.server);
    server->setEnabled(fields.serverEditable);
    rememberPassword->setChecked(fields.rememberPassword);
    autoAttach->setChecked(fields.autoAttach);
    connectOnStartup->setChecked(fields.connectOnStartup);

    auto* form = new QFormLayout;
    form->addRow(tr("&Account:"), account);
    form->addRow(tr("&Password: *"), password);
    form->addRow(tr("&Server:"), server);
    auto* note =
        new QLabel(tr("* If you are a new user then no password is needed.\nKeep your account name a secret, "
                      "you will be able to choose a nickname if you are a new user that others can know you "
                      "by.  \nDo NOT put your UO account info here."));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    if (!fields.notice.isEmpty()) {
        auto* notice = new QLabel(fields.notice);
        notice->setObjectName(QStringLiteral("notice"));
        notice->setTextFormat(Qt::PlainText);
        notice->setWordWrap(true);
        QFont bold = notice->font();
        bold.setBold(true);
        notice->setFont(bold);
        layout->addWidget(notice);
    }
    layout->addLayout(form);
    layout->addWidget(rememberPassword);
    layout->addWidget(autoAttach);
    layout->addWidget(connectOnStartup);
    layout->addWidget(note);
    layout->addWidget(buttons);
    (fields.focusPassword ? password : account)->setFocus();
}

void ConnectDialog::ReadFields(ConnectDialogFields& fields) const {
    fields.account = account->text();
    fields.password = password->text();
    fields.server = server->currentText();
    fields.rememberPassword = rememberPassword->isChecked();
    fields.autoAttach = autoAttach->isChecked();
    fields.connectOnStartup = connectOnStartup->isChecked();
}
