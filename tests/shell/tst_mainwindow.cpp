#include "app/MainWindow.h"
#include "app/QuickSwitch.h"
#include "common/WireText.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QWindow>

// Records the order in which child windows are closed.
class ClosingChild : public QWidget {
public:
    ClosingChild(QStringList& log, QString name) : log(log), name(std::move(name)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        log.append(name);
        QWidget::closeEvent(event);
    }

private:
    QStringList& log;
    QString name;
};

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void tabsFollowChildWindows();
    void activityMarks();
    void ampersandsInNamesAreNotMnemonics();
    void shutdownClosesMapsThenChannels();
    void titlesFromTheWireShowAsTheyAre();
};

void TestMainWindow::titlesFromTheWireShowAsTheyAre() {
    // Qt takes "[*]" in a title for its modified-marker and drops it.
    QWidget window;
    window.setWindowTitle(EscapeWindowTitle("#help [*] a [*][*] b"));
    window.show();
    QCOMPARE(window.windowHandle()->title(), QString("#help [*] a [*][*] b"));
}

void TestMainWindow::tabsFollowChildWindows() {
    MainWindow frame;
    frame.show();
    QPointer<QWidget> console = new QWidget;
    auto* channel = new QWidget;
    frame.AddChildWindow(console, "Server", ChildKind::Console);
    frame.AddChildWindow(channel, "#britain", ChildKind::Channel);
    QCOMPARE(frame.Tabs()->count(), 2);
    QCOMPARE(frame.Tabs()->tabText(1), QString("#britain"));
    QVERIFY(frame.IsActiveChild(channel));

    emit frame.Tabs()->tabBarClicked(0);
    QVERIFY(frame.IsActiveChild(console));
    QCOMPARE(frame.Tabs()->currentIndex(), 0);

    delete channel;
    QCOMPARE(frame.Tabs()->count(), 1);
    QCOMPARE(frame.Children(ChildKind::Channel).size(), 0);
}

void TestMainWindow::activityMarks() {
    MainWindow frame;
    frame.show();
    auto* console = new QWidget;
    auto* channel = new QWidget;
    frame.AddChildWindow(console, "Server", ChildKind::Console);
    frame.AddChildWindow(channel, "#a", ChildKind::Channel);
    QuickSwitch& tabs = *frame.Tabs();

    frame.MarkActivity(console, 0); // not active: marked
    QCOMPARE(tabs.Mark(console), 0);
    frame.MarkTab(console, 2);
    frame.MarkTab(console, 1); // a lower level never lowers the mark
    QCOMPARE(tabs.Mark(console), 2);
    QVERIFY(!tabs.tabIcon(0).isNull());

    frame.MarkActivity(channel, 0); // active: cleared
    QCOMPARE(tabs.Mark(channel), -1);

    frame.ActivateChild(console); // activation clears the window's own mark
    QCOMPARE(tabs.Mark(console), -1);
    QVERIFY(tabs.tabIcon(0).isNull());
}

void TestMainWindow::ampersandsInNamesAreNotMnemonics() {
    MainWindow frame;
    auto* child = new QWidget;
    frame.AddChildWindow(child, "#r&d", ChildKind::Channel);
    QCOMPARE(frame.Tabs()->tabText(0), QString("#r&&d"));
    frame.RenameChild(child, "a&b");
    QCOMPARE(frame.Tabs()->tabText(0), QString("a&&b"));
}

void TestMainWindow::shutdownClosesMapsThenChannels() {
    QStringList log;
    auto* frame = new MainWindow;
    frame->show();
    frame->AddChildWindow(new ClosingChild(log, "channel"), "#a", ChildKind::Channel);
    frame->AddChildWindow(new ClosingChild(log, "map"), "*a", ChildKind::Map);
    frame->AddChildWindow(new ClosingChild(log, "console"), "Server", ChildKind::Console);
    frame->close();
    QCOMPARE(log.mid(0, 2), (QStringList{"map", "channel"}));
    delete frame;
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
