#pragma once
#include <QDialog>

class Prompts;
class QLineEdit;

// "Password for Remote Control": the password entered twice. OK with two different texts, or
// with a password that remote notes cannot carry, says so and stays open. The password is never shown: both
// fields start empty and echo no text.
class RemotePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit RemotePasswordDialog(Prompts& prompts, QWidget* parent = nullptr);

    QString Password() const;
    void accept() override;

private:
    Prompts& prompts;
    QLineEdit* password;
    QLineEdit* verify;
};
