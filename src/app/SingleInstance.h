#pragma once
#include <QLocalServer>
#include <QLockFile>
#include <QObject>

// One Vantor per profile: the first one locks the profile folder and listens on a local socket
// named for it; a second one asks the first to come to the front instead of starting a second
// writer of the same settings file. A lock left by a process that died is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome { First, HandedOver, InUse };

    explicit SingleInstance(const QString& profileFolder, QObject* parent = nullptr);

    // Takes the profile, or hands over to the Vantor that holds it. InUse: the profile is
    // locked by a live process that did not answer.
    Outcome Claim();

signals:
    // Another start asked for this one's main window.
    void RaiseRequested();

private:
    void AcceptRequests();

    QLockFile lock;
    QLocalServer server;
    QString socketName;
};
