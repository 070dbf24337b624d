#pragma once
#include <QByteArray>

// Receives remote-control notes ("$note <sender> *REMOTE* <password> <command>").
class RemoteReceiver {
public:
    virtual ~RemoteReceiver() = default;
    virtual void HandleRemoteNote(const QByteArray& sender, const QByteArray& password,
                                  const QByteArray& command) = 0;
};
