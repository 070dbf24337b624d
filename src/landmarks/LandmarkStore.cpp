#include "landmarks/LandmarkStore.h"
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

const QStringList kCsvFilter = {QStringLiteral("*.csv"), QStringLiteral("*.CSV")};

bool IsValid(const Landmark& landmark) {
    return IsOnFacet(landmark.facet, landmark.x, landmark.y) && !landmark.name.trimmed().isEmpty();
}

} // namespace

LandmarkStore::LandmarkStore(const QString& ownFolder, QObject* parent)
    : QObject(parent), ownFolder(ownFolder) {
    debounce.setSingleShot(true);
    debounce.setInterval(kDebounceMs);
    connect(&debounce, &QTimer::timeout, this, &LandmarkStore::Rescan);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &debounce, qOverload<>(&QTimer::start));
    connect(&watcher, &QFileSystemWatcher::fileChanged, &debounce, qOverload<>(&QTimer::start));
    connect(&readTimer, &QTimer::timeout, this, &LandmarkStore::ReadStep);
    ReadOwnFolder();
    Reindex();
    reportLater = false;
}

void LandmarkStore::Report(const QString& text) {
    // What the constructor finds is told once the caller could connect to Problem.
    if (reportLater)
        QTimer::singleShot(0, this, [this, text] { emit Problem(text); });
    else
        emit Problem(text);
}

// Set names become file names with everything but letters, digits, spaces, "-", "_", "(", ")"
// and "'" percent-encoded, so that no name can reach outside the folder or hide its file.
QString LandmarkStore::OwnPath(const QString& setName) const {
    const QByteArray file = QUrl::toPercentEncoding(setName, " ()'", ".~");
    return ownFolder + QLatin1Char('/') + QString::fromLatin1(file) + QStringLiteral(".csv");
}

void LandmarkStore::ReadOwnFolder() {
    const QFileInfoList files = QDir(ownFolder).entryInfoList(kCsvFilter, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        MarkerFileResult result = ReadMarkerFile(file.filePath());
        LandmarkSet set;
        set.name = QString::fromUtf8(QByteArray::fromPercentEncoding(file.completeBaseName().toLatin1()));
        set.path = file.filePath();
        // A file not read whole is shown but never written: that would drop what was not read.
        set.own = result.error.isEmpty() && result.skipped == 0;
        if (!set.own && result.error.isEmpty())
            Report(QStringLiteral("%1: %2. The set is shown but not changed until the file is fixed.")
                             .arg(file.fileName(), SkippedLinesText(result)));
        AddSet(std::move(set), std::move(result));
    }
}

void LandmarkStore::AddSet(LandmarkSet set, MarkerFileResult result) {
    if (!result.error.isEmpty())
        Report(result.error);
    set.items = std::move(result.items);
    for (Landmark& item : set.items)
        item.id = nextId++;
    sets.append(std::move(set));
}

void LandmarkStore::Save(const LandmarkSet& set) {
    QString error;
    if (!QDir().mkpath(ownFolder) || !WriteMarkerFile(set.path, set.items, &error))
        Report(error.isEmpty() ? QStringLiteral("Cannot make the folder %1").arg(ownFolder) : error);
}

quint64 LandmarkStore::Add(Landmark landmark, const QString& setName) {
    if (!IsValid(landmark))
        return 0;
    const QString name = setName.isEmpty() ? DefaultSetName() : setName;
    const QString path = OwnPath(name);
    auto set = std::find_if(sets.begin(), sets.end(), [&](const LandmarkSet& s) { return s.path == path; });
    if (set == sets.end()) {
        sets.append({name, path, true, {}});
        set = sets.end() - 1;
    } else if (!set->own) {
        Report(QStringLiteral("The set \"%1\" was not read whole, so nothing is added to it.").arg(name));
        return 0;
    }
    landmark.id = nextId++;
    set->items.append(landmark);
    Save(*set);
    Reindex();
    emit Changed();
    return landmark.id;
}

LandmarkSet* LandmarkStore::OwnSet(quint64 id, qsizetype* index) {
    for (LandmarkSet& set : sets) {
        if (!set.own)
            continue;
        for (qsizetype i = 0; i < set.items.size(); ++i) {
            if (set.items[i].id == id) {
                *index = i;
                return &set;
            }
        }
    }
    return nullptr;
}

bool LandmarkStore::Update(const Landmark& landmark) {
    qsizetype index = 0;
    LandmarkSet* set = OwnSet(landmark.id, &index);
    if (!set || !IsValid(landmark))
        return false;
    set->items[index] = landmark;
    Save(*set);
    Reindex();
    emit Changed();
    return true;
}

bool LandmarkStore::Remove(quint64 id) {
    qsizetype index = 0;
    LandmarkSet* set = OwnSet(id, &index);
    if (!set)
        return false;
    set->items.removeAt(index);
    Save(*set);
    Reindex();
    emit Changed();
    return true;
}

const Landmark* LandmarkStore::Find(quint64 id) const {
    return byId.value(id);
}

MarkerFileResult LandmarkStore::Import(const QString& csvPath, const QString& setName) {
    MarkerFileResult result = ReadMarkerFile(csvPath);
    if (!result.error.isEmpty())
        return result;
    const QString base = setName.trimmed().isEmpty() ? QFileInfo(csvPath).completeBaseName() : setName.trimmed();
    QString name = base;
    const auto taken = [&](const QString& candidate) {
        const QString path = OwnPath(candidate);
        return QFileInfo::exists(path) ||
               std::any_of(sets.begin(), sets.end(), [&](const LandmarkSet& s) { return s.path == path; });
    };
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    AddSet({name, OwnPath(name), true, {}}, result);
    Save(sets.last());
    Reindex();
    emit Changed();
    return result;
}

bool LandmarkStore::Export(const QString& setName, const QString& csvPath, QString* error) const {
    const LandmarkSet* found = nullptr;
    for (const LandmarkSet& set : sets)
        if (set.name == setName && (!found || set.own))
            found = &set;
    if (!found) {
        if (error)
            *error = QStringLiteral("There is no set \"%1\".").arg(setName);
        return false;
    }
    return WriteMarkerFile(csvPath, found->items, error);
}

void LandmarkStore::SetHidden(const QSet<QString>& sets, const QSet<QString>& categories) {
    hiddenSets = sets;
    hiddenCategories = categories;
    Reindex();
    emit Changed();
}

bool LandmarkStore::IsShown(const LandmarkSet& set, const Landmark& landmark) const {
    return !hiddenSets.contains(set.name) && !hiddenCategories.contains(landmark.category);
}

QStringList LandmarkStore::Categories() const {
    QSet<QString> seen;
    for (const LandmarkSet& set : sets)
        for (const Landmark& item : set.items)
            if (!item.category.isEmpty())
                seen.insert(item.category);
    QStringList categories(seen.begin(), seen.end());
    std::sort(categories.begin(), categories.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return categories;
}

void LandmarkStore::Reindex() {
    byId.clear();
    for (int facet = 0; facet < kFacetCount; ++facet) {
        Grid& grid = grids[facet];
        grid.columns = (kFacets[facet].width + kGridCell - 1) / kGridCell;
        const int rows = (kFacets[facet].height + kGridCell - 1) / kGridCell;
        grid.cells.clear();
        grid.cells.resize(qsizetype(grid.columns) * rows);
    }
    for (const LandmarkSet& set : sets) {
        for (const Landmark& item : set.items) {
            byId.insert(item.id, &item);
            if (IsShown(set, item) && IsOnFacet(item.facet, item.x, item.y)) {
                Grid& grid = grids[item.facet];
                grid.cells[(item.y / kGridCell) * grid.columns + item.x / kGridCell].append(&item);
            }
        }
    }
}

void LandmarkStore::Query(int facet, const QRect& worldRect, QList<const Landmark*>* out) const {
    if (!IsFacet(facet))
        return;
    const QRect area = worldRect.intersected(QRect(0, 0, kFacets[facet].width, kFacets[facet].height));
    if (area.isEmpty())
        return;
    const Grid& grid = grids[facet];
    for (int row = area.top() / kGridCell; row <= area.bottom() / kGridCell; ++row) {
        for (int column = area.left() / kGridCell; column <= area.right() / kGridCell; ++column) {
            const QList<const Landmark*>& cell = grid.cells[row * grid.columns + column];
            const bool inside = area.contains(QRect(column * kGridCell, row * kGridCell, kGridCell, kGridCell));
            for (const Landmark* item : cell)
                if (inside || area.contains(item->x, item->y))
                    out->append(item);
        }
    }
}

void LandmarkStore::SetMarkerFolder(const QString& folder) {
    if (!watcher.files().isEmpty())
        watcher.removePaths(watcher.files());
    if (!watcher.directories().isEmpty())
        watcher.removePaths(watcher.directories());
    const auto from = std::remove_if(sets.begin(), sets.end(), [&](const LandmarkSet& s) {
        return !markerFolder.isEmpty() && folderStamps.contains(s.path);
    });
    sets.erase(from, sets.end());
    folderStamps.clear();
    pending.clear();
    reader.reset();
    readFile.close();
    readTimer.stop();
    markerFolder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
    Reindex();
    emit Changed();
    if (!markerFolder.isEmpty()) {
        watcher.addPath(markerFolder);
        Rescan();
    }
}

void LandmarkStore::Rescan() {
    QHash<QString, Stamp> present;
    const QFileInfoList files = QDir(markerFolder).entryInfoList(kCsvFilter, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        present.insert(file.filePath(), {file.lastModified(), file.size()});
    // A file replaced by a rename is no longer watched: watch every present file anew.
    QStringList paths = present.keys();
    if (!watcher.files().isEmpty())
        watcher.removePaths(watcher.files());
    if (!paths.isEmpty())
        watcher.addPaths(paths);

    bool removed = false;
    for (auto it = folderStamps.begin(); it != folderStamps.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        const QString path = it.key();
        sets.removeIf([&](const LandmarkSet& s) { return s.path == path; });
        it = folderStamps.erase(it);
        removed = true;
    }
    std::sort(paths.begin(), paths.end());
    for (const QString& path : paths)
        if (folderStamps.value(path) != present.value(path) && !pending.contains(path))
            pending.append(path);
    if (removed) {
        Reindex();
        emit Changed();
    }
    if (!pending.isEmpty() && !readTimer.isActive())
        readTimer.start(0);
}

// Reads the next piece of the marker folder's files; a whole set replaces its old one at once.
void LandmarkStore::ReadStep() {
    if (!reader) {
        if (pending.isEmpty()) {
            readTimer.stop();
            return;
        }
        const QFileInfo file(pending.takeFirst());
        readStamp = {file.lastModified(), file.size()};
        readFile.setFileName(file.filePath());
        if (!readFile.open(QIODevice::ReadOnly)) {
            folderStamps.insert(file.filePath(), readStamp);
            Report(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), readFile.errorString()));
            return;
        }
        reader = std::make_unique<MarkerFileReader>(readFile);
    }
    if (reader->ReadLines(kLinesPerStep))
        return;
    const QFileInfo file(readFile);
    MarkerFileResult result = std::move(reader->Result());
    reader.reset();
    readFile.close();
    folderStamps.insert(file.filePath(), readStamp);
    if (result.skipped > 0)
        Report(file.fileName() + QStringLiteral(": ") + SkippedLinesText(result));
    sets.removeIf([&](const LandmarkSet& s) { return s.path == file.filePath(); });
    AddSet({file.completeBaseName(), file.filePath(), false, {}}, std::move(result));
    Reindex();
    emit Changed();
}
