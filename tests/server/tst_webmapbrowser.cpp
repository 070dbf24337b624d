// The web map in a real browser: Debian's chromium, headless, driven over the DevTools
// protocol, logs in, follows a member's move, shows a nick with markup as plain text and
// draws the member's dot where the map puts it.
#include "CorvaneTestServer.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

namespace {

constexpr int kPageTimeoutMs = 30000;
const QByteArray kMarkupNick = "<b>Bob</b>";

// One DevTools connection to a page: commands and their answers by id.
class DevTools {
public:
    bool Open(const QUrl& url) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& message) {
            const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
            if (object.contains(QStringLiteral("id")))
                answers.insert(object.value(QStringLiteral("id")).toInt(), object);
        });
        socket.open(url);
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; },
                               kPageTimeoutMs);
    }

    QJsonObject Call(const QString& method, const QJsonObject& params = {}) {
        const int id = ++lastId;
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}}).toJson()));
        if (!QTest::qWaitFor([&] { return answers.contains(id); }, kPageTimeoutMs))
            return {};
        return answers.take(id).value(QStringLiteral("result")).toObject();
    }

    // The value of a JavaScript expression in the page (promises are awaited).
    QJsonValue Evaluate(const QString& expression) {
        return Call(QStringLiteral("Runtime.evaluate"),
                    {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}})
            .value(QStringLiteral("result"))
            .toObject()
            .value(QStringLiteral("value"));
    }

    // Waits until the expression is true in the page.
    bool WaitFor(const QString& expression) {
        return QTest::qWaitFor([&] { return Evaluate(expression).toBool(); }, kPageTimeoutMs);
    }

private:
    QWebSocket socket;
    QHash<int, QJsonObject> answers;
    int lastId = 0;
};

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class WebMapBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void browserFollowsMembersAndShowsNicksAsText();

private:
    // Starts chromium on a blank page; returns the page's DevTools address.
    QUrl StartBrowser();

    CorvaneTestServer server;
    quint16 webPort = 0;
    QTemporaryDir profile;
    QProcess browser;
};

void WebMapBrowserTest::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QSKIP("chromium is not installed (scripts/packages.txt lists it)");
    webPort = FreePort();
    QVERIFY(server.Start({"--web-port", QString::number(webPort)}));
}

void WebMapBrowserTest::cleanupTestCase() {
    if (browser.state() != QProcess::NotRunning) {
        browser.terminate();
        if (!browser.waitForFinished(10000))
            browser.kill();
        browser.waitForFinished(5000);
    }
}

QUrl WebMapBrowserTest::StartBrowser() {
    browser.setProcessChannelMode(QProcess::SeparateChannels);
    browser.start(QStringLiteral("chromium"),
                  {"--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                   "--disable-extensions", "--disable-background-networking", "--remote-debugging-port=0",
                   "--window-size=900,700", "--force-device-scale-factor=1",
                   "--user-data-dir=" + profile.path(), "about:blank"});
    // Chromium names its DevTools port on standard error.
    const QRegularExpression listening(QStringLiteral("DevTools listening on ws://[^:]+:(\\d+)/"));
    QByteArray log;
    quint16 port = 0;
    QDeadlineTimer deadline(60000);
    while (!port && !deadline.hasExpired() && browser.state() != QProcess::NotRunning) {
        browser.waitForReadyRead(500);
        log += browser.readAllStandardError();
        if (const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log)); match.hasMatch())
            port = quint16(match.captured(1).toUInt());
    }
    if (!port) {
        qWarning("chromium did not start: %s", log.constData());
        return {};
    }
    QNetworkAccessManager network;
    QUrl page;
    (void)QTest::qWaitFor(
        [&] {
            QNetworkReply* reply =
                network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(10000);
            for (const QJsonValue& target : QJsonDocument::fromJson(reply->readAll()).array()) {
                if (target[QStringLiteral("type")].toString() == QLatin1String("page"))
                    page = QUrl(target[QStringLiteral("webSocketDebuggerUrl")].toString());
            }
            reply->deleteLater();
            return page.isValid();
        },
        kPageTimeoutMs);
    return page;
}

void WebMapBrowserTest::browserFollowsMembersAndShowsNicksAsText() {
    RawCorvaneClient alice;
    RawCorvaneClient bob;
    QVERIFY(alice.Connect(server.Port()) && alice.CreateAccount("alice", "Alice", "secret-alice"));
    QVERIFY(bob.Connect(server.Port()) && bob.CreateAccount("bob", kMarkupNick, "secret-bob"));
    for (RawCorvaneClient* member : {&alice, &bob}) {
        member->Send("/join #ours");
        QVERIFY(member->WaitFor("$join"));
    }
    bob.Send("/pos 1400 1700 0");
    bob.Sync();

    const QUrl devtoolsUrl = StartBrowser();
    QVERIFY(devtoolsUrl.isValid());
    DevTools page;
    QVERIFY(page.Open(devtoolsUrl));
    page.Call(QStringLiteral("Page.enable"));
    page.Call(QStringLiteral("Page.navigate"),
              {{"url", QStringLiteral("http://127.0.0.1:%1/").arg(webPort)}});

    // Logs in through the page's own form.
    QVERIFY(page.WaitFor(QStringLiteral("!document.getElementById('login').hidden")));
    page.Evaluate(QStringLiteral("const form = document.getElementById('login');"
                                 "form.elements.account.value = 'alice';"
                                 "form.elements.password.value = 'secret-alice';"
                                 "form.querySelector('button').click(); true"));
    const QString bobEntry = QStringLiteral("state.members.get('%1')").arg(QString::fromUtf8(kMarkupNick));
    QVERIFY(page.WaitFor(bobEntry + QStringLiteral("?.pos?.[0] === 1400")));
    QVERIFY(page.Evaluate(QStringLiteral("document.getElementById('status').textContent"))
                .toString()
                .contains("#ours"));

    // A move reaches the page, and following the member centres the map on it.
    bob.Send("/pos 1500 1650 0");
    QVERIFY(page.WaitFor(bobEntry + QStringLiteral("?.pos?.[0] === 1500")));
    page.Evaluate(QStringLiteral("const follow = document.getElementById('follow');"
                                 "follow.value = '%1'; follow.dispatchEvent(new Event('change')); true")
                      .arg(QString::fromUtf8(kMarkupNick)));
    QVERIFY(page.WaitFor(QStringLiteral("state.view.x === 1500 && state.view.y === 1650")));

    // The nick with markup is text: an option reads it literally and no element was made of it.
    QVERIFY(page.Evaluate(QStringLiteral("[...document.querySelectorAll('#follow option')]"
                                         ".some((option) => option.textContent === '%1')")
                              .arg(QString::fromUtf8(kMarkupNick)))
                .toBool());
    QVERIFY(page.Evaluate(QStringLiteral("document.querySelectorAll('b').length === 0")).toBool());

    // The screenshot shows the followed member's dot at the centre of the map.
    const QJsonArray centre =
        page.Evaluate(QStringLiteral(
                          "new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {"
                          "  const box = canvas.getBoundingClientRect();"
                          "  const [x, y] = toScreen(1500, 1650);"
                          "  done([box.left + x, box.top + y]);"
                          "})))"))
            .toArray();
    QCOMPARE(centre.size(), 2);
    const QJsonObject shot = page.Call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}});
    const QImage image =
        QImage::fromData(QByteArray::fromBase64(shot.value("data").toString().toLatin1()), "PNG");
    QVERIFY(!image.isNull());
    const QPoint dot(qRound(centre[0].toDouble()), qRound(centre[1].toDouble()));
    int dotPixels = 0;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor colour = image.pixelColor(dot + QPoint(dx, dy));
            // The followed member's dot is cyan; the parchment around it is a light brown.
            if (colour.blue() > 180 && colour.green() > 160 && colour.red() < 80)
                ++dotPixels;
        }
    }
    QVERIFY2(dotPixels >= 10,
             qPrintable(QStringLiteral("%1 dot pixels at %2,%3").arg(dotPixels).arg(dot.x()).arg(dot.y())));
}

QTEST_GUILESS_MAIN(WebMapBrowserTest)
#include "tst_webmapbrowser.moc"
