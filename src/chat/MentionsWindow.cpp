#include "chat/MentionsWindow.h"
#include "chat/MentionList.h"
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

MentionsWindow::MentionsWindow(MentionList& mentions, std::function<void(QWidget*)> activate, QWidget* parent)
    : QWidget(parent, Qt::Window), mentions(mentions), activate(std::move(activate)),
      list(new QTreeView(this)) {
    setWindowTitle(tr("Mentions"));
    setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its main window
    list->setModel(&mentions);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setTextElideMode(Qt::ElideRight);
    list->header()->setStretchLastSection(true);
    list->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    list->setColumnWidth(0, list->fontMetrics().horizontalAdvance(QString(16, QLatin1Char('n'))));
    list->setColumnWidth(1, list->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 PM")));
    connect(list, &QTreeView::activated, this, [this](const QModelIndex& index) { GoTo(index.row()); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    resize(640, 280);
}

void MentionsWindow::GoTo(int row) {
    if (row < 0 || row >= mentions.rowCount())
        return;
    if (auto* window = qobject_cast<QWidget*>(mentions.At(row).window.data()))
        activate(window);
}
