#pragma once
#include "chat/ChatTextView.h"
#include "chat/HistoryLineEdit.h"
#include "chat/InputHistory.h"
#include "net/ConsoleSink.h"
#include <QWidget>

struct AppSettings;
class CMainFrame;
class Clock;
class ConnectionInfo;
class LineSender;
class MapWindows;
class QToolBar;

// The console's input line, with the history of the lines typed into it.
class CServerInputView : public HistoryLineEdit {
    Q_OBJECT
public:
    explicit CServerInputView(QWidget* parent = nullptr) : HistoryLineEdit(lines, parent) {}

private:
    InputHistory lines; // the base keeps a reference; no key can arrive before it exists
};

// The console's text pane: the console variant of the chat text view. The status text on
// mouse moves and the console's context menu come from the frame's event filter.
class CKelvorView : public ChatTextView {
    Q_OBJECT
public:
    CKelvorView(AppSettings& settings, Clock& clock, QWidget* parent = nullptr);
};

// The server console: a tool bar, the text pane above the input line. It stays open for
// the whole run; closing it only empties the text pane.
class CServerChild : public QWidget, public ConsoleSink {
    Q_OBJECT
public:
    CServerChild(CMainFrame& frame, AppSettings& settings, Clock& clock, QWidget* parent = nullptr);

    // The server link, once there is one; until then typed lines are refused.
    void SetServerLink(LineSender* sender, const ConnectionInfo* info);
    void SetMapWindows(MapWindows* maps) { mapWindows = maps; }
    // Lets the next close really close the window (program shut-down).
    void AllowClose() { closeAllowed = true; }

    bool ConsoleMessage(const QByteArray& text, int level) override;

    CKelvorView* TextView() const { return textView; }
    CServerInputView* InputView() const { return inputView; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowBanner();
    void UpdateTitle();
    void OnLineEntered(const QString& text);
    void ShowTextMenu(const QPoint& globalPos);
    void ChooseFont();

    CMainFrame& frame;
    AppSettings& settings;
    QToolBar* toolBar;
    CKelvorView* textView;
    CServerInputView* inputView;
    LineSender* sender = nullptr;
    const ConnectionInfo* connection = nullptr;
    MapWindows* mapWindows = nullptr;
    bool closeAllowed = false;
};

// "Server Control Panel: Not Connected", or the server, a colon (a blank while the nick is
// empty) and the nick.
QString ConsoleTitle(const ConnectionInfo* connection);
