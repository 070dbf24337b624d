/*
 * Builds a map view's actions once, wires each to a view operation, and assembles a fresh context
 * menu from them whenever the view emits MenuRequested. The actions belong to this object and are
 * shared by every menu, so a menu only lists them; its greyed placeholders are the menu's own.
 * UpdateActions copies the view's style, auto-centre, tracking, bug-report and facet state into
 * the checks, and runs at construction, on FollowChanged and OptionsChanged, and before each menu
 * is built.
 */
#include "map/MapCommands.h"
#include "chat/ChannelMember.h"
#include "common/WireText.h"
#include "map/LandmarkCommands.h"
#include "map/MapView.h"
#include <QAction>
#include <QActionGroup>
#include <QMenu>

MapCommands::MapCommands(MapView& view, QWidget& window) : QObject(&window), view(view), window(window) {
    clothMapAction = AddCommand(tr("&Clothmap\tCtrl-Y"), QKeySequence(tr("Ctrl+Y")));
    overviewAction = AddCommand(tr("O&verview\tCtrl-U"), QKeySequence(tr("Ctrl+U")));
    relativeAction = AddCommand(tr("Relativ&e\tCtrl-I"), QKeySequence(tr("Ctrl+I")));
    // The three map styles form one exclusive group, so checking one unchecks the others.
    auto* styles = new QActionGroup(this);
    for (QAction* action : {clothMapAction, overviewAction, relativeAction}) {
        action->setCheckable(true);
        styles->addAction(action);
    }
    connect(clothMapAction, &QAction::triggered, &view, [&view] { view.SetStyle(ClothMapStyle); });
    connect(overviewAction, &QAction::triggered, &view, [&view] { view.SetStyle(OverviewStyle); });
    connect(relativeAction, &QAction::triggered, &view, [&view] { view.SetStyle(RelativeStyle); });
    zoomInAction = AddCommand(tr("Zoom &In\t+"), QKeySequence(Qt::Key_Plus));
    zoomOutAction = AddCommand(tr("Zoom &Out\t-"), QKeySequence(Qt::Key_Minus));
    connect(zoomInAction, &QAction::triggered, &view, [&view] { view.ZoomOctaves(1); });
    connect(zoomOutAction, &QAction::triggered, &view, [&view] { view.ZoomOctaves(-1); });
    autoCentreAction = AddCommand(tr("Auto &Center\tCtrl-A"), QKeySequence(tr("Ctrl+A")));
    autoCentreAction->setCheckable(true);
    connect(autoCentreAction, &QAction::triggered, &view, &MapView::ToggleAutoCentre);
    followAction = AddCommand(tr("&Follow"), {});
    connect(followAction, &QAction::triggered, &view, [&view] {
        // Follow acts on the first member at menuPoint, the point the menu was opened for; with no
        // member there it does nothing.
        const auto members = view.MembersAt(view.menuPoint);
        if (!members.empty())
            view.Follow(members.front());
    });
    radarAction = AddCommand(tr("&Radar Mode\tCtrl-R"), QKeySequence(tr("Ctrl+R")));
    // Radar Mode is listed in the menu but stays disabled.
    radarAction->setEnabled(false);
    quickMarkAction = AddCommand(tr("&Quick Mark\tCtrl-M"), QKeySequence(tr("Ctrl+M")));
    connect(quickMarkAction, &QAction::triggered, &view, [&view] { view.PlaceQuickMark(view.menuPoint); });
    removeQuickMarkAction = AddCommand(tr("&Remove Quick Mark"), {});
    connect(removeQuickMarkAction, &QAction::triggered, &view, &MapView::RemoveQuickMark);
    trackEveryoneAction = AddCommand(tr("&Always Track Everyone"), {});
    trackEveryoneAction->setCheckable(true);
    connect(trackEveryoneAction, &QAction::triggered, &view, &MapView::SetAlwaysTrackEveryone);
    gotoAction = AddCommand(tr("&Goto\tCtrl-G"), QKeySequence(tr("Ctrl+G")));
    connect(gotoAction, &QAction::triggered, &view, &MapView::GotoMenuPoint);
    reportBugAction = AddCommand(tr("Report Bug &At.."), {});
    connect(reportBugAction, &QAction::triggered, &view, &MapView::ReportBugAtMenuPoint);
    newMapAction = AddCommand(tr("New &Map..."), {});
    connect(newMapAction, &QAction::triggered, &view, &MapView::RequestNewMap);
    toolsAction = AddCommand(tr("Map &Tools"), {});
    filterAction = AddCommand(tr("Map &Filter"), {});
    controlBarAction = AddCommand(tr("Map Control &Bar"), {});
    propertiesAction = AddCommand(tr("Map &Properties"), {});
    connect(propertiesAction, &QAction::triggered, &view, &MapView::OpenProperties);
    // Follow My Facet and one action per facet share one exclusive group; facetActions is filled
    // in facet order, so facetActions[facet] is that facet's action.
    auto* facets = new QActionGroup(this);
    followMyFacetAction = AddCommand(tr("Follow My &Facet"), {});
    connect(followMyFacetAction, &QAction::triggered, &view, [&view] { view.PickFacet(MapView::kMyFacet); });
    facets->addAction(followMyFacetAction);
    for (int facet = 0; facet < kFacetCount; ++facet) {
        QAction* action = AddCommand(FacetName(facet), {});
        connect(action, &QAction::triggered, &view, [&view, facet] { view.PickFacet(facet); });
        facets->addAction(action);
        facetActions.append(action);
    }
    // Checkable is set once all facet actions are in the group, for the whole group at once.
    for (QAction* action : facets->actions())
        action->setCheckable(true);
    connect(&view, &MapView::MenuRequested, this, &MapCommands::OpenContextMenu);
    connect(&view, &MapView::FollowChanged, this, &MapCommands::UpdateActions);
    connect(&view, &MapView::OptionsChanged, this, &MapCommands::UpdateActions);
    UpdateActions();
}

QAction* MapCommands::AddCommand(const QString& text, const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    // Only actions with a shortcut are put on the window; the others are reached through the menu
    // alone. The text after a tab is what the menu shows as the shortcut.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        window.addAction(action);
    }
    return action;
}

void MapCommands::UpdateActions() {
    clothMapAction->setChecked(view.style == ClothMapStyle);
    overviewAction->setChecked(view.style == OverviewStyle);
    relativeAction->setChecked(view.style == RelativeStyle);
    autoCentreAction->setChecked(view.AutoCentre());
    trackEveryoneAction->setChecked(view.AlwaysTrackEveryone());
    reportBugAction->setVisible(view.CanReportBugs());
    followMyFacetAction->setChecked(view.FacetChoice() == MapView::kMyFacet);
    for (int facet = 0; facet < kFacetCount; ++facet)
        facetActions[facet]->setChecked(view.FacetChoice() == facet);
}

QMenu* MapCommands::CreateContextMenu() {
    UpdateActions();
    // The menu is a child of the view. Placeholders added by text belong to it, while the shared
    // actions are only listed.
    auto* menu = new QMenu(&view);
    auto disabled = [](QMenu* parent, const QString& text) { parent->addAction(text)->setEnabled(false); };
    // On a member's label or dot the menu starts with following it.
    const auto members = view.MembersAt(view.menuPoint);
    if (!members.empty()) {
        // The nick is decoded from wire text and its ampersands escaped, so it shows as typed
        // instead of forming a mnemonic.
        followAction->setText(tr("&Follow %1").arg(EscapeMnemonic(DecodeWireText(members.front()->nick))));
        menu->addAction(followAction);
        menu->addSeparator();
    }
    menu->addAction(zoomInAction);
    menu->addAction(zoomOutAction);
    menu->addAction(autoCentreAction);
    menu->addAction(radarAction);
    // The window's own commands follow Radar Mode; an empty list adds nothing.
    menu->addActions(windowActions);
    menu->addSeparator();
    menu->addAction(quickMarkAction);
    QMenu* war = menu->addMenu(tr("&War Mode"));
    disabled(war, tr("&Join War"));
    QMenu* requests = war->addMenu(tr("R&equests"));
    for (const QString& text :
         {tr("&Pickup Needed"), tr("&Reinforcements"), tr("&Spy Report"), tr("S&tatus Report")})
        disabled(requests, text);
    QMenu* orders = war->addMenu(tr("&Issue Orders"));
    for (const QString& text :
         {tr("&Move Here..."), tr("&Attack at..."), tr("&Retreat to..."), tr("&Investigate...")})
        disabled(orders, text);
    QMenu* misc = menu->addMenu(tr("&Misc"));
    // Landmark commands fill Misc when the view has them; otherwise greyed Landmark and General
    // Note entries keep the menu's shape.
    if (LandmarkCommands* landmarks = view.Landmarks()) {
        landmarks->AddToMenu(misc, view.menuPoint);
    } else {
        disabled(misc, tr("&Landmark"));
        disabled(misc, tr("General &Note"));
    }
    misc->addAction(removeQuickMarkAction);
    misc->addAction(trackEveryoneAction);
    menu->addAction(gotoAction);
    menu->addAction(reportBugAction);
    QMenu* navigate = menu->addMenu(tr("Auto&Navigate"));
    disabled(navigate, tr("By S&hip to...\tCtrl-N"));
    disabled(navigate, tr("By Land to...\tShift+Ctrl N"));
    menu->addSeparator();
    menu->addAction(newMapAction);
    QMenu* type = menu->addMenu(tr("Map T&ype"));
    type->addActions({clothMapAction, overviewAction, relativeAction});
    QMenu* facet = menu->addMenu(tr("Fac&et"));
    facet->addAction(followMyFacetAction);
    facet->addSeparator();
    facet->addActions(facetActions);
    QMenu* bars = menu->addMenu(tr("Map To&olbars"));
    bars->addActions({toolsAction, filterAction, controlBarAction});
    // The landmarks submenu appears only when the view has landmark commands.
    if (LandmarkCommands* landmarks = view.Landmarks())
        landmarks->AddLandmarksMenu(menu);
    menu->addAction(propertiesAction);
    return menu;
}

void MapCommands::OpenContextMenu(QPoint at) {
    QMenu* menu = CreateContextMenu();
    // A new menu is built for every request, so WA_DeleteOnClose frees each one after it closes.
    // It pops up five pixels right of and below the point.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view.mapToGlobal(at + QPoint(5, 5)));
}
