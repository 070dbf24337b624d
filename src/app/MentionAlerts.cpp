#include "app/MentionAlerts.h"
#include "chat/MentionList.h"
#include "common/AppSettings.h"
#include "platform/DesktopNotifier.h"
#include <QApplication>
#include <QWidget>

MentionAlerts::MentionAlerts(const AppSettings& settings, DesktopNotifier& notifier, QWidget* mainWindow,
                             std::function<bool()> gameInFrontFullScreen, QObject* parent)
    : QObject(parent), settings(settings), notifier(notifier), mainWindow(mainWindow),
      gameInFrontFullScreen(std::move(gameInFrontFullScreen)) {}

void MentionAlerts::OnMention(const Mention& mention) {
    if (!mainWindow || mainWindow->isActiveWindow())
        return;
    QApplication::alert(mainWindow);
    if (settings.Notifications && !gameInFrontFullScreen())
        notifier.Notify(mention.windowName, mention.line);
}
