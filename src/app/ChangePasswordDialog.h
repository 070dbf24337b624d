#pragma once
#include <QDialog>

class LineSender;
class Prompts;
class QLineEdit;

// "Change Password": the old password and the new one twice, all hidden as they are typed.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget* parent = nullptr);

    // Asks until the user cancels or gives all three fields with a matching confirmation, then
    // sends "/setpassword"; the server reports the result in the console.
    static void Run(QWidget* parent, Prompts& prompts, LineSender& sender);

private:
    QLineEdit* oldPassword;
    QLineEdit* newPassword;
    QLineEdit* confirmPassword;
};
