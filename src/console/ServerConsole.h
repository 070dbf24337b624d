#pragma once
#include "chat/ChatTextView.h"
#include "chat/HistoryLineEdit.h"
#include "chat/InputHistory.h"
#include "net/ConsoleSink.h"
#include <QWidget>

struct AppSettings;
class ChildWindowHost;
class QAction;
class Clock;
class ConnectionInfo;
class LineSender;
class MapWindows;
class QToolBar;

// The console's input line, with the history of the lines typed into it.
class ConsoleInput : public HistoryLineEdit {
    Q_OBJECT
public:
    explicit ConsoleInput(QWidget* parent = nullptr) : HistoryLineEdit(lines, parent) {}

private:
    InputHistory lines; // the base keeps a reference; no key can arrive before it exists
};

// The console's text pane: the console variant of the chat text view. The status text on
// mouse moves and the console's context menu come from the frame's event filter.
class ConsoleView : public ChatTextView {
    Q_OBJECT
public:
    ConsoleView(AppSettings& settings, Clock& clock, QWidget* parent = nullptr);
};

// The main window's commands that the console offers on its tool bar and menu.
struct ConsoleActions {
    QAction* connect;
    QAction* attach;
    QAction* preferences;
    QAction* useMacros;
};

// The server console: a tool bar, the text pane above the input line. It stays open for
// the whole run; closing it only empties the text pane.
class ServerConsole : public QWidget, public ConsoleSink {
    Q_OBJECT
public:
    ServerConsole(ChildWindowHost& host, const ConsoleActions& actions, AppSettings& settings, Clock& clock,
                  QWidget* parent = nullptr);

    // The server link, once there is one; until then typed lines are refused.
    void SetServerLink(LineSender* sender, const ConnectionInfo* info);
    void SetMapWindows(MapWindows* maps) { mapWindows = maps; }
    // Lets the next close really close the window (program shut-down).
    void AllowClose() { closeAllowed = true; }

    bool ConsoleMessage(const QByteArray& text, int level) override;
    // The seconds until the next attempt to reconnect, shown in the title; -1 for none.
    void SetReconnectCountdown(int seconds);
    // An item added to the end of the text pane's context menu.
    void AddTextMenuAction(QAction* action) { textMenuExtras.append(action); }

    ConsoleView* TextView() const { return textView; }
    ConsoleInput* InputView() const { return inputView; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowBanner();
    void UpdateTitle();
    void OnLineEntered(const QString& text);
    void ShowTextMenu(const QPoint& globalPos);
    void ChooseFont();

    ChildWindowHost& host;
    ConsoleActions actions;
    AppSettings& settings;
    QToolBar* toolBar;
    ConsoleView* textView;
    ConsoleInput* inputView;
    LineSender* sender = nullptr;
    const ConnectionInfo* connection = nullptr;
    MapWindows* mapWindows = nullptr;
    bool closeAllowed = false;
    int reconnectSeconds = -1;
    QList<QAction*> textMenuExtras;
};

// "Server Control Panel: Not Connected", or the server, a colon (a blank while the nick is
// empty) and the nick.
QString ConsoleTitle(const ConnectionInfo* connection);
// The first status-bar pane's text for the connection state.
QString ConnectionStatusText(const ConnectionInfo* connection);
