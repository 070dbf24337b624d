#include "../common/NullWindowHost.h"
#include "app/QuickSwitch.h"
#include "bugs/BugLine.h"
#include "bugs/BugLists.h"
#include "common/ChildWindowHost.h"
#include "game/GameLink.h"
#include "net/LinkFixture.h"
#include "platform/FakeGameWindowSystem.h"
#include "prefs/ModalAnswers.h"
#include "prefs/StartedProgram.h"

#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest>

namespace {

struct RecordingHost : NullWindowHost {
    QString title;
    QList<int> marks;
    void SetChildTitle(QWidget*, const QString& text) override { title = text; }
    void MarkActivity(QWidget*, int level) override { marks.append(level); }
};

struct NoTitle : MainTitleSink {
    void SetMainWindowTitle(const QString&) override {}
};

// A bug list fed by a real server link, with the player in a scripted game at 100, 200.
struct BugFixture {
    LinkFixture f;
    FakeGameWindowSystem game;
    NoTitle mainTitle;
    GameLink gameLink{game, f.settings, f.link, f.console, f.link, mainTitle};
    RecordingHost host;
    QByteArrayList queries;
    // Reports leave through `link` below, which hands the lines it receives to these lists.
    BugLists lists{BugListServices{host, link, f.settings, f.clock, [this] { return gameLink.Position(); },
                                   [this](const QByteArray& text) { gameLink.TypeIntoGame(text); },
                                   [this](const QByteArray& nick) { queries.append(nick); }}};
    ServerLink link{{f.settings, f.profile, f.console, f.prompts, f.dialogs, f.keyring, f.channels, f.queries,
                     lists, f.remote, f.clock}};

    BugFixture() {
        f.settings.ClassicTimestamps = true; // the fixed clock says 12:00
        f.settings.UsingUOT2A = true;
        game.window = 0x2a00001;
        game.processId = 1234;
        game.memoryAddress = quint64(f.settings.GoldTrackerSet);
        game.SetPosition(100, 200, 0);
        gameLink.AttachToGame();
        gameLink.ReadGamePosition();
    }
    // The bug lines reach the list through this link, connected to the scripted server.
    bool Connect() {
        f.AnswerConnect("acct", QString(), f.server.Field());
        link.ToggleConnection();
        return link.IsConnected() && QTest::qWaitFor([&] { return f.server.client != nullptr; }, 5000);
    }
    QString Typed() const {
        QString text;
        for (const QString& call : game.calls)
            if (call.startsWith("Char "))
                text += QChar(call.split(' ')[1].toInt());
        return text;
    }
};

QStringList Cells(const QTreeWidget* list, int row) {
    QStringList cells;
    for (int column = 0; column < list->columnCount(); ++column)
        cells.append(list->topLevelItem(row)->text(column));
    return cells;
}

const QByteArray kBobLine = "$bugs Bob (1523 1670 door does not open)\r\n";

} // namespace

class TestBugList : public QObject {
    Q_OBJECT
private slots:
    void bugLineCutting_data();
    void bugLineCutting();
    void gotoTextNeedsTwoNumbers_data();
    void gotoTextNeedsTwoNumbers();
    void bugLineAddsARowAboveEnd();
    void bugLineWithoutWindowIsIgnored();
    void commandsActOnTheFocusedEntry();
    void addBugSendsTwoBlanks();
    void columnsFitTheirContent();
    void printsPagesWithTheHeader();
    void printedColumnsFitTheirContent();
    void defaultPrintFileIsInAFolderThatExists();
    void showBugListBringsTheListToTheFront();
};

void TestBugList::bugLineCutting_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("cells"); // nick, x, y, description; empty: ignored
    QTest::newRow("example") << QByteArray("Bob (1523 1670 door does not open)\r")
                             << QByteArrayList{"Bob", "1523", "1670", "door does not open"};
    QTest::newRow("any enclosing characters")
        << QByteArray("Al [-5 7 x]") << QByteArrayList{"Al", "-5", "7", "x"};
    QTest::newRow("no description") << QByteArray("Al (1 2 )\r") << QByteArrayList{"Al", "1", "2", ""};
    QTest::newRow("no blank after the nick") << QByteArray("Bob\r") << QByteArrayList();
    QTest::newRow("no blank after x") << QByteArray("Bob (1523)\r") << QByteArrayList();
    QTest::newRow("no blank after y") << QByteArray("Bob (1523 1670)\r") << QByteArrayList();
    QTest::newRow("empty") << QByteArray("\r") << QByteArrayList();
}

void TestBugList::bugLineCutting() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, cells);
    const auto entry = ParseBugLine(text);
    QCOMPARE(entry.has_value(), !cells.isEmpty());
    if (entry)
        QCOMPARE((QByteArrayList{entry->nick, entry->x, entry->y, entry->description}), cells);
}

void TestBugList::gotoTextNeedsTwoNumbers_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QByteArray>("typed"); // empty: nothing is typed
    QTest::newRow("example") << "1523 1670" << QByteArray(".goto 1523 1670");
    QTest::newRow("negative") << "-5 7" << QByteArray(".goto -5 7");
    QTest::newRow("a command after the number") << "1523 1670;.kill" << QByteArray();
    QTest::newRow("control character") << "1523 16\r70" << QByteArray();
    QTest::newRow("not a number") << "here there" << QByteArray();
}

void TestBugList::gotoTextNeedsTwoNumbers() {
    QFETCH(QString, place);
    QFETCH(QByteArray, typed);
    QCOMPARE(BugGotoText(".goto", place).value_or(QByteArray()), typed);
}

// The example line through the real link: a row with time, place, nick and description above
// "End...", the caption and a tab mark; a line without a blank adds nothing.
void TestBugList::bugLineAddsARowAboveEnd() {
    BugFixture b;
    BugListWindow* window = b.lists.CreateWindow();
    QVERIFY(b.Connect());
    QCOMPARE(b.f.server.Exchange(kBobLine + "$bugs Bob\r\n$bugs Ann (1 2)\r\n"), "");
    const QTreeWidget* list = window->List();
    QCOMPARE(list->headerItem()->text(0) + '|' + list->headerItem()->text(1) + '|' +
                 list->headerItem()->text(2) + '|' + list->headerItem()->text(3),
             "when|.where|from|Description");
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(Cells(list, 0), (QStringList{"12:00", "1523 1670", "Bob", "door does not open"}));
    QCOMPARE(list->topLevelItem(1)->text(0), "End...");
    QCOMPARE(b.host.title, "2TA Buglist");
    QCOMPARE(b.host.marks, QList<int>{0});
    delete window;
}

// No window: the line is ignored, and so it is once the only window has closed.
void TestBugList::bugLineWithoutWindowIsIgnored() {
    BugFixture b;
    QVERIFY(b.Connect());
    QCOMPARE(b.f.server.Exchange(kBobLine), "");
    BugListWindow* window = b.lists.CreateWindow();
    QCOMPARE(window->List()->topLevelItemCount(), 1);
    delete window;
    QCOMPARE(b.f.server.Exchange(kBobLine), "");
    QVERIFY(b.host.title.isEmpty());
}

// Delete, chat and goto take the focused entry and never the "End..." row.
void TestBugList::commandsActOnTheFocusedEntry() {
    BugFixture b;
    BugListWindow* window = b.lists.CreateWindow();
    window->AddBugLine("Bob (1523 1670 door does not open)\r");
    window->AddBugLine("Ann (10 20 stuck here)\r");
    QTreeWidget* list = window->List();

    list->setCurrentItem(list->topLevelItem(2));
    window->DeleteBug();
    window->ChatWithReporter();
    window->GoToBugLocation();
    QCOMPARE(list->topLevelItemCount(), 3);
    QVERIFY(b.queries.isEmpty());
    QCOMPARE(b.Typed(), "");

    list->setCurrentItem(list->topLevelItem(0));
    window->ChatWithReporter();
    window->GoToBugLocation();
    QCOMPARE(b.queries, QByteArrayList{"Bob"});
    QCOMPARE(b.Typed(), ".goto 1523 1670");

    list->setCurrentItem(list->topLevelItem(1));
    window->DeleteBug();
    QCOMPARE(window->Rows().size(), 1);
    QCOMPARE(window->Rows().first().from, "Bob");
    QCOMPARE(list->topLevelItem(1)->text(0), "End...");
    delete window;
}

// "&Add Bug" at the player's position sends the description after two blanks; Cancel sends nothing.
void TestBugList::addBugSendsTwoBlanks() {
    BugFixture b;
    BugListWindow* window = b.lists.CreateWindow();
    QVERIFY(b.Connect());
    QString title;
    ModalAnswers answers{[&](QWidget* dialog) {
                             title = dialog->windowTitle();
                             dialog->findChild<QLineEdit*>()->setText("x");
                             qobject_cast<QDialog*>(dialog)->accept();
                         },
                         [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); }};
    window->AddBug();
    window->AddBug();
    QCOMPARE(title, "Add New Bug");
    QCOMPARE(b.f.server.Exchange(""), "/bugreport 100 200  x\r");
    delete window;
}

// Time, place and reporter are shown whole, whatever the font and however long the nick.
void TestBugList::columnsFitTheirContent() {
    BugFixture b;
    b.f.settings.ClassicTimestamps = false; // the locale's time, "12:00 PM" in some
    BugListWindow* window = b.lists.CreateWindow();
    window->resize(700, 300);
    window->show();
    window->AddBugLine("Sir_Reginald_of_the_Longest_Nickname (12345 12345 door)");
    const QTreeWidget* list = window->List();
    const QFontMetrics metrics(list->font());
    for (int column = 0; column < 3; ++column) {
        const QString text = list->topLevelItem(0)->text(column);
        QTRY_VERIFY2(list->columnWidth(column) >= metrics.horizontalAdvance(text), qPrintable(text));
    }
    delete window;
}

// Printing to a PDF file needs no printer; every page carries the header, and the rows follow.
void TestBugList::printsPagesWithTheHeader() {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed to read the printout");
    QTemporaryDir dir;
    QList<BugRow> rows;
    for (int i = 0; i < 150; ++i)
        rows.append(
            {"3:07", QString::number(i) + " 1670", "Bob", "door number " + QString::number(i) + " sticks"});
    rows.append({"3:08", "1 2", "Ann", QString("a very long description that wraps ").repeated(20) + "END"});
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("bugs.pdf"));
    const QDateTime printedAt(QDate(2026, 12, 13), QTime(1, 54));
    QVERIFY(PrintBugList(printer, rows, printedAt, QLocale(QLocale::English, QLocale::UnitedStates)));

    QProcess reader;
    reader.start(pdftotext, {dir.filePath("bugs.pdf"), "-"});
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    const int pages = int(text.count('\f'));
    QVERIFY2(pages > 1, qPrintable(text.left(400)));
    QCOMPARE(int(text.count("UO Gold Bug Report from Vantor")), pages);
    QCOMPARE(int(text.count("December 13, 2026")), pages);
    for (const char* cell : {"Description", "door number 0 sticks", "door number 149 sticks", "END"})
        QVERIFY2(text.contains(cell), cell);
}

// The time, place and reporter columns of the printout hold their widest cell, so nothing of
// them is cut short; the description wraps in what is left. (The list's old fixed widths cut
// "08:15:59 PM" to "08:1…".)
void TestBugList::printedColumnsFitTheirContent() {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed to read the printout");
    QTemporaryDir dir;
    const QList<BugRow> rows = {{"08:15:59 PM", "12345 12345", "Sir_Reginald_Longnick",
                                 QString("a long description ").repeated(30) + "END"},
                                {"3:07", "1 2", "Ann", "short"}};
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("bugs.pdf"));
    QVERIFY(PrintBugList(printer, rows, QDateTime(QDate(2026, 12, 13), QTime(8, 15))));
    QProcess reader;
    reader.start(pdftotext, {"-layout", dir.filePath("bugs.pdf"), "-"});
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    for (const char* cell : {"08:15:59 PM", "12345 12345", "Sir_Reginald_Longnick", "END"})
        QVERIFY2(text.contains(cell), qPrintable(cell + QString("\n") + text));
    QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text)); // nothing elided
}

// Without a documents folder the suggested PDF file lies in the home folder.
void TestBugList::defaultPrintFileIsInAFolderThatExists() {
    QTemporaryDir home;
    // Where the documents folder is depends on these alone; both are put back afterwards.
    const char* const names[] = {"HOME", "XDG_CONFIG_HOME"};
    QList<std::optional<QByteArray>> saved;
    for (const char* name : names)
        saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    const QString withoutDocuments = DefaultPrintFile();
    QDir(home.path()).mkdir("Documents");
    const QString withDocuments = DefaultPrintFile();
    for (int i = 0; i < 2; ++i)
        saved[i] ? qputenv(names[i], *saved[i]) : qunsetenv(names[i]);
    QCOMPARE(withoutDocuments, home.filePath("buglist.pdf"));
    QCOMPARE(withDocuments, home.filePath("Documents/buglist.pdf"));
}

// "&Show BugList" in the program: a window in front under a "Bugs" tab, titled "Bugs", which
// "$bugs" lines then reach; the command again brings that list back to the front.
void TestBugList::showBugListBringsTheListToTheFront() {
    StartedProgram program;
    QVERIFY(program.Start());
    Application& app = *program.app;
    app.Link().DispatchServerLine("$bugs Early (1 2 before any window)\r");
    MainWindow* frame = app.Window();
    frame->showBugListAction->trigger();
    const QList<QWidget*> windows = frame->Children(ChildKind::Bugs);
    QCOMPARE(windows.size(), 1);
    auto* window = qobject_cast<BugListWindow*>(windows.first());
    QVERIFY(window && window->parentWidget()->isVisible());
    QVERIFY(frame->IsActiveChild(window));
    QCOMPARE(window->windowTitle(), "Bugs");
    QuickSwitch* tabs = frame->Tabs();
    QCOMPARE(tabs->tabText(tabs->count() - 1), "Bugs");

    app.Link().DispatchServerLine("$bugs Bob (1523 1670 door does not open)\r");
    QCOMPARE(window->Rows().size(), 1);
    QCOMPARE(window->windowTitle(), "2TA Buglist");

    frame->ActivateChild(frame->Children(ChildKind::Console).value(0));
    QVERIFY(!frame->IsActiveChild(window));
    frame->showBugListAction->trigger();
    QCOMPARE(frame->Children(ChildKind::Bugs), windows);
    QVERIFY(frame->IsActiveChild(window));
}

QTEST_MAIN(TestBugList)
#include "tst_buglist.moc"
