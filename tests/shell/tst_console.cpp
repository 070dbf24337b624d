#include "app/MainWindow.h"
#include "app/QuickSwitch.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "console/ServerConsole.h"
#include "net/ConnectionInfo.h"
#include "net/LineSender.h"
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

namespace {
class FakeLink : public LineSender, public ConnectionInfo {
public:
    bool SendLine(const QByteArray& text) override {
        sent.append(text);
        return connected;
    }
    bool IsConnected() const override { return connected; }
    bool IsRegistered() const override { return registered; }
    QByteArray ServerText() const override { return "corvane.example.net:7000"; }
    QByteArray CurrentNick() const override { return nick; }

    QList<QByteArray> sent;
    bool connected = false;
    bool registered = false;
    QByteArray nick;
};

class FixedClock : public Clock {
public:
    QTime TimeOfDay() const override { return QTime(9, 30); }
    int64_t Milliseconds() const override { return 0; }
};
} // namespace

class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bannerAndTitle();
    void typedLineWhileNotRegistered();
    void typedLinesWhileRegistered();
    void historyRules();
    void closingEmptiesThePane();
    void alertLevelsMarkTheTab();

private:
    void Type(const QString& text);
    QString Text() const;
    QString LastLine() const;

    AppSettings settings;
    FixedClock clock;
    FakeLink link;
    MainWindow* frame = nullptr;
    ServerConsole* console = nullptr;
};

void TestConsole::init() {
    link = FakeLink();
    frame = new MainWindow;
    frame->show();
    console = new ServerConsole(*frame, frame->ConsoleCommands(), settings, clock);
    console->SetServerLink(&link, &link);
    frame->AddChildWindow(console, "Server", ChildKind::Console);
}

void TestConsole::cleanup() {
    console->AllowClose();
    delete frame;
}

void TestConsole::Type(const QString& text) {
    console->InputView()->setText(text);
    QTest::keyClick(console->InputView(), Qt::Key_Return);
}

// The view inserts appended lines in one batch on the next pass of the event loop.
QString TestConsole::Text() const {
    QCoreApplication::processEvents();
    return console->TextView()->toPlainText();
}

QString TestConsole::LastLine() const {
    const QStringList lines = Text().split('\n');
    return lines.size() >= 2 ? lines.at(lines.size() - 2) : QString();
}

void TestConsole::bannerAndTitle() {
    const QString text = Text();
    QVERIFY(text.startsWith("Vantor Version 2.22a"));
    QVERIFY(text.contains("Test release... Please do not distribute.\n"));
    QVERIFY(text.contains("Click Connect to get started.\n"));
    QCOMPARE(console->windowTitle(), QString("Server Control"));

    link.connected = true;
    console->ConsoleMessage("hello", 0);
    QCOMPARE(console->windowTitle(), QString("corvane.example.net:7000 "));
    link.nick = "Bob";
    console->ConsoleMessage("hello", 0);
    QCOMPARE(console->windowTitle(), QString("corvane.example.net:7000:Bob"));
    link.connected = false; // after a disconnect, at the next line
    console->ConsoleMessage("bye", 0);
    QCOMPARE(console->windowTitle(), QString("Server Control Panel: Not Connected"));
}

void TestConsole::typedLineWhileNotRegistered() {
    link.connected = true;
    Type("/join #a");
    QVERIFY(link.sent.isEmpty());
    QCOMPARE(LastLine(), QString("You Are not Connected and registered yet!"));
    QCOMPARE(console->InputView()->text(), QString());
}

void TestConsole::typedLinesWhileRegistered() {
    link.connected = link.registered = true;
    Type("/msg bob hi there");
    QCOMPARE(LastLine(), QString(" *msg* /msg bob hi there"));
    Type("/MSG bob hi"); // the echo compares case-sensitively
    Type("plain words");
    QCOMPARE(link.sent, (QList<QByteArray>{"/msg bob hi there", "/MSG bob hi", "plain words"}));
    QCOMPARE(LastLine(), QString(" *msg* /msg bob hi there"));
}

void TestConsole::historyRules() {
    link.connected = link.registered = true;
    ConsoleInput* input = console->InputView();
    Type("x"); // sent, but too short for the history
    QCOMPARE(link.sent.last(), QByteArray("x"));
    QVERIFY(input->History().Entries().isEmpty());

    Type("first");
    Type("second");
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(input, Qt::Key_Up);
        shown.append(input->text());
    }
    QCOMPARE(shown, (QStringList{"second", "first", "second"}));
    QTest::keyClick(input, Qt::Key_Down);
    QCOMPARE(input->text(), QString());

    for (int i = 1; i <= 21; ++i)
        Type(QString("line %1").arg(i));
    QCOMPARE(input->History().Entries().size(), 20);
    QCOMPARE(input->History().Entries().first(), QString("line 21"));
    QCOMPARE(input->History().Entries().last(), QString("line 2"));
}

void TestConsole::closingEmptiesThePane() {
    QPointer<ServerConsole> guard = console;
    console->close();
    QVERIFY(guard);
    QVERIFY(console->isVisible());
    QCOMPARE(Text(), QString());
}

void TestConsole::alertLevelsMarkTheTab() {
    console->ConsoleMessage("quiet", 0);
    QCOMPARE(frame->Tabs()->Mark(console), -1); // the active window's own output
    console->ConsoleMessage("notice", 1);
    QCOMPARE(frame->Tabs()->Mark(console), 1);
    console->ConsoleMessage("alert", 2);
    QCOMPARE(frame->Tabs()->Mark(console), 2);
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
