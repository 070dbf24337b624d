#pragma once
#include "net/NetPrompts.h"

#include <QPointer>

class QWidget;

// The Connect and New User Information dialogs, modal over the given window.
class QtNetPrompts : public NetPrompts {
public:
    explicit QtNetPrompts(QWidget* parent = nullptr) : parent(parent) {}
    bool RunConnectDialog(ConnectDialogFields& fields) override;
    bool RunNewUserDialog(const QString& accountName, NewUserFields& fields) override;

private:
    QPointer<QWidget> parent;
};
