/*
 * Keeps the map's filter as a one-column tree: Players with a child per shard and members filed
 * under their shard, and object groups beside it. Each entry's check state is a data role that
 * SetCheck keeps in step with its ancestors' marks for something ticked below. A member is shown
 * only while its entry and every ancestor are ticked. entryOf and memberOf link members and
 * entries both ways, untickedNicks holds unticked choices for members not present, and Choices and
 * RestoreChoices turn the checks into strings and back. Hovering a member entry puts its position
 * in the status bar and draws a red line to it on the map.
 */
#include "map/MapFilterTree.h"
#include "chat/ChannelState.h"
#include "common/ChildWindowHost.h"
#include "common/WireText.h"
#include "game/Sextant.h"
#include "game/ShardNames.h"
#include "map/MapCommands.h"
#include "map/MapFilterIcons.h"
#include "map/MapServices.h"
#include "map/MapText.h"
#include "map/MapView.h"
#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <functional>

namespace {
constexpr int kCheckRole = MapFilterTree::CheckRole;
constexpr int kCheckWidth = 16; // the check box left of each entry's picture
constexpr int kGroupPicture = 0, kShardPicture = 2, kMemberPicture = 4;

// The icons are built on first use. The clamp turns a missing role, read as 0, or any stray value
// into a valid box.
const QIcon& CheckIcon(int state) {
    static const std::array<QIcon, 4> icons{FilterCheckIcon(1), FilterCheckIcon(2), FilterCheckIcon(3),
                                            FilterCheckIcon(4)};
    return icons[std::clamp(state, 1, 4) - 1];
}

// Draws the entry's check box in front of its picture and text.
class CheckBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The 14 × 14 box sits one pixel in from the left and is centred on the row. The rest of
        // the row is shifted right by kCheckWidth, so the picture and text follow the box.
        const QRect box(option.rect.left() + 1, option.rect.center().y() - 6, 14, 14);
        CheckIcon(index.data(kCheckRole).toInt()).paint(painter, box);
        QStyleOptionViewItem rest(option);
        rest.rect.setLeft(option.rect.left() + kCheckWidth);
        QStyledItemDelegate::paint(painter, rest, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 16 high so the box fits.
        return {size.width() + kCheckWidth, std::max(size.height(), 16)};
    }
};

// The red line from the tree to a member on the map, drawn above the whole window.
class LineOverlay : public QWidget {
public:
    explicit LineOverlay(QWidget* host) : QWidget(host) {
        // Mouse events pass through, so the line never blocks the widgets under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void Show(QLine shown) {
        line = shown;
        // The overlay is sized to the whole host on each show, so it keeps up with window resizes.
        setGeometry(parentWidget()->rect());
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(line);
    }

private:
    QLine line;
};

} // namespace

MapFilterTree::MapFilterTree(ChannelState& channel, MapView& view, MapCommands& commands,
                             const MapServices& services, QWidget* parent)
    : QTreeWidget(parent), view(view), commands(commands), services(services) {
    setHeaderHidden(true);
    setColumnCount(1);
    setItemDelegate(new CheckBoxDelegate(this));
    setMouseTracking(true);
    setIconSize({15, 15});
    // Players is ticked, and so is the current shard's entry when its name is found. Trace:
    // Players goes from Unticked to Ticked, then ticking the shard walks up and turns Players into
    // TickedBelow.
    QTreeWidgetItem* players = AddEntry(nullptr, tr("Players"), kMemberPicture);
    AddEntry(AddEntry(nullptr, tr("Global Objects"), kGroupPicture), tr("Common"), kGroupPicture);
    AddEntry(AddEntry(nullptr, tr("Channel Objects"), kGroupPicture), tr("Common"), kGroupPicture);
    AddEntry(nullptr, tr("Local Objects"), kGroupPicture);
    // ShardNames ends with an empty name.
    for (int i = 0; ShardNames[i][0] != '\0'; ++i)
        AddEntry(players, QString::fromLatin1(ShardNames[i]), kShardPicture);
    SetCheck(players, Tick);
    if (QTreeWidgetItem* shard = ShardEntry(ShardName(services.shardIndex())))
        SetCheck(shard, Tick);
    players->setExpanded(true);
    // When a member leaves the channel, its entry is removed and menuMember is cleared if it
    // pointed at that member.
    connect(&channel, &ChannelState::MemberRemoved, this, &MapFilterTree::ForgetMember);
}

MapFilterTree::~MapFilterTree() {
    // The overlay is a child of the window, not of this tree, so it is deleted here.
    delete lineOverlay;
}

QTreeWidgetItem* MapFilterTree::AddEntry(QTreeWidgetItem* parent, const QString& text, int picture) {
    auto* entry = new QTreeWidgetItem({text});
    entry->setData(0, kCheckRole, Unticked);
    // Any picture number other than the group or shard one gets the member figure.
    entry->setIcon(0, FilterPictureIcon(picture == kGroupPicture   ? FilterPicture::Group
                                        : picture == kShardPicture ? FilterPicture::Shard
                                                                   : FilterPicture::Member));
    if (parent)
        parent->addChild(entry);
    else
        addTopLevelItem(entry);
    return entry;
}

QTreeWidgetItem* MapFilterTree::ShardEntry(const QString& name) const {
    QTreeWidgetItem* players = Players();
    // Shard entries are searched linearly by text; an empty name matches nothing.
    for (int i = 0; !name.isEmpty() && i < players->childCount(); ++i)
        if (players->child(i)->text(0) == name)
            return players->child(i);
    return nullptr;
}

int MapFilterTree::CheckOf(const QTreeWidgetItem* entry) {
    return entry->data(0, kCheckRole).toInt();
}

bool MapFilterTree::IsTicked(const QTreeWidgetItem* entry) {
    const int state = CheckOf(entry);
    return state == Ticked || state == TickedBelow;
}

void MapFilterTree::SetCheck(QTreeWidgetItem* entry, int operation) {
    const int state = CheckOf(entry);
    const bool below = state == UntickedBelow || state == TickedBelow;
    // The below mark survives Tick, Untick and Toggle. Tick and Untick return early when nothing
    // would change, so the ancestors are not touched.
    bool ticked = IsTicked(entry);
    switch (operation) {
    case Tick:
        if (ticked)
            return;
        ticked = true;
        break;
    case Untick:
        if (!ticked)
            return;
        ticked = false;
        break;
    case Toggle:
        ticked = !ticked;
        break;
    // Derive, or any other operation, keeps the tick and recomputes the mark from the children. A
    // child counts when it is not Unticked, so a mark from deeper down carries up.
    default: {
        bool childBelow = false;
        for (int i = 0; i < entry->childCount(); ++i)
            childBelow = childBelow || CheckOf(entry->child(i)) != Unticked;
        entry->setData(0, kCheckRole,
                       ticked ? (childBelow ? TickedBelow : Ticked)
                              : (childBelow ? UntickedBelow : Unticked));
        break;
    }
    }
    if (operation != Derive)
        entry->setData(0, kCheckRole,
                       ticked ? (below ? TickedBelow : Ticked) : (below ? UntickedBelow : Unticked));
    // An entry that is ticked or marked puts the mark on every ancestor that lacks it.
    if (CheckOf(entry) != Unticked) {
        for (QTreeWidgetItem* up = entry->parent(); up; up = up->parent())
            if (CheckOf(up) == Unticked || CheckOf(up) == Ticked)
                up->setData(0, kCheckRole, CheckOf(up) == Unticked ? UntickedBelow : TickedBelow);
        return;
    }
    // Otherwise marks are cleared upward until an ancestor still has a child that is not Unticked.
    // The walk stops there, because that ancestor keeps its mark.
    for (QTreeWidgetItem* up = entry->parent(); up; up = up->parent()) {
        for (int i = 0; i < up->childCount(); ++i)
            if (CheckOf(up->child(i)) != Unticked)
                return;
        if (CheckOf(up) == UntickedBelow)
            up->setData(0, kCheckRole, Unticked);
        else if (CheckOf(up) == TickedBelow)
            up->setData(0, kCheckRole, Ticked);
    }
}

bool MapFilterTree::IsEntryShown(const QTreeWidgetItem* entry) {
    // Example: a member entry is shown only when it, its shard and Players are all ticked.
    for (; entry; entry = entry->parent())
        if (!IsTicked(entry))
            return false;
    return true;
}

QTreeWidgetItem* MapFilterTree::FindMemberEntry(const ChannelMember& member) const {
    return entryOf.value(&member);
}

ChannelMember* MapFilterTree::EntryMember(const QTreeWidgetItem* entry) const {
    return memberOf.value(entry);
}

void MapFilterTree::ForgetMember(const ChannelMember* member) {
    RemoveMemberEntry(*member);
    // menuMember is cleared so that a menu still open does not keep pointing at the member that
    // left.
    if (menuMember == member)
        menuMember = nullptr;
}

QTreeWidgetItem* MapFilterTree::AddMember(const ChannelMember& member) {
    // A member whose shard has no entry is filed at the top level.
    QTreeWidgetItem* shard = ShardEntry(ShardName(member.shard));
    QTreeWidgetItem* entry = AddEntry(shard, DecodeWireText(member.nick), kMemberPicture);
    if (member.isMe && shard)
        SetCheck(shard, Tick);
    // A shard's first member shows at once; later the user's folding is kept.
    if (shard && shard->childCount() == 1)
        shard->setExpanded(true);
    // A nick remembered as unticked comes back unticked and leaves the set, since the entry now
    // holds that choice; every other new member starts ticked.
    SetCheck(entry, untickedNicks.remove(entry->text(0)) ? Untick : Tick);
    // The record is the channel's; the entry is only filed under it.
    entryOf.insert(&member, entry);
    memberOf.insert(entry, const_cast<ChannelMember*>(&member));
    return entry;
}

QStringList MapFilterTree::Choices() const {
    QStringList choices;
    // Ticked non-member entries give '+' and their path of texts, such as '+Players/<shard>'. An
    // unticked member gives '-' and its nick, and the nicks of absent members follow.
    std::function<void(const QTreeWidgetItem*, const QString&)> walk = [&](const QTreeWidgetItem* entry,
                                                                           const QString& path) {
        const bool isMember = memberOf.contains(entry);
        if (isMember && !IsTicked(entry))
            choices.append('-' + entry->text(0));
        else if (!isMember && IsTicked(entry))
            choices.append('+' + path);
        for (int i = 0; i < entry->childCount(); ++i)
            walk(entry->child(i), path + '/' + entry->child(i)->text(0));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i), topLevelItem(i)->text(0));
    for (const QString& nick : untickedNicks)
        choices.append('-' + nick);
    return choices;
}

void MapFilterTree::RestoreChoices(const QStringList& choices) {
    // Parents are set before their children, so the children's SetCheck calls afterwards restore
    // the parents' below marks.
    std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* entry,
                                                                     const QString& path) {
        SetCheck(entry, choices.contains('+' + path) ? Tick : Untick);
        for (int i = 0; i < entry->childCount(); ++i)
            walk(entry->child(i), path + '/' + entry->child(i)->text(0));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i), topLevelItem(i)->text(0));
    // The '-' nicks are kept for members added later.
    for (const QString& choice : choices)
        if (choice.startsWith('-'))
            untickedNicks.insert(choice.mid(1));
}

void MapFilterTree::RemoveMemberEntry(const ChannelMember& member) {
    // take drops the member's link in the same step as it returns the entry; deleting the item
    // also detaches it from the tree.
    QTreeWidgetItem* entry = entryOf.take(&member);
    if (!entry)
        return;
    memberOf.remove(entry);
    QTreeWidgetItem* parent = entry->parent();
    delete entry;
    // The entry may have been the only ticked one below its parent.
    if (parent)
        SetCheck(parent, Derive);
}

bool MapFilterTree::IsMemberShown(const ChannelMember& member) const {
    const QTreeWidgetItem* entry = FindMemberEntry(member);
    // A member without an entry is not shown.
    return entry && IsEntryShown(entry);
}

void MapFilterTree::ShowMember(const ChannelMember& member) {
    QTreeWidgetItem* entry = FindMemberEntry(member);
    if (!entry)
        entry = AddMember(member);
    // Ticking the entry and every ancestor makes IsEntryShown true for it.
    for (; entry; entry = entry->parent())
        SetCheck(entry, Tick);
    viewport()->update();
}

void MapFilterTree::ToggleEntry(QTreeWidgetItem* entry) {
    SetCheck(entry, Toggle);
    viewport()->update();
    // The map is repainted too, since the ticks decide which members it draws.
    view.update();
}

QMenu* MapFilterTree::CreateContextMenu() {
    auto* menu = new QMenu(this);
    QAction* follow = menu->addAction(tr("&Follow"));
    // Follow and Always Track are enabled only when the menu was opened on a member entry, and
    // their handlers look the member up again when triggered.
    follow->setEnabled(MenuMember());
    connect(follow, &QAction::triggered, this, [this] {
        if (ChannelMember* live = MenuMember())
            view.Follow(live);
    });
    QAction* track = menu->addAction(tr("Always &Track"));
    track->setCheckable(true);
    ChannelMember* member = MenuMember();
    track->setEnabled(member);
    track->setChecked(member && member->tracked);
    connect(track, &QAction::triggered, this, [this] {
        if (ChannelMember* live = MenuMember()) {
            live->tracked = !live->tracked;
            view.update();
        }
    });
    // The shared Always Track Everyone action belongs to the map commands; its check is refreshed
    // before it is listed.
    commands.UpdateActions();
    menu->addAction(commands.trackEveryoneAction);
    return menu;
}

void MapFilterTree::OpenContextMenu(QPoint at) {
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(at + QPoint(5, 5)));
}

void MapFilterTree::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* entry = itemAt(point);
    if (event->button() == Qt::RightButton) {
        // A right press sets menuMember, which is null off a member entry, and opens the menu
        // without passing the event on, so the selection stays as it was.
        menuMember = EntryMember(entry);
        OpenContextMenu(point);
        return;
    }
    QTreeWidget::mousePressEvent(event);
    // After the base handling, a left press within the first kCheckWidth pixels of the row, where
    // the delegate draws the box, toggles the entry.
    if (event->button() == Qt::LeftButton && entry) {
        const QRect cell = visualItemRect(entry);
        if (point.x() >= cell.left() && point.x() < cell.left() + kCheckWidth)
            ToggleEntry(entry);
    }
}

void MapFilterTree::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    ShowMemberUnderMouse(event->position().toPoint());
}

void MapFilterTree::leaveEvent(QEvent* event) {
    QTreeWidget::leaveEvent(event);
    SetLeaderLine({});
}

void MapFilterTree::ShowMemberUnderMouse(QPoint at) {
    const QTreeWidgetItem* entry = itemAt(at);
    // Only entries two levels below Players, that is a member under its shard, count.
    const bool isMemberEntry = entry && entry->parent() && entry->parent()->parent() == Players();
    const ChannelMember* member = isMemberEntry ? EntryMember(entry) : nullptr;
    if (!member) {
        SetLeaderLine({});
        return;
    }
    const int x = member->position.x, y = member->position.y;
    services.host->SetStatusText(QStringLiteral("%1: (%2 %3) on %4 -- %5")
                                     .arg(DecodeWireText(member->nick))
                                     .arg(x)
                                     .arg(y)
                                     .arg(ShardName(member->shard), FormatSextant(x, y)));
    const QPoint target = view.WorldToView(x, y);
    QWidget* host = window();
    // No line is drawn when the target has a negative coordinate, or when the tree is its own
    // window and has no host to draw over.
    if (target.x() < 0 || target.y() < 0 || host == this) {
        SetLeaderLine({});
        return;
    }
    // Both ends are mapped into the window's coordinates.
    SetLeaderLine({viewport()->mapTo(host, at), view.mapTo(host, target)});
}

void MapFilterTree::SetLeaderLine(QLine line) {
    leaderLine = line;
    if (line.isNull()) {
        if (lineOverlay)
            lineOverlay->hide();
        return;
    }
    // The overlay is made again when there is none or the tree now sits in another window.
    if (!lineOverlay || lineOverlay->parentWidget() != window()) {
        delete lineOverlay;
        lineOverlay = new LineOverlay(window());
    }
    static_cast<LineOverlay*>(lineOverlay.data())->Show(line);
}

void MapFilterTree::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The menu key or Shift+F10 opens the menu at the viewport's origin, and Space toggles the
    // current entry.
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        OpenContextMenu({});
        return;
    }
    if (key == Qt::Key_Space && currentItem()) {
        ToggleEntry(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
