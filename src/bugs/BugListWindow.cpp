#include "bugs/BugListWindow.h"

#include "bugs/AddBugDialog.h"
#include "bugs/BugLine.h"
#include "common/AppSettings.h"
#include "common/ChildWindowHost.h"
#include "common/Clock.h"
#include "common/TimeStamp.h"
#include "common/WireText.h"
#include "net/Commands.h"
#include "net/LineSender.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { When, Where, From, Description };
constexpr int kNickRole = Qt::UserRole; // the reporter's nick as the server sent it

} // namespace

BugListWindow::BugListWindow(BugListServices services, QWidget* parent)
    : QWidget(parent), services(std::move(services)), list(new QTreeWidget(this)),
      toolBar(new QToolBar(tr("Bug Toolbar"), this)), contextMenu(new QMenu(this)) {
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels({tr("when"), tr(".where"), tr("from"), tr("Description")});
    // Time, place and reporter as wide as their widest text; the description takes the rest.
    for (int column = When; column < Description; ++column)
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(Description, 350);
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{tr("End...")}));

    const struct {
        const char* toolText;
        const char* menuText;
        void (BugListWindow::*command)();
    } commands[] = {
        {QT_TR_NOOP("&Add Bug"), QT_TR_NOOP("&Add Bug"), &BugListWindow::AddBug},
        {QT_TR_NOOP("&Delete Bug"), QT_TR_NOOP("&Delete Bug"), &BugListWindow::DeleteBug},
        {QT_TR_NOOP("Chat w/ Reporter"), QT_TR_NOOP("&Query (Chat) w/ user"),
         &BugListWindow::ChatWithReporter},
        {QT_TR_NOOP("Go to Bug &Location"), QT_TR_NOOP("&Goto User (God/GM)"),
         &BugListWindow::GoToBugLocation},
    };
    for (const auto& command : commands) {
        connect(toolBar->addAction(tr(command.toolText)), &QAction::triggered, this, command.command);
        connect(contextMenu->addAction(tr(command.menuText)), &QAction::triggered, this, command.command);
    }
    contextMenu->addSeparator();
    connect(contextMenu->addAction(tr("&Print Bug List")), &QAction::triggered, this,
            &BugListWindow::PrintList);
    QAction* toolBarToggle = toolBar->toggleViewAction();
    toolBarToggle->setText(tr("Bug Tool&bar"));
    contextMenu->addAction(toolBarToggle);

    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowContextMenu(list->viewport()->mapToGlobal(pos)); });
    auto* keyboardMenu = new QAction(this);
    keyboardMenu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    keyboardMenu->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(keyboardMenu);
    connect(keyboardMenu, &QAction::triggered, this, [this] {
        const QRect item = list->visualItemRect(list->currentItem());
        ShowContextMenu(list->viewport()->mapToGlobal(item.isValid() ? item.center() : QPoint(8, 8)));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(list);
    setFocusProxy(list);
}

void BugListWindow::AddBugLine(const QByteArray& text) {
    const std::optional<BugEntry> entry = ParseBugLine(text);
    if (!entry)
        return;
    const QString when = TimeOfDayText(services.clock.TimeOfDay(), services.settings.ClassicTimestamps);
    auto* item =
        new QTreeWidgetItem(QStringList{when, DecodeWireText(entry->x + ' ' + entry->y),
                                        DecodeWireText(entry->nick), DecodeWireText(entry->description)});
    item->setData(From, kNickRole, entry->nick);
    list->insertTopLevelItem(list->topLevelItemCount() - 1, item);
    if (list->topLevelItemCount() - 1 > kMaxEntries)
        delete list->takeTopLevelItem(0);
    services.host.SetChildTitle(this, QStringLiteral("2TA Buglist"));
    services.host.MarkActivity(this, 0);
}

QTreeWidgetItem* BugListWindow::FocusedEntry() const {
    QTreeWidgetItem* item = list->currentItem();
    const int index = item ? list->indexOfTopLevelItem(item) : -1;
    return index >= 0 && index < list->topLevelItemCount() - 1 ? item : nullptr;
}

void BugListWindow::AddBug() {
    const std::optional<QString> description = AddBugDialog::Ask(this);
    if (!description)
        return;
    const WorldPosition position = services.ownPosition();
    services.sender.SendLine(Commands::BugListReport(position.x, position.y, description->toUtf8()));
}

void BugListWindow::DeleteBug() {
    delete FocusedEntry();
}

void BugListWindow::ChatWithReporter() {
    if (QTreeWidgetItem* entry = FocusedEntry())
        services.openQuery(entry->data(From, kNickRole).toByteArray());
}

void BugListWindow::GoToBugLocation() {
    QTreeWidgetItem* entry = FocusedEntry();
    if (!entry)
        return;
    if (const auto line = BugGotoText(services.settings.GotoCommand, entry->text(Where)))
        services.typeIntoGame(*line);
}

QList<BugRow> BugListWindow::Rows() const {
    QList<BugRow> rows;
    for (int i = 0; i < list->topLevelItemCount() - 1; ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.append({item->text(When), item->text(Where), item->text(From), item->text(Description)});
    }
    return rows;
}

void BugListWindow::PrintList() {
    QPrinter printer(QPrinter::HighResolution);
    // Without a printer the dialog still offers a PDF file.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(DefaultPrintFile());
    }
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Bug List"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!PrintBugList(printer, Rows(), QDateTime::currentDateTime())) {
        QMessageBox box(QMessageBox::Warning, tr("Print Bug List"), tr("The bug list could not be printed."),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void BugListWindow::ShowContextMenu(const QPoint& globalPos) {
    contextMenu->popup(globalPos);
}
