// Web map benchmark: M chat members in one channel report positions every 4 s (spread evenly),
// first alone and then with V web viewers of the channel (V / M browsers logged in per member
// account). Prints corvaned's CPU share of one core and its memory per client, for the chat
// members and for the web viewers, and how many updates reached the viewers.
//
//   bench_webmap [--members M] [--viewers V] [--seconds S]
//
// Defaults: 200 members, 1,000 viewers, 12 s measured per phase.
#include "CorvaneTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kReportMs = 4000;
constexpr double kWarmupSeconds = 4;

long RssKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

double CpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

void Run(double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The server's share of one core over the given time.
double CpuShare(qint64 pid, double seconds) {
    Run(kWarmupSeconds);
    const double before = CpuSeconds(pid);
    Run(seconds);
    return (CpuSeconds(pid) - before) / seconds;
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int memberCount = 200;
    int viewerCount = 1000;
    double seconds = 12;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--members"))
            memberCount = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--viewers"))
            viewerCount = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toDouble();
    }
    rlimit descriptors{};
    getrlimit(RLIMIT_NOFILE, &descriptors);
    descriptors.rlim_cur = descriptors.rlim_max;
    setrlimit(RLIMIT_NOFILE, &descriptors);

    CorvaneTestServer server;
    const quint16 webPort = FreePort();
    if (!server.Start({"--web-port", QString::number(webPort), "--rate", "0", "--max-logins", "100000"}))
        return 1;
    const qint64 pid = server.ProcessId();
    Run(0.5);
    const long rssStart = RssKiB(pid);

    // The chat members, each draining what the channel sends it.
    std::vector<std::unique_ptr<RawCorvaneClient>> members;
    for (int i = 0; i < memberCount; ++i) {
        auto member = std::make_unique<RawCorvaneClient>();
        const QByteArray name = "m" + QByteArray::number(i);
        if (!member->Connect(server.Port()) || !member->CreateAccount(name, name, "pw" + name)) {
            std::fprintf(stderr, "member %d could not log in\n", i);
            return 1;
        }
        member->Send("/join #big");
        member->WaitFor("$join");
        QTcpSocket* socket = &member->socket;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        members.push_back(std::move(member));
    }
    int next = 0;
    QTimer reporter;
    reporter.setInterval(kReportMs / memberCount);
    QObject::connect(&reporter, &QTimer::timeout, [&] {
        RawCorvaneClient& member = *members[size_t(next++ % memberCount)];
        auto* random = QRandomGenerator::global();
        member.Send("/pos " + QByteArray::number(1000 + random->bounded(3000)) + ' ' +
                    QByteArray::number(1000 + random->bounded(2000)) + " 0");
    });
    reporter.start();
    Run(1);
    // Measured once the members' traffic has run for a while, so that its buffers count here.
    const double chatShare = CpuShare(pid, seconds);
    const long rssMembers = RssKiB(pid);

    // The web viewers: each member account logs in once and opens its share of viewers.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(webPort);
    QNetworkAccessManager network;
    std::vector<std::unique_ptr<QWebSocket>> viewers;
    int watching = 0;
    long updates = 0;
    for (int i = 0; i < viewerCount; ++i) {
        const int account = i % memberCount;
        static QHash<int, QByteArray> cookies;
        if (!cookies.contains(account)) {
            QNetworkRequest login(QUrl(base + QStringLiteral("/login")));
            login.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            QNetworkReply* reply = network.post(login, "account=m" + QByteArray::number(account) +
                                                           "&password=pwm" + QByteArray::number(account));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(30000);
            cookies.insert(account, reply->rawHeader("Set-Cookie").split(';').first());
            reply->deleteLater();
        }
        auto viewer = std::make_unique<QWebSocket>(base);
        QWebSocket* socket = viewer.get();
        QObject::connect(socket, &QWebSocket::connected, socket,
                         [socket] { socket->sendTextMessage(QStringLiteral(R"({"watch":"#big"})")); });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [&](const QByteArray& message) {
            if (message.contains(R"("first":true)"))
                ++watching;
            if (message.contains(R"("type":"update")"))
                ++updates;
        });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(webPort)));
        request.setRawHeader("Cookie", cookies.value(account));
        socket->open(request);
        viewers.push_back(std::move(viewer));
        if (i % 50 == 49)
            Run(0.1);
    }
    QElapsedTimer waiting;
    waiting.start();
    while (watching < viewerCount && waiting.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Run(1);
    const long rssViewers = RssKiB(pid);
    updates = 0;
    const double totalShare = CpuShare(pid, seconds);
    const double updatesPerViewerSecond = double(updates) / double(viewerCount) / (seconds + kWarmupSeconds);

    std::printf(
        "corvaned, %d chat members in one channel with positions every %g s, then %d web viewers of it\n"
        "(memory per client = RSS growth / clients; CPU = share of one core, %g s measured)\n\n",
        memberCount, kReportMs / 1000.0, viewerCount, seconds);
    std::printf("%-14s %8s %10s %12s\n", "", "clients", "CPU %", "KiB/client");
    std::printf("%-14s %8d %10.1f %12.1f\n", "chat members", memberCount, chatShare * 100,
                double(rssMembers - rssStart) / memberCount);
    std::printf("%-14s %8d %10.1f %12.1f\n", "web viewers", watching, (totalShare - chatShare) * 100,
                double(rssViewers - rssMembers) / viewerCount);
    std::printf("\nviewers watching: %d of %d; updates per viewer per second: %.2f\n", watching, viewerCount,
                updatesPerViewerSecond);
    std::printf("targets for the web viewers: under 10 %% of a core and under 20 KB a viewer\n");
    return watching == viewerCount ? 0 : 1;
}
