// A restart brings every player back at once: N accounts (default 1,000), each with a password
// hashed at corvaned's default cost, log in together over N connections from as many loopback
// addresses. Prints how many are in every ten seconds, then how long until every login was
// accepted, and how many were refused instead.
//
//   bench_loginstorm [N]
#include "AccountStore.h"
#include "Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <sodium.h>
#include <sys/resource.h>
#include <vector>

namespace {

const QByteArray kPassword = "storm-password";

QByteArray AccountName(int i) {
    return "storm" + QByteArray::number(i);
}

// One hash for every account: the cost of checking it is what is measured.
bool CreateAccounts(const QString& path, int count) {
    char hash[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 ||
        crypto_pwhash_str(hash, kPassword.constData(), quint64(kPassword.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    Database database;
    QString error;
    if (!database.Open(path, &error))
        return false;
    AccountStore accounts(database);
    if (!accounts.CreateSchema() || !database.Exec("BEGIN"))
        return false;
    for (int i = 0; i < count; ++i)
        if (!accounts.Create({AccountName(i), "Storm" + QByteArray::number(i), {}, {}, 1, hash}))
            return false;
    return database.Exec("COMMIT");
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Answers the login prompts of one account and notes how its login ended.
struct Player {
    QTcpSocket socket;
    QByteArray account;
    QByteArray input;
    bool accepted = false;
    bool refused = false;

    void Read() {
        input += socket.readAll();
        qsizetype end;
        while ((end = input.indexOf('\n')) >= 0) {
            const QByteArray line = input.first(end).trimmed();
            input.remove(0, end + 1);
            if (line == "$login")
                socket.write(account + '\r');
            else if (line == "$enterpassword")
                socket.write(kPassword + '\r');
            else if (line == "$menuconsole")
                accepted = true;
            else if (line.startsWith("$serror") && !accepted)
                refused = true;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Room for every connection on both ends; corvaned inherits the limit.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    const QString database = dir.filePath("storm.db");
    if (!CreateAccounts(database, count)) {
        std::fprintf(stderr, "bench_loginstorm: cannot create the accounts\n");
        return 1;
    }
    const quint16 port = FreePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(CORVANED_PATH),
                 {"--listen", "127.0.0.1", "--port", QString::number(port), "--database", database,
                  "--max-logins", QString::number(count + 10), "--log-level", "warning"});
    QTcpSocket probe;
    QElapsedTimer wait;
    wait.start();
    do {
        probe.abort();
        probe.connectToHost(QHostAddress::LocalHost, port);
    } while (!probe.waitForConnected(200) && wait.elapsed() < 10000);
    probe.abort();

    std::vector<std::unique_ptr<Player>> players;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        auto player = std::make_unique<Player>();
        player->account = AccountName(i);
        Player* p = player.get();
        QObject::connect(&player->socket, &QIODevice::readyRead, [p] { p->Read(); });
        QObject::connect(&player->socket, &QAbstractSocket::disconnected, [p] { p->refused = !p->accepted; });
        player->socket.bind(QHostAddress(QStringLiteral("127.1.%1.%2").arg(i / 250).arg(i % 250 + 1)));
        player->socket.connectToHost(QHostAddress::LocalHost, port);
        players.push_back(std::move(player));
    }
    int accepted = 0, refused = 0;
    qint64 shown = 0;
    while (timer.elapsed() < 3600000) {
        if (timer.elapsed() - shown >= 10000) {
            shown = timer.elapsed();
            std::printf("loginstorm: %d accepted, %d refused after %lld s\n", accepted, refused,
                        shown / 1000);
            std::fflush(stdout);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        accepted = refused = 0;
        for (const auto& player : players) {
            accepted += player->accepted;
            refused += player->refused;
        }
        if (accepted + refused == count)
            break;
    }
    std::printf("loginstorm: %d logins at the default hash cost: %d accepted, %d refused, in %.1f s\n", count,
                accepted, refused, timer.nsecsElapsed() / 1e9);
    server.terminate();
    server.waitForFinished(5000);
    return accepted == count ? 0 : 1;
}
