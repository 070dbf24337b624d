#pragma once
#include "Connection.h"
#include "PasswordHasher.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QString>

// The web map: off while port is 0.
struct WebConfig {
    quint16 port = 0;
    QString certificate; // PEM files; both set means TLS
    QString privateKey;
    QHostAddress insecureListen; // plain HTTP beyond loopback; null: loopback only
    QString mapPack;             // folder of vellum*.bmp; empty: parchment
    bool Tls() const { return !certificate.isEmpty(); }
};

struct ServerConfig {
    QHostAddress listen = QHostAddress::Any;
    quint16 port = 700;
    QString database = QStringLiteral("corvaned.db");
    QByteArray name = "Corvane";
    qint32 whereOffset = 0;
    qint32 t2aOffset = 6983668;
    QByteArray minClientVersion; // empty: no version check
    QSet<QByteArray> admins;     // account names allowed to /kill
    QList<QByteArray> motd;      // lines of the message block after a login
    ConnectionLimits limits;
    PasswordHasher::Cost hashCost = PasswordHasher::Cost::Interactive;
    int loginTimeoutSeconds = 60; // to answer each login prompt; a whole login gets five times this
    int maxLoginsPerAddress = 10; // connections of one address that have not logged in yet
    QtMsgType logLevel = QtInfoMsg;
    WebConfig web;
};

enum class ConfigResult { Run, Exit, Error };

// Reads the command line and, when given, the configuration file it names; the command line
// wins. Help and errors are printed here.
ConfigResult LoadServerConfig(const QStringList& arguments, ServerConfig* config);
