#include "net/NewUserDialog.h"

#include "common/DialogWidth.h"
#include "common/QtPrompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

NewUserDialog::NewUserDialog(const QString& accountName, const NewUserFields& fields, QWidget* parent)
    : QDialog(parent), nick(new QLineEdit(fields.nick)), email(new QLineEdit(fields.email)),
      description(new QLineEdit(fields.description)), password(new QLineEdit), confirmPassword(new QLineEdit),
      shard(new QComboBox) {
    setWindowTitle(tr("New User Registration for %1").arg(accountName));
    WidenForTitle(this);
    password->setEchoMode(QLineEdit::Password);
    confirmPassword->setEchoMode(QLineEdit::Password);
    for (const NewUserShard& entry : kNewUserShards)
        shard->addItem(QString::fromLatin1(entry.text), entry.shard);
    shard->setCurrentIndex(std::max(0, shard->findData(fields.shard)));

    auto* heading = new QLabel(tr("You must enter the new user registration information:\n* = Required"));
    heading->setTextFormat(Qt::PlainText);
    auto* form = new QFormLayout;
    form->addRow(tr("&Nickname:*"), nick);
    form->addRow(tr("Your &Email Addy:"), email);
    form->addRow(tr("Co&mment/Real Name:"), description);
    form->addRow(tr("Choose a &Password:*"), password);
    form->addRow(tr("&Confirm Password:*"), confirmPassword);
    form->addRow(tr("What UO &Server are you using?"), shard);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->addButton(tr("Oops..."), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

NewUserFields NewUserDialog::Fields() const {
    return {nick->text(),     email->text(),           description->text(),
            password->text(), confirmPassword->text(), shard->currentData().toInt()};
}

void NewUserDialog::accept() {
    if (password->text() != confirmPassword->text()) {
        QtPrompts(this).MessageBox(tr("The two passwords do not match.\n\nPlease Reenter"), windowTitle());
        password->clear();
        confirmPassword->clear();
        password->setFocus();
        return;
    }
    QDialog::accept();
}
