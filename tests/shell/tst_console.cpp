#include "app/AppSettings.h"
#include "app/CMainFrame.h"
#include "app/Clock.h"
#include "app/QuickSwitch.h"
#include "net/CServerChild.h"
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

class ConsoleTest : public QObject {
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
    CMainFrame* frame = nullptr;
    CServerChild* console = nullptr;
};

void ConsoleTest::init() {
    link = FakeLink();
    frame = new CMainFrame;
    frame->show();
    console = new CServerChild(*frame, settings, clock);
    console->SetServerLink(&link, &link);
    frame->AddChildWindow(console, "Server", ChildKind::Console);
}

void ConsoleTest::cleanup() {
    console->AllowClose();
    delete frame;
}

void ConsoleTest::Type(const QString& text) {
    console->InputView()->setText(text);
    QTest::keyClick(console->InputView(), Qt::Key_Return);
}

// The view inserts appended lines in one batch on the next pass of the event loop.
QString ConsoleTest::Text() const {
    QCoreApplication::processEvents();
    return console->TextView()->toPlainText();
}

QString ConsoleTest::LastLine() const {
    const QStringList lines = Text().split('\n');
    return lines.size() >= 2 ? lines.at(lines.size() - 2) : QString();
}

void ConsoleTest::bannerAndTitle() {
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

void ConsoleTest::typedLineWhileNotRegistered() {
    link.connected = true;
    Type("/join #a");
    QVERIFY(link.sent.isEmpty());
    QCOMPARE(LastLine(), QString("You Are not Connected and registered yet!"));
    QCOMPARE(console->InputView()->text(), QString());
}

void ConsoleTest::typedLinesWhileRegistered() {
    link.connected = link.registered = true;
    Type("/msg bob hi there");
    QCOMPARE(LastLine(), QString(" *msg* /msg bob hi there"));
    Type("/MSG bob hi"); // the echo compares case-sensitively
    Type("plain words");
    QCOMPARE(link.sent, (QList<QByteArray>{"/msg bob hi there", "/MSG bob hi", "plain words"}));
    QCOMPARE(LastLine(), QString(" *msg* /msg bob hi there"));
}

void ConsoleTest::historyRules() {
    link.connected = link.registered = true;
    CServerInputView* input = console->InputView();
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

void ConsoleTest::closingEmptiesThePane() {
    QPointer<CServerChild> guard = console;
    console->close();
    QVERIFY(guard);
    QVERIFY(console->isVisible());
    QCOMPARE(Text(), QString());
}

void ConsoleTest::alertLevelsMarkTheTab() {
    console->ConsoleMessage("quiet", 0);
    QCOMPARE(frame->Tabs()->Mark(console), -1); // the active window's own output
    console->ConsoleMessage("notice", 1);
    QCOMPARE(frame->Tabs()->Mark(console), 1);
    console->ConsoleMessage("alert", 2);
    QCOMPARE(frame->Tabs()->Mark(console), 2);
}

QTEST_MAIN(ConsoleTest)
#include "tst_console.moc"
