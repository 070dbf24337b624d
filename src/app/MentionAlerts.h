#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

struct AppSettings;
class DesktopNotifier;
struct Mention;
class QWidget;

// What a mention does outside its window while the player looks elsewhere: the main window
// asks for attention (its urgency hint), and a desktop notification names the window and the
// line, unless notifications are off or the game is in front, full screen.
class MentionAlerts : public QObject {
    Q_OBJECT
public:
    MentionAlerts(const AppSettings& settings, DesktopNotifier& notifier, QWidget* mainWindow,
                  std::function<bool()> gameInFrontFullScreen, QObject* parent = nullptr);

    void OnMention(const Mention& mention);

private:
    const AppSettings& settings;
    DesktopNotifier& notifier;
    QPointer<QWidget> mainWindow;
    std::function<bool()> gameInFrontFullScreen;
};
