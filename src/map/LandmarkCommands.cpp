#include "map/LandmarkCommands.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/Facets.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "common/WireText.h"
#include "landmarks/LandmarkShare.h"
#include "landmarks/LandmarkStore.h"
#include "map/LandmarkDialog.h"
#include "map/MapView.h"
#include "net/Commands.h"
#include "net/LineSender.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QUrl>

namespace {
const QString kSection = QStringLiteral("Landmarks");
const QString kHiddenSets = QStringLiteral("HiddenSets");
const QString kHiddenCategories = QStringLiteral("HiddenCategories");
// Names in menu items and questions are cut to this many characters.
constexpr int kShownName = 40;

// A list of names in one profile value: each percent-encoded, separated by commas.
QSet<QString> ReadNames(ProfileStore& profile, const QString& key) {
    QSet<QString> names;
    for (const QString& part : profile.GetString(kSection, key).split(QLatin1Char(','), Qt::SkipEmptyParts))
        names.insert(QUrl::fromPercentEncoding(part.toLatin1()));
    return names;
}

void WriteNames(ProfileStore& profile, const QString& key, const QSet<QString>& names) {
    QStringList parts;
    for (const QString& name : names)
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(name)));
    parts.sort();
    profile.WriteString(kSection, key, parts.isEmpty() ? std::nullopt : std::optional(parts.join(',')));
}

void ApplyHidden(LandmarkStore& store, ProfileStore& profile) {
    store.SetHidden(ReadNames(profile, kHiddenSets), ReadNames(profile, kHiddenCategories));
}

QString ShownName(const Landmark& landmark) {
    const QString name = landmark.name.simplified();
    return name.size() > kShownName ? name.left(kShownName) + QChar(0x2026) : name;
}

const LandmarkSet* SetOf(const LandmarkStore& store, quint64 id) {
    for (const LandmarkSet& set : store.Sets())
        for (const Landmark& landmark : set.items)
            if (landmark.id == id)
                return &set;
    return nullptr;
}

// A world point moved inside the facet's size.
void KeepInside(Landmark& landmark) {
    const FacetInfo& facet = kFacets[IsFacet(landmark.facet) ? landmark.facet : 0];
    landmark.x = std::clamp(landmark.x, 0, facet.width - 1);
    landmark.y = std::clamp(landmark.y, 0, facet.height - 1);
}
} // namespace

void ApplyLandmarkSettings(LandmarkStore& store, ProfileStore& profile) {
    ApplyHidden(store, profile);
}

LandmarkCommands::LandmarkCommands(MapView& view, ChannelState& channel, LandmarkStore& store,
                                   AppSettings& settings, ProfileStore& profile, Prompts& prompts)
    : QObject(&view), view(view), channel(channel), store(store), settings(settings), profile(profile),
      prompts(prompts) {}

bool LandmarkCommands::IsOwn(quint64 id) const {
    const LandmarkSet* set = SetOf(store, id);
    return set && set->own;
}

QWidget* LandmarkCommands::Parent() const {
    return &view;
}

void LandmarkCommands::AddToMenu(QMenu* misc, QPoint viewPoint) {
    QMenu* menu = misc->addMenu(tr("&Landmark"));
    menu->addAction(tr("&Add Landmark Here..."), this, [this, viewPoint] { AddAt(viewPoint, LandmarkKind::Landmark); });
    if (picked && store.Find(*picked))
        menu->addAction(tr("Move &Here"), this, [this, viewPoint, id = *picked] {
            picked.reset();
            MoveTo(id, viewPoint);
        });
    if (const Landmark* under = view.LandmarkAt(viewPoint)) {
        const quint64 id = under->id;
        const bool own = IsOwn(id);
        menu->addSeparator();
        menu->addAction(EscapeMnemonic(ShownName(*under)))->setEnabled(false);
        menu->addAction(tr("&Edit..."), this, [this, id] { Edit(id); })->setEnabled(own);
        menu->addAction(tr("&Move"), this, [this, id] { picked = id; })->setEnabled(own);
        menu->addAction(tr("&Delete..."), this, [this, id] { Delete(id); })->setEnabled(own);
        menu->addAction(tr("&Share with Channel"), this, [this, id] { Share(id); });
    }
    misc->addAction(tr("General &Note..."), this, [this, viewPoint] { AddAt(viewPoint, LandmarkKind::Note); });
}

bool LandmarkCommands::AddAt(QPoint viewPoint, LandmarkKind kind) {
    Landmark landmark;
    landmark.kind = kind;
    landmark.facet = view.ShownFacet();
    const QPoint world = view.ViewToWorld(viewPoint);
    landmark.x = world.x();
    landmark.y = world.y();
    KeepInside(landmark);
    // The dialog runs the event loop: the window may close meanwhile, deleting the dialog and us.
    const QPointer<LandmarkCommands> self(this);
    const QPointer<LandmarkDialog> dialog = new LandmarkDialog(landmark, store.Categories(), Parent());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog)
        return false;
    landmark = dialog->Result();
    delete dialog.data();
    if (!accepted)
        return false;
    if (store.Add(landmark) != 0)
        return true;
    prompts.MessageBox(tr("The landmark could not be added."), tr("Landmarks"));
    return false;
}

bool LandmarkCommands::Edit(quint64 id) {
    const Landmark* found = store.Find(id);
    if (!found)
        return false;
    const QPointer<LandmarkCommands> self(this);
    const QPointer<LandmarkDialog> dialog = new LandmarkDialog(*found, store.Categories(), Parent());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog)
        return false;
    const Landmark edited = dialog->Result();
    delete dialog.data();
    // The landmark may have gone while the dialog was open (its marker file changed).
    return accepted && store.Find(id) && store.Update(edited);
}

bool LandmarkCommands::Delete(quint64 id) {
    const Landmark* found = store.Find(id);
    if (!found)
        return false;
    const QString question = (found->kind == LandmarkKind::Note ? tr("Delete the note \"%1\"?")
                                                                : tr("Delete the landmark \"%1\"?"))
                                 .arg(ShownName(*found));
    const QPointer<LandmarkCommands> self(this);
    return prompts.AskYesNo(question, tr("Landmarks")) && self && store.Remove(id);
}

bool LandmarkCommands::MoveTo(quint64 id, QPoint viewPoint) {
    const Landmark* found = store.Find(id);
    if (!found)
        return false;
    Landmark moved = *found;
    const QPoint world = view.ViewToWorld(viewPoint);
    moved.facet = view.ShownFacet();
    moved.x = world.x();
    moved.y = world.y();
    KeepInside(moved);
    return store.Update(moved);
}

void LandmarkCommands::Share(quint64 id) {
    if (const Landmark* found = store.Find(id))
        channel.Services().sender->SendLine(Commands::ActMsg(channel.Name(), LandmarkShareAction(*found)));
}

void LandmarkCommands::AddLandmarksMenu(QMenu* parentMenu) {
    QMenu* menu = parentMenu->addMenu(tr("Land&marks"));
    // Checked: shown on the maps.
    auto addChecks = [this](QMenu* list, const QStringList& names, const QString& key) {
        const QSet<QString> hidden = ReadNames(profile, key);
        for (const QString& name : names) {
            QAction* action = list->addAction(EscapeMnemonic(name.left(kShownName)));
            action->setCheckable(true);
            action->setChecked(!hidden.contains(name));
            connect(action, &QAction::toggled, this,
                    [this, key, name](bool shown) { ToggleHidden(key, name, !shown); });
        }
        if (names.isEmpty())
            list->addAction(tr("(none)"))->setEnabled(false);
    };
    QStringList sets;
    bool ownSets = false;
    for (const LandmarkSet& set : store.Sets()) {
        sets.append(set.name);
        ownSets = ownSets || set.own;
    }
    addChecks(menu->addMenu(tr("&Sets")), sets, kHiddenSets);
    addChecks(menu->addMenu(tr("&Categories")), store.Categories(), kHiddenCategories);
    menu->addSeparator();
    menu->addAction(tr("&Import Marker File..."), this, &LandmarkCommands::ImportMarkerFile);
    menu->addAction(tr("&Export Set..."), this, &LandmarkCommands::ExportSet)->setEnabled(ownSets);
    menu->addAction(tr("Marker &Folder..."), this, &LandmarkCommands::ChooseMarkerFolder);
    if (!settings.MarkerFolder.isEmpty())
        menu->addAction(tr("&No Marker Folder"), this, [this] {
            settings.MarkerFolder.clear();
            store.SetMarkerFolder({});
        });
}

void LandmarkCommands::ToggleHidden(const QString& key, const QString& name, bool hidden) {
    QSet<QString> names = ReadNames(profile, key);
    if (hidden)
        names.insert(name);
    else
        names.remove(name);
    WriteNames(profile, key, names);
    ApplyHidden(store, profile);
}

void LandmarkCommands::ImportMarkerFile() {
    const QPointer<LandmarkCommands> self(this);
    const QString path = QFileDialog::getOpenFileName(Parent(), tr("Import Marker File"), {},
                                                      tr("Marker files (*.csv *.txt);;All files (*)"));
    if (!self || path.isEmpty())
        return;
    const MarkerFileResult result = store.Import(path, QFileInfo(path).completeBaseName());
    if (!result.error.isEmpty()) {
        prompts.MessageBox(result.error, tr("Import Marker File"));
        return;
    }
    const int count = int(result.items.size());
    QString text = count == 1 ? tr("1 marker imported.") : tr("%1 markers imported.").arg(count);
    if (result.skipped > 0)
        text += QLatin1Char('\n') + SkippedLinesText(result);
    prompts.MessageBox(text, tr("Import Marker File"));
}

void LandmarkCommands::ExportSet() {
    QStringList own;
    for (const LandmarkSet& set : store.Sets())
        if (set.own)
            own.append(set.name);
    if (own.isEmpty())
        return;
    const QPointer<LandmarkCommands> self(this);
    bool chosen = true;
    const QString set = own.size() == 1 ? own.front()
                                        : QInputDialog::getItem(Parent(), tr("Export Set"), tr("&Set:"), own, 0,
                                                                false, &chosen);
    if (!self || !chosen)
        return;
    const QString path = QFileDialog::getSaveFileName(Parent(), tr("Export Set"), set + QStringLiteral(".csv"),
                                                      tr("Marker files (*.csv);;All files (*)"));
    if (!self || path.isEmpty())
        return;
    QString error;
    if (!store.Export(set, path, &error))
        prompts.MessageBox(error, tr("Export Set"));
}

void LandmarkCommands::ChooseMarkerFolder() {
    const QPointer<LandmarkCommands> self(this);
    const QString folder =
        QFileDialog::getExistingDirectory(Parent(), tr("Marker Folder"), settings.MarkerFolder);
    if (!self || folder.isEmpty())
        return;
    settings.MarkerFolder = folder; // saved with the other settings
    store.SetMarkerFolder(folder);
}
