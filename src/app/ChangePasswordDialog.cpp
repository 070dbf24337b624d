#include "app/ChangePasswordDialog.h"

#include "common/Prompts.h"
#include "net/Commands.h"
#include "net/LineSender.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLineEdit* PasswordField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent)
    : QDialog(parent), oldPassword(PasswordField(this)), newPassword(PasswordField(this)),
      confirmPassword(PasswordField(this)) {
    setWindowTitle(tr("Change Password"));
    auto* text = new QLabel(tr("You must enter the old pasword and the new password twice for this to work.  "
                               "Check Server Windows to see if it was done successfully."),
                            this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* fields = new QFormLayout;
    fields->addRow(tr("Old Password:"), oldPassword);
    fields->addRow(tr("New Password:"), newPassword);
    fields->addRow(tr("Confirm Password:"), confirmPassword);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

void ChangePasswordDialog::Run(QWidget* parent, Prompts& prompts, LineSender& sender) {
    for (;;) {
        ChangePasswordDialog dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QString oldText = dialog.oldPassword->text();
        const QString newText = dialog.newPassword->text();
        if (oldText.isEmpty() || newText.isEmpty() || dialog.confirmPassword->text().isEmpty())
            continue;
        if (newText != dialog.confirmPassword->text()) {
            prompts.MessageBox(tr("New Password does not match!"), tr("Change Password"));
            continue;
        }
        sender.SendLine(Commands::SetPassword(oldText.toUtf8(), newText.toUtf8()));
        return;
    }
}
