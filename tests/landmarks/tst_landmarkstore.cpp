/*
 * Checks LandmarkStore. The store keeps the user's own landmark sets as CSV files in a folder and
 * adds sets read from a watched marker folder, which are marked not own. Add, Update, Remove and
 * SetHidden emit Changed, and write or read troubles emit Problem. A set whose file was only
 * partly read stays visible, is marked not own, and its file is left as it was. Query appends
 * pointers to the visible landmarks of one facet that fall inside a rectangle.
 */
#include "landmarks/LandmarkStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

Landmark At(int x, int y, const QString& name, int facet = 0) {
    Landmark landmark;
    landmark.name = name;
    landmark.x = x;
    landmark.y = y;
    landmark.facet = facet;
    landmark.colour = Qt::red;
    return landmark;
}

// QVERIFY in a helper returns from the helper only, so the calling test carries on after a failed
// open.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    // A missing or unreadable file yields empty bytes, which differ from any content the test
    // wrote.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Names(const QList<const Landmark*>& items) {
    QStringList names;
    for (const Landmark* item : items)
        names.append(item->name);
    // Sorting makes the comparison independent of the order in which Query returns items.
    names.sort();
    return names;
}

} // namespace

class TestLandmarkStore : public QObject {
    Q_OBJECT
private slots:
    // Own sets are written on each change and read back by the next start.
    void ownSetsPersist() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("landmarks");
        quint64 keptId = 0;
        {
            // The first store is scoped so that it is destroyed before the second one reads the
            // same folder.
            LandmarkStore store(folder);
            QSignalSpy changed(&store, &LandmarkStore::Changed);
            // With no set name, Add goes to the default set, which is read back below as 'My
            // Landmarks'.
            keptId = store.Add(At(1423, 1692, "Britain Bank"));
            const quint64 goneId = store.Add(At(10, 10, "Gone"));
            QVERIFY(keptId != 0 && goneId != 0 && keptId != goneId);
            Landmark moved = *store.Find(keptId);
            moved.x = 1500;
            // The edited copy carries keptId, and after the restart that entry reads back with x
            // 1500.
            QVERIFY(store.Update(moved));
            QVERIFY(store.Remove(goneId));
            QVERIFY(!store.Find(goneId));
            // A set name with path parts still makes a set; the checks after the block show its
            // file stays inside the folder.
            QVERIFY(store.Add(At(5, 5, "Note", 2), "Trips/../../x") != 0);
            // Five successful edits so far: three adds, one update and one remove, each emitting
            // Changed once.
            QCOMPARE(changed.count(), 5);
            // x 6144 is past facet 0's width and a blank name counts as empty, so both adds return
            // 0.
            QCOMPARE(store.Add(At(6144, 0, "Off the map")), 0u);
            QCOMPARE(store.Add(At(1, 1, " ")), 0u);
        }
        // The set name cannot reach outside the folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        // There is one file per set, and nothing lands where the name's dots would lead.
        QVERIFY(!QFileInfo::exists(dir.filePath("x.csv")));

        LandmarkStore again(folder);
        // Both sets come back marked own because their files were read whole.
        QCOMPARE(again.Sets().size(), 2);
        QStringList setNames;
        for (const LandmarkSet& set : again.Sets()) {
            setNames.append(set.name);
            QVERIFY(set.own);
        }
        setNames.sort();
        QCOMPARE(setNames, (QStringList{"My Landmarks", "Trips/../../x"}));
        QList<const Landmark*> found;
        again.Query(0, QRect(0, 0, 6144, 4096), &found);
        // Only one facet-0 landmark is left, since 'Gone' was removed and 'Note' is in facet 2.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0]->x, 1500);
        QCOMPARE(found[0]->name, QStringLiteral("Britain Bank"));
    }

    // A set file that cannot be read whole is shown, reported and never overwritten with less.
    void damagedSetIsNotOverwritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath("My Landmarks.csv");
        // The second line has facet 9, which the reader refuses, so only 'Good' loads, and it
        // loads into the file named for the default set.
        const QByteArray bytes = "1,1,0,Good,bank,red\n1,1,9,Not read,bank,red\n";
        WriteFile(path, bytes);
        LandmarkStore store(dir.path(), nullptr);
        QCOMPARE(store.Sets().size(), 1);
        QCOMPARE(store.Sets()[0].items.size(), 1);
        // Because a line was skipped, the set is not own, and that blocks writes to it.
        QVERIFY(!store.Sets()[0].own);
        QSignalSpy problem(&store, &LandmarkStore::Problem);
        // The damaged set is the default set, so adding there returns 0 with one Problem instead
        // of rewriting the file without the unread line.
        QCOMPARE(store.Add(At(2, 2, "New")), 0u);
        QCOMPARE(problem.count(), 1);
        // Removing from the damaged set is refused too.
        QVERIFY(!store.Remove(store.Sets()[0].items[0].id));
        QCOMPARE(FileBytes(path), bytes);
        // Another set is still written.
        QVERIFY(store.Add(At(2, 2, "New"), "Other") != 0);
    }

    // A failed write keeps the old file whole and the landmark in the program.
    void failedWriteIsReported() {
        QTemporaryDir dir;
        // A plain file sits where the landmark folder's parent should be, so the folder cannot be
        // created.
        WriteFile(dir.filePath("blocker"), "a file where the folder would be");
        LandmarkStore store(dir.filePath("blocker/landmarks"));
        QSignalSpy problem(&store, &LandmarkStore::Problem);
        // The add still succeeds in memory, and only the failed write is reported.
        const quint64 id = store.Add(At(2, 2, "Kept"));
        QVERIFY(id != 0);
        QCOMPARE(problem.count(), 1);
        QVERIFY(store.Find(id));
    }

    void importAndExport() {
        QTemporaryDir dir;
        const QString csv = dir.filePath("banks.csv");
        // The middle line is malformed, and the last line has no zoom field.
        WriteFile(csv, "1423,1692,0,Britain Bank,bank,red,3\nbad line\n2,2,1,Trammel Bank,bank,blue\n");
        LandmarkStore store(dir.filePath("own"));
        const MarkerFileResult first = store.Import(csv, "Banks");
        QCOMPARE(first.items.size(), 2);
        // Skipped lines are numbered from 1 over the file's lines.
        QCOMPARE(SkippedLinesText(first), QStringLiteral("1 line skipped: line 2"));
        // Importing under a taken name adds a second set with ' (2)' appended instead of merging
        // into the first.
        QCOMPARE(store.Import(csv, "Banks").items.size(), 2);
        // Only the two imported sets are listed; the default set does not appear while nothing was
        // added to it.
        QCOMPARE(store.Sets().size(), 2);
        QCOMPARE(store.Sets()[1].name, QStringLiteral("Banks (2)"));
        QVERIFY(store.Sets()[1].own);
        // Categories removes duplicates: all four imported landmarks share 'bank'.
        QCOMPARE(store.Categories(), QStringList{"bank"});
        // A missing file gives an error rather than an empty set.
        QVERIFY(!store.Import(dir.filePath("missing.csv"), "X").error.isEmpty());

        QString error;
        QVERIFY(store.Export("Banks", dir.filePath("out.csv"), &error));
        // Export writes the zoom even where the imported line left it out, so the second line ends
        // in 3.
        QCOMPARE(FileBytes(dir.filePath("out.csv")),
                 QByteArray("1423,1692,0,Britain Bank,bank,red,3\n2,2,1,Trammel Bank,bank,blue,3\n"));
        // Exporting a set that does not exist fails.
        QVERIFY(!store.Export("None", dir.filePath("none.csv"), &error));
    }

    void queryAndHiding() {
        QTemporaryDir dir;
        LandmarkStore store(dir.path());
        // On the edges of grid cells and of the facet.
        store.Add(At(0, 0, "corner"));
        store.Add(At(127, 127, "cell end"));
        store.Add(At(128, 128, "next cell"));
        store.Add(At(6143, 4095, "far corner"));
        store.Add(At(100, 100, "Trammel", 1));
        Landmark camp = At(300, 300, "camp");
        camp.category = QStringLiteral("Camps");
        store.Add(camp, "Trips");

        QList<const Landmark*> found;
        // QRect(0,0,129,129) spans 0 to 128 inclusive, because Qt's right edge is left + width -
        // 1. So 128,128 is inside, while far corner, camp and the facet-1 point are not.
        store.Query(0, QRect(0, 0, 129, 129), &found);
        QCOMPARE(Names(found), (QStringList{"cell end", "corner", "next cell"}));
        found.clear();
        // A 1x1 rect covers only the point 127,127 itself.
        store.Query(0, QRect(127, 127, 1, 1), &found);
        QCOMPARE(Names(found), QStringList{"cell end"});
        found.clear();
        // A rect hanging off the map still finds all five facet-0 points, four in the default set
        // and 'camp'.
        store.Query(0, QRect(-100, -100, 10000, 10000), &found);
        QCOMPARE(found.size(), 5);
        found.clear();
        // A facet with no landmarks simply yields nothing.
        store.Query(9, QRect(0, 0, 100, 100), &found);
        QVERIFY(found.isEmpty());

        QSignalSpy changed(&store, &LandmarkStore::Changed);
        // Hiding the 'Trips' set leaves out 'camp'; the first list names sets and the second names
        // categories.
        store.SetHidden({"Trips"}, {});
        found.clear();
        store.Query(0, QRect(0, 0, 6144, 4096), &found);
        QCOMPARE(found.size(), 4);
        store.SetHidden({}, {"Camps"});
        found.clear();
        // 'camp' is the only landmark in this rect, so an empty result shows that hiding by
        // category also hides it.
        store.Query(0, QRect(200, 200, 200, 200), &found);
        QVERIFY(found.isEmpty());
        // Each SetHidden call emits Changed once.
        QCOMPARE(changed.count(), 2);
    }

    // The marker folder is read at start and follows files added, changed and removed.
    void markerFolderIsWatched() {
        QTemporaryDir own;
        QTemporaryDir markers;
        // The marker folder already holds a file before the store starts watching it.
        WriteFile(markers.filePath("Dungeons.csv"), "100,100,0,Despise,dungeon,red,2\n");
        LandmarkStore store(own.path());
        QSignalSpy problem(&store, &LandmarkStore::Problem);
        store.SetMarkerFolder(markers.path());
        // QTRY_COMPARE spins the event loop until the value matches, which gives the store time to
        // read the folder.
        QTRY_COMPARE(store.Sets().size(), 1);
        QCOMPARE(store.Sets()[0].name, QStringLiteral("Dungeons"));
        QVERIFY(!store.Sets()[0].own);
        // The marker set is not own, so adding to 'Dungeons' creates a separate own set of that
        // name.
        QVERIFY(store.Add(At(1, 1, "x"), "Dungeons") != 0); // an own set of that name

        WriteFile(markers.filePath("Mines.csv"), "1,1,0,Mine,mine,red\nbad\n");
        // There are now three sets: marker 'Dungeons', own 'Dungeons' and marker 'Mines'.
        QTRY_COMPARE(store.Sets().size(), 3);
        QTRY_COMPARE(problem.count(), 1);
        // The Problem text puts the file name before the skipped-lines summary.
        QCOMPARE(problem[0][0].toString(), QStringLiteral("Mines.csv: 1 line skipped: line 2"));

        WriteFile(markers.filePath("Dungeons.csv"), "100,100,0,Despise,dungeon,red\n200,200,0,Shame,dungeon,red\n");
        // Picks the marker set out of the two named 'Dungeons', and returns -1 if it is gone.
        const auto dungeonCount = [&] {
            for (const LandmarkSet& set : store.Sets())
                if (set.name == QStringLiteral("Dungeons") && !set.own)
                    return int(set.items.size());
            return -1;
        };
        QTRY_COMPARE(dungeonCount(), 2);

        // Deleting the file drops its set.
        QVERIFY(QFile::remove(markers.filePath("Mines.csv")));
        QTRY_COMPARE(store.Sets().size(), 2);

        // Clearing the folder drops the marker sets at once, without waiting, and leaves the own
        // 'Dungeons'.
        store.SetMarkerFolder({});
        QCOMPARE(store.Sets().size(), 1);
        QVERIFY(store.Sets()[0].own);
    }
};

QTEST_GUILESS_MAIN(TestLandmarkStore)
#include "tst_landmarkstore.moc"
