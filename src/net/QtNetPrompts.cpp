/*
 * Shows the connect and new-user dialogs modally over the stored parent window and hands their
 * fields back to the caller.
 */
#include "net/QtNetPrompts.h"

#include "net/ConnectDialog.h"
#include "net/NewUserDialog.h"

bool QtNetPrompts::RunConnectDialog(ConnectDialogFields& fields) {
    ConnectDialog dialog(fields, parent);
    // With confirmAtOnce the dialog never opens, yet its fields are still read back.
    const bool confirmed = fields.confirmAtOnce || dialog.exec() == QDialog::Accepted;
    dialog.ReadFields(fields);
    return confirmed;
}

bool QtNetPrompts::RunNewUserDialog(const QString& accountName, NewUserFields& fields) {
    NewUserDialog dialog(accountName, fields, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fields = dialog.Fields();
    return true;
}
