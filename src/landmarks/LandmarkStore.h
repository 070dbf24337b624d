#pragma once
#include "common/Facets.h"
#include "landmarks/LandmarkSet.h"
#include "landmarks/MarkerFile.h"
#include <QDateTime>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QTimer>
#include <memory>

// The player's own landmark sets and the marker sets of a watched folder, with a grid index per
// facet for the map. Pointers and references handed out stay valid until the next Changed().
class LandmarkStore : public QObject {
    Q_OBJECT
public:
    // ownFolder holds the player's own sets, one file per set (written atomically), read here.
    LandmarkStore(const QString& ownFolder, QObject* parent = nullptr);
    // The folder of marker sets the player chose, may be empty. Its *.csv files are read a
    // piece at a time between other events, and re-read when files are added, changed or removed.
    void SetMarkerFolder(const QString& folder);
    const QList<LandmarkSet>& Sets() const { return sets; }
    // Adds to the player's own set `setName` ("My Landmarks" when empty), made when missing.
    // Returns the new id, or 0 when the landmark is off its facet, has no name, or the set's
    // file was not read whole (it is never overwritten with less).
    quint64 Add(Landmark landmark, const QString& setName = {});
    bool Update(const Landmark& landmark); // by id, own sets only
    bool Remove(quint64 id);               // own sets only
    const Landmark* Find(quint64 id) const;
    // The markers of a file as a new own set (named setName, or "setName (2)" when taken).
    MarkerFileResult Import(const QString& csvPath, const QString& setName);
    bool Export(const QString& setName, const QString& csvPath, QString* error) const;
    // Sets and categories hidden from the maps (kept in settings by the caller).
    void SetHidden(const QSet<QString>& hiddenSets, const QSet<QString>& hiddenCategories);
    bool IsShown(const LandmarkSet& set, const Landmark& landmark) const;
    QStringList Categories() const;
    // Appends every shown landmark on `facet` inside `worldRect`.
    void Query(int facet, const QRect& worldRect, QList<const Landmark*>* out) const;
    // True while marker folder files are still being read.
    bool Reading() const { return !pending.isEmpty() || reader; }

    static QString DefaultSetName() { return QStringLiteral("My Landmarks"); }
    static constexpr int kGridCell = 128;    // world units a side
    static constexpr int kDebounceMs = 300;  // folder changes come in bursts
    static constexpr int kLinesPerStep = 2000; // a few milliseconds a step

signals:
    void Changed();                      // any set added, changed, removed, re-read, or shown/hidden
    void Problem(const QString& text);   // a file that could not be read or written, skipped lines

private:
    void Report(const QString& text);
    QString OwnPath(const QString& setName) const;
    LandmarkSet* OwnSet(quint64 id, qsizetype* index);
    void Save(const LandmarkSet& set);
    void AddSet(LandmarkSet set, MarkerFileResult result);
    void ReadOwnFolder();
    void Rescan();
    void ReadStep();
    void Reindex();

    QString ownFolder;
    QString markerFolder;
    bool reportLater = true;
    QList<LandmarkSet> sets;
    quint64 nextId = 1;
    QSet<QString> hiddenSets;
    QSet<QString> hiddenCategories;

    struct Grid {
        int columns = 0;
        QList<QList<const Landmark*>> cells;
    };
    Grid grids[kFacetCount];
    QHash<quint64, const Landmark*> byId;

    QFileSystemWatcher watcher;
    QTimer debounce;
    QTimer readTimer;
    struct Stamp {
        QDateTime modified;
        qint64 size = 0;
        bool operator==(const Stamp&) const = default;
    };
    QHash<QString, Stamp> folderStamps; // the folder's files as last read
    QStringList pending;                // folder files to read
    QFile readFile;
    Stamp readStamp;
    std::unique_ptr<MarkerFileReader> reader;
};
