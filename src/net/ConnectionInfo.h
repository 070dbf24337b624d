#pragma once
#include <QByteArray>

// The connection state that windows show and that gated senders check.
class ConnectionInfo {
public:
    virtual ~ConnectionInfo() = default;
    virtual bool IsConnected() const = 0;
    virtual bool IsRegistered() const = 0;
    virtual QByteArray ServerText() const = 0; // the server as typed in the Connect dialog
    virtual QByteArray CurrentNick() const = 0;
};
