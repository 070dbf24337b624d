#include "macro/RemotePasswordDialog.h"

#include "common/DialogWidth.h"
#include "common/Prompts.h"
#include "macro/RemoteControl.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QLineEdit* PasswordField() {
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

RemotePasswordDialog::RemotePasswordDialog(Prompts& prompts, QWidget* parent)
    : QDialog(parent), prompts(prompts), password(PasswordField()), verify(PasswordField()) {
    setWindowTitle(tr("Password for Remote Control"));
    auto* form = new QFormLayout(this);
    auto* text =
        new QLabel(tr("Here you can change your remote password and allow others to control you by "
                      "giving this out to those you trust.\nSo It goes without saying... be VERY careful "
                      "who you give this to."));
    text->setWordWrap(true);
    form->addRow(text);
    form->addRow(tr("&Password:"), password);
    form->addRow(tr("&Verify"), verify);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    WidenForTitle(this);
}

QString RemotePasswordDialog::Password() const {
    return password->text();
}

void RemotePasswordDialog::accept() {
    if (password->text() != verify->text()) {
        prompts.MessageBox(tr("Passwords do NOT match... try again"), windowTitle());
        return;
    }
    const QString problem = RemoteControl::PasswordProblem(password->text());
    if (!problem.isEmpty()) {
        prompts.MessageBox(problem, windowTitle());
        return;
    }
    QDialog::accept();
}
