#include "app/MainWindow.h"
#include "app/QuickSwitch.h"
#include "common/AppSettings.h"
#include "common/WireText.h"
#include "console/ServerConsole.h"
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {
constexpr char kBuildDate[] = "Oct 16 1998";
} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Vantor"));
    mdiArea = new QMdiArea(this);
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::OnSubWindowActivated);

    statusPane = new QLabel(this);
    statusPane->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(statusPane, 1);
    SetStatusText(tr("Ready"));

    CreateBars();
    CreateMenus();
    // The version bar's button is the "Macro Panel" command under its own caption.
    connect(macrosButton, &QToolButton::clicked, macroPanelAction, &QAction::trigger);
    connect(macroPanelAction, &QAction::enabledChanged, macrosButton, &QWidget::setEnabled);
    macrosButton->setEnabled(macroPanelAction->isEnabled());
    RestorePlacement(QByteArray());
}

MainWindow::~MainWindow() {
    // Child windows go first, while the tab bar and the bookkeeping they update still exist.
    delete mdiArea;
}

void MainWindow::CreateBars() {
    versionBar = addToolBar(tr("&Toolbar"));
    versionBar->setObjectName(QStringLiteral("versionBar"));
    auto* version = new QLabel(
        QStringLiteral("Vantor Version %1 %2  %3")
            .arg(QLatin1String(kProgramVersion), QLatin1String(kBuildDate), QLatin1String(kWebPage)),
        versionBar);
    version->setTextFormat(Qt::PlainText);
    version->setContentsMargins(6, 0, 12, 0);
    versionBar->addWidget(version);
    macrosButton = new QToolButton(versionBar);
    macrosButton->setText(tr("Macros"));
    macrosButton->setFocusPolicy(Qt::NoFocus);
    versionBar->addWidget(macrosButton);

    addToolBarBreak();
    switchBar = addToolBar(tr("&QuickSwitch"));
    switchBar->setObjectName(QStringLiteral("quickSwitchBar"));
    quickSwitch = new QuickSwitch(switchBar);
    switchBar->addWidget(quickSwitch);
    connect(quickSwitch, &QuickSwitch::ActivateWindow, this, &MainWindow::ActivateChild);
}

void MainWindow::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    startupClientAction = file->addAction(tr("&Startup Client"));
    startupClientAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connectAction = file->addAction(tr("&Connect"));
    attachAction = file->addAction(tr("&Attach to UO"));
    attachAction->setShortcut(QKeySequence(Qt::Key_F5));
    launchGameAction = file->addAction(tr("Launch &Game"));
    gameCommandAction = file->addAction(tr("Game Comma&nd..."));
    useMacrosAction = file->addAction(tr("Use &Macros"));
    useMacrosAction->setShortcut(QKeySequence(Qt::Key_F7));
    useMacrosAction->setCheckable(true);
    debugModeAction = file->addAction(tr("&Debug Mode"));
    debugModeAction->setCheckable(true);
    showBugListAction = file->addAction(tr("&Show BugList"));
    file->addSeparator();
    exitAction = file->addAction(tr("E&xit"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    // Edit commands act on whichever text field has the keyboard focus.
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    const struct {
        const char* text;
        const char* slot;
        QList<QKeySequence> keys;
    } editCommands[] = {
        {QT_TR_NOOP("&Undo"),
         "undo",
         {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
        {QT_TR_NOOP("Cu&t"),
         "cut",
         {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {QT_TR_NOOP("&Copy"),
         "copy",
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {QT_TR_NOOP("&Paste"),
         "paste",
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
    };
    for (const auto& command : editCommands) {
        QAction* action = edit->addAction(tr(command.text));
        action->setShortcuts(command.keys);
        const char* slot = command.slot;
        connect(action, &QAction::triggered, this, [slot] {
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
                QMetaObject::invokeMethod(focus, slot);
        });
    }

    QMenu* view = menuBar()->addMenu(tr("&View"));
    viewMenu = view;
    QAction* switchToggle = switchBar->toggleViewAction();
    switchToggle->setText(tr("&QuickSwitch"));
    view->addAction(switchToggle);
    QAction* versionToggle = versionBar->toggleViewAction();
    versionToggle->setText(tr("&Toolbar"));
    view->addAction(versionToggle);
    QAction* statusToggle = view->addAction(tr("&Status Bar"));
    statusToggle->setCheckable(true);
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
    macroPanelAction = view->addAction(tr("Macro &Panel"));
    macroPanelAction->setShortcut(QKeySequence(Qt::Key_F2));
    macroPanelAction->setCheckable(true);
    mentionsAction = view->addAction(tr("&Mentions"));
    view->addSeparator();
    preferencesAction = view->addAction(tr("&Preferences"));

    QMenu* window = menuBar()->addMenu(tr("&Window"));
    window->addAction(tr("&Cascade"), mdiArea, &QMdiArea::cascadeSubWindows);
    window->addAction(tr("&Tile"), mdiArea, &QMdiArea::tileSubWindows);
    window->addAction(tr("&Arrange Icons"), this, [this] {
        // Minimised windows line up along the bottom, as icons did.
        int x = 0;
        for (QMdiSubWindow* sub : mdiArea->subWindowList())
            if (sub->isMinimized()) {
                sub->move(x, mdiArea->viewport()->height() - sub->height());
                x += sub->width();
            }
    });
    QAction* next = window->addAction(tr("Next Pane"), mdiArea, &QMdiArea::activateNextSubWindow);
    next->setShortcut(QKeySequence(Qt::Key_F6));
    QAction* previous = window->addAction(tr("Previous Pane"), mdiArea, &QMdiArea::activatePreviousSubWindow);
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    aboutAction = help->addAction(tr("&About Vantor..."));
}

void MainWindow::AddChildWindow(QWidget* child, const QString& tabName, ChildKind kind, bool inFront) {
    QMdiSubWindow* previous = mdiArea->activeSubWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    child->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    kinds.insert(child, kind);
    quickSwitch->AddTab(tabName, child);
    connect(child, &QObject::destroyed, this, [this, child] {
        kinds.remove(child);
        quickSwitch->RemoveTab(child);
        emit ChildClosed(child);
    });
    // New windows open at a comfortable size, cascaded from the previous one.
    const QSize area = mdiArea->viewport()->size();
    sub->resize(qMax(520, area.width() * 2 / 3), qMax(340, area.height() * 2 / 3));
    const int offset = 24 * ((mdiArea->subWindowList().size() - 1) % 8);
    sub->move(offset, offset);
    sub->show();
    if (inFront || !previous) {
        ActivateChild(child);
        return;
    }
    // Opened by someone else: the player's window keeps the front and the keyboard.
    mdiArea->setActiveSubWindow(previous);
    if (focus)
        focus->setFocus();
    quickSwitch->MarkTab(child, 1);
}

void MainWindow::AddChild(QWidget* child, const QString& tabName, ChildWindowHost::Kind kind, bool inFront) {
    AddChildWindow(child, tabName,
                   kind == ChildWindowHost::Kind::Channel ? ChildKind::Channel : ChildKind::Query, inFront);
}

void MainWindow::RestorePlacement(const QByteArray& saved) {
    if (saved.isEmpty() || !restoreGeometry(QByteArray::fromBase64(saved)))
        resize(1000, 720);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Room for the window manager's frame, which is not known before the window is shown.
    const QRect available = screen->availableGeometry().adjusted(0, 0, -16, -48);
    resize(size().boundedTo(available.size()));
    if (!available.contains(QRect(pos(), size()))) {
        QRect placed(QPoint(), size());
        placed.moveCenter(available.center());
        move(placed.topLeft());
    }
}

QMdiSubWindow* MainWindow::SubWindowOf(const QWidget* child) const {
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (sub->widget() == child)
            return sub;
    return nullptr;
}

void MainWindow::ActivateChild(QWidget* child) {
    if (QMdiSubWindow* sub = SubWindowOf(child)) {
        if (sub->isMinimized())
            sub->showNormal();
        else if (sub->isHidden())
            sub->show();
        mdiArea->setActiveSubWindow(sub);
        child->setFocus();
    }
}

void MainWindow::RemoveChild(QWidget* child) {
    QMdiSubWindow* sub = SubWindowOf(child);
    delete (sub ? static_cast<QWidget*>(sub) : child);
}

bool MainWindow::IsActiveChild(const QWidget* child) const {
    QMdiSubWindow* active = mdiArea->activeSubWindow();
    return active && active->widget() == child && active->isVisible();
}

void MainWindow::RenameChild(QWidget* child, const QString& tabName) {
    quickSwitch->RenameTab(child, tabName);
}

void MainWindow::SetChildTitle(QWidget* child, const QString& title) {
    child->setWindowTitle(EscapeWindowTitle(title));
}

void MainWindow::MarkActivity(QWidget* child, int level) {
    MarkTab(child, IsActiveChild(child) ? -1 : level);
}

ConsoleActions MainWindow::ConsoleCommands() const {
    return {connectAction, attachAction, preferencesAction, useMacrosAction};
}

void MainWindow::MarkTab(QWidget* child, int level) {
    quickSwitch->MarkTab(child, level);
}

QList<QWidget*> MainWindow::Children(ChildKind kind) const {
    QList<QWidget*> result;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        if (it.value() == kind)
            result.append(it.key());
    return result;
}

void MainWindow::SetStatusText(const QString& text) {
    statusPane->setText(text);
}

QString MainWindow::StatusText() const {
    return statusPane->text();
}

void MainWindow::OnSubWindowActivated(QMdiSubWindow* window) {
    if (!window || !window->widget())
        return;
    quickSwitch->SelectTab(window->widget());
    quickSwitch->MarkTab(window->widget(), -1);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Maps first, then channels (each sends its part), then everything else with the frame.
    for (ChildKind kind : {ChildKind::Map, ChildKind::Channel})
        for (QWidget* child : Children(kind))
            if (QMdiSubWindow* sub = SubWindowOf(child))
                sub->close();
    QMainWindow::closeEvent(event);
}
