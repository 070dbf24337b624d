#include "MacroFixture.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// The ticks out of 1..last on which the engine sent anything to the game.
QList<int> FiringTicks(MacroFixture& f, int last) {
    QList<int> ticks;
    for (int tick = 1; tick <= last; ++tick) {
        const qsizetype before = f.game.calls.size();
        f.engine.MacroTick();
        if (f.game.calls.size() != before)
            ticks << tick;
    }
    return ticks;
}

} // namespace

class TestMacro : public QObject {
    Q_OBJECT
private slots:
    void rowsFireOnTheirTicks_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<int>("last");
        QTest::newRow("new row") << "None"
                                 << "Off"
                                 << "None" << QList<int>{} << 20;
        QTest::newRow("F1 every 3") << "F1"
                                    << "3"
                                    << "None" << QList<int>{3, 6, 9, 12, 15, 18} << 20;
        QTest::newRow("F12 delay 2 series 4") << "F12"
                                              << "2"
                                              << "4" << QList<int>{6, 12, 18} << 20;
        QTest::newRow("delay 0") << "F3"
                                 << "0"
                                 << "5" << QList<int>{} << 20;
        QTest::newRow("delay + series 0") << "F3"
                                          << "5"
                                          << "-5" << QList<int>{} << 20;
        QTest::newRow("key beyond F12") << "F13"
                                        << "1"
                                        << "None" << QList<int>{} << 20;
        QTest::newRow("key F0") << "F0"
                                << "1"
                                << "None" << QList<int>{} << 20;
        QTest::newRow("mouse every 5") << "m:1 2"
                                       << "5"
                                       << "None" << QList<int>{5, 10, 15, 20} << 20;
        QTest::newRow("mouse delay 10 series 60") << "m:1 2"
                                                  << "10"
                                                  << "60" << QList<int>{10, 70, 130} << 140;
        QTest::newRow("mouse series 0 divisor") << "m:1 2"
                                                << "0"
                                                << "0" << QList<int>{} << 20;
    }
    void rowsFireOnTheirTicks() {
        QFETCH(QString, key);
        QFETCH(QString, delay);
        QFETCH(QString, series);
        QFETCH(QList<int>, ticks);
        QFETCH(int, last);
        MacroFixture f;
        f.Attach();
        f.engine.SetUseMacros(true);
        f.table.InsertMacro({"1", key, delay, series});
        QCOMPARE(FiringTicks(f, last), ticks);
    }

    void firingSendsKeysAndClicks() {
        MacroFixture f;
        f.Attach();
        f.engine.SetUseMacros(true);
        f.table.InsertMacro({"1", "F1", "1", "None"});
        f.table.InsertMacro({"2", "d:100 250", "5", "None"});
        f.table.InsertMacro({"3", "m:100 12345", "5", "None"});
        f.table.InsertMacro({"4", "m:70000 -3", "5", "None"});
        for (int i = 0; i < 5; ++i)
            f.engine.MacroTick();
        // Rows due on one tick fire in row order; a double click is two pairs; y reads at most
        // four characters; coordinates are cut to the 16-bit halves of the position word.
        QCOMPARE(f.Input().mid(4),
                 (QStringList{"KeyDown 112 1", "Button down 100 250", "Button up 100 250",
                              "Button down 100 250", "Button up 100 250", "Button down 100 1234",
                              "Button up 100 1234", "Button down 4464 -3", "Button up 4464 -3"}));
    }

    // The counter runs on while macros are off or the game is away: nothing fires meanwhile, and
    // turning macros on again keeps the schedule.
    void counterRunsWhileOff() {
        MacroFixture f;
        f.table.InsertMacro({"1", "F2", "4", "None"});
        f.engine.SetUseMacros(true);
        QCOMPARE(FiringTicks(f, 4), QList<int>{}); // not attached
        f.Attach();
        f.engine.ToggleUseMacros();
        QCOMPARE(FiringTicks(f, 4), QList<int>{});
        QVERIFY(f.engine.ToggleUseMacros());
        QCOMPARE(f.engine.Ticks(), 8u);
        f.engine.MacroTick();
        f.engine.MacroTick();
        f.engine.MacroTick();
        QCOMPARE(f.Input(), QStringList());
        f.engine.MacroTick();
        QCOMPARE(f.Input(), QStringList{"KeyDown 113 1"});
    }

    void startTakesTheStartupSwitch() {
        MacroFixture f;
        f.settings.RunMacrosOnStartup = true;
        QSignalSpy changed(&f.engine, &MacroEngine::UseMacrosChanged);
        f.engine.Start();
        QVERIFY(f.engine.UseMacros());
        QCOMPARE(changed.size(), 1);
    }

    void tableEditingRules() {
        MacroTable table;
        QAbstractItemModelTester tester(&table);
        table.AddMacro();
        table.AddMacro();
        QCOMPARE(table.Cell(1, 1) + table.Cell(1, 2) + table.Cell(1, 3), "NoneOffNone");
        QVERIFY(!(table.flags(table.index(0, MacroTable::NumberColumn)) & Qt::ItemIsEditable));
        QVERIFY(table.setData(table.index(0, MacroTable::DelayColumn), "0"));
        QCOMPARE(table.Cell(0, MacroTable::DelayColumn), "Off");
        QVERIFY(table.setData(table.index(0, MacroTable::DelayColumn), "12"));
        table.SetCellText(0, MacroTable::DelayColumn, QString()); // an edit that ends without text
        QCOMPARE(table.Cell(0, MacroTable::DelayColumn), "12");
        table.SetCellText(0, MacroTable::SeriesColumn, "abc");
        QCOMPARE(table.Cell(0, MacroTable::SeriesColumn), "abc");
        QCOMPARE(table.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 "How many seconds to wait until the macro is redone.");

        table.AddMacro();
        table.DeleteMacro(0);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.Cell(0, 0) + table.Cell(1, 0), "12");
        table.DeleteMacro(5); // no such row
        QCOMPARE(table.rowCount(), 2);
    }

    // Rows sort by their number as they are inserted, so eleven saved macros come back as
    // 1, 2 ... 10, 11 and keep their keys after a delete and a save; keys beyond MacroCount are
    // kept in the file and not read.
    void loadAndSave() {
        QTemporaryDir dir;
        ProfileStore store(dir.filePath("Vantor.ini"));
        store.WriteInt("Macros", "MacroCount", 11);
        for (int n = 1; n <= 12; ++n) {
            store.WriteString("Macros", QStringLiteral("MacKey%1").arg(n), QStringLiteral("F%1").arg(n));
            store.WriteString("Macros", QStringLiteral("MacDelay%1").arg(n), QString::number(n * 10));
        }
        MacroTable table;
        table.LoadMacros(store);
        QCOMPARE(table.rowCount(), 11);
        QStringList order;
        for (int row = 0; row < table.rowCount(); ++row)
            order << table.Cell(row, 0) + '=' + table.Cell(row, 1) + '/' + table.Cell(row, 3);
        QCOMPARE(order.mid(0, 3), (QStringList{"1=F1/", "2=F2/", "3=F3/"}));
        QCOMPARE(order.mid(9), (QStringList{"10=F10/", "11=F11/"}));

        table.DeleteMacro(0);
        QVERIFY(table.SaveMacros(store));
        QCOMPARE(store.GetString("Macros", "MacroCount"), "10");
        QCOMPARE(store.GetString("Macros", "MacKey1"), "F2");
        QCOMPARE(store.GetString("Macros", "MacDelay3"), "40");
        QCOMPARE(store.GetString("Macros", "MacKey11"), "F11"); // beyond the count: left as it was
        QCOMPARE(store.GetString("Macros", "MacKey12"), "F12");

        MacroTable again;
        again.LoadMacros(store);
        QCOMPARE(again.rowCount(), 10);
        QCOMPARE(again.Cell(9, 0) + '=' + again.Cell(9, 1), "10=F11"); // renumbered on save
    }

    void hugeCountLoadsWhatExists() {
        QTemporaryDir dir;
        ProfileStore store(dir.filePath("Vantor.ini"));
        store.WriteString("Macros", "MacroCount", "2147483647");
        store.WriteString("Macros", "MacKey1", "F1");
        MacroTable table;
        table.LoadMacros(store);
        QVERIFY(table.rowCount() <= 1000);
        QCOMPARE(table.Cell(0, 1), "F1");
    }
};

QTEST_GUILESS_MAIN(TestMacro)
#include "tst_macro.moc"
