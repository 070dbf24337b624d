#include "map/MapWindow.h"
#include "chat/ChannelState.h"
#include "common/ProfileStore.h"
#include "common/WireText.h"
#include "map/MapFilterTree.h"
#include "map/MapServices.h"
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

MapWindow::MapWindow(ChannelState& channel, MapPack& pack, const MapServices& services, QWidget* parent)
    : QWidget(parent), channel(channel) {
    setWindowTitle(EscapeWindowTitle(DecodeWireText(Title())));
    shared.alwaysTrackEveryone =
        services.profile->GetInt(QStringLiteral("Filters"), QStringLiteral("AlwaysTrackEveryone"), 0) == 1;

    splitter = new QSplitter(Qt::Horizontal);
    view = new MapView(channel, pack, services, shared);
    filterPane = new MapFilterTree(channel, *view, services);
    view->SetFilter(filterPane);
    splitter->addWidget(filterPane);
    splitter->addWidget(view);
    splitter->setStretchFactor(1, 1);
    filterPane->hide();

    controlBar = new QWidget;
    auto* controls = new QHBoxLayout(controlBar);
    controls->setContentsMargins(4, 2, 4, 2);
    auto* filters = new QPushButton(tr("Map Filters"));
    auto* tools = new QPushButton(tr("Show Map Tools"));
    auto* properties = new QPushButton(tr("Properties"));
    auto* autoCentre = new QCheckBox(tr("Auto Center"));
    for (QWidget* control : std::initializer_list<QWidget*>{filters, tools, properties, autoCentre})
        controls->addWidget(control);
    controls->addStretch();

    toolPanel = new QLabel(tr("Map\nToolbar\nto be used for future\nMap Drawing\nfunctions\n"));
    toolPanel->setFixedWidth(toolPanel->sizeHint().width() + 8);
    toolPanel->hide();

    auto* body = new QHBoxLayout;
    body->addWidget(toolPanel);
    body->addWidget(splitter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(controlBar);
    layout->addLayout(body, 1);

    auto toggleTools = [this] { toolPanel->setVisible(toolPanel->isHidden()); };
    connect(filters, &QPushButton::clicked, this, &MapWindow::ToggleFilterPane);
    connect(view->filterAction, &QAction::triggered, this, &MapWindow::ToggleFilterPane);
    connect(tools, &QPushButton::clicked, this, toggleTools);
    connect(view->toolsAction, &QAction::triggered, this, toggleTools);
    connect(view->controlBarAction, &QAction::triggered, this,
            [this] { controlBar->setVisible(controlBar->isHidden()); });
    properties->setEnabled(view->propertiesAction->isEnabled());
    connect(properties, &QPushButton::clicked, view->propertiesAction, &QAction::trigger);
    autoCentre->setChecked(view->autoCentre);
    connect(autoCentre, &QCheckBox::clicked, view->autoCentreAction, &QAction::trigger);
    connect(view->autoCentreAction, &QAction::toggled, autoCentre, &QCheckBox::setChecked);
    setFocusProxy(view);
}

QByteArray MapWindow::Title() const {
    return channel.MapTitle();
}

void MapWindow::ToggleFilterPane() {
    filterPane->setVisible(filterPane->isHidden());
    if (filterPane->isVisible()) {
        const int total = splitter->width();
        splitter->setSizes({total / 2, total - total / 2});
    }
}
