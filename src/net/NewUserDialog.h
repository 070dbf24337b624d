#pragma once
#include "net/NetPrompts.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// "New User Registration for <account>": closes with OK only when the two passwords match.
class NewUserDialog : public QDialog {
    Q_OBJECT
public:
    NewUserDialog(const QString& accountName, const NewUserFields& fields, QWidget* parent = nullptr);
    NewUserFields Fields() const;
    void accept() override;

private:
    QLineEdit* nick;
    QLineEdit* email;
    QLineEdit* description;
    QLineEdit* password;
    QLineEdit* confirmPassword;
    QComboBox* shard;
};
