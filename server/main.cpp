#include "Database.h"
#include "Server.h"
#include "ServerConfig.h"
#include "WebMapServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QtMsgType minimumLevel = QtInfoMsg;
int signalPipe[2] = {-1, -1};

int Rank(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    default:
        return 3;
    }
}

void LogToStandardError(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (Rank(type) < Rank(minimumLevel))
        return;
    static const char* const names[] = {"debug", "info", "warning", "error"};
    std::fprintf(stderr, "%s corvaned %s: %s\n",
                 qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)), names[Rank(type)],
                 qPrintable(message));
}

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ServerConfig config;
    switch (LoadServerConfig(app.arguments(), &config)) {
    case ConfigResult::Exit:
        return 0;
    case ConfigResult::Error:
        return 2;
    case ConfigResult::Run:
        break;
    }
    minimumLevel = config.logLevel;
    qInstallMessageHandler(LogToStandardError);
    if (sodium_init() < 0) {
        qCritical("libsodium could not be initialised");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Every client holds a descriptor: take all that the hard limit allows.
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < descriptors.rlim_max) {
        descriptors.rlim_cur = descriptors.rlim_max;
        setrlimit(RLIMIT_NOFILE, &descriptors);
    }

    Database database;
    QString error;
    if (!database.Open(config.database, &error)) {
        qCritical("cannot open %s: %s", qPrintable(config.database), qPrintable(error));
        return 1;
    }
    Server server(config, database);
    if (!server.Listen(&error)) {
        qCritical("cannot listen: %s", qPrintable(error));
        return 1;
    }
    std::unique_ptr<WebMapServer> web;
    if (config.web.port) {
        web = std::make_unique<WebMapServer>(config.web, config.listen, server);
        if (!web->Listen(&error)) {
            qCritical("cannot start the web map: %s", qPrintable(error));
            return 1;
        }
    }

    // SIGINT and SIGTERM reach the event loop through a socket pair, so that shutting down
    // runs as ordinary code rather than inside the signal handler.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        qCritical("cannot create the signal socket pair");
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte;
        [[maybe_unused]] const auto got = read(signalPipe[0], &byte, 1);
        notifier.setEnabled(false);
        qInfo("shutting down");
        server.Shutdown();
        // Gives the goodbye lines a moment to leave.
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    const int result = app.exec();
    qInfo("stopped");
    return result;
}
