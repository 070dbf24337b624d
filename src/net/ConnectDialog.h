#pragma once
#include "net/NetPrompts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Connect to a Corvane Server": account, password, server and the three choices.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectDialog(const ConnectDialogFields& fields, QWidget* parent = nullptr);
    // The fields as the user left them; "Auto-Connect on Startup" counts even when cancelled.
    void ReadFields(ConnectDialogFields& fields) const;

private:
    QLineEdit* account;
    QLineEdit* password;
    QComboBox* server;
    QCheckBox* rememberPassword;
    QCheckBox* autoAttach;
    QCheckBox* connectOnStartup;
};
