#pragma once
#include <QObject>

class QSocketNotifier;

// Ends the program as its Exit command does when the desktop session or a terminal asks it to
// (SIGTERM, SIGHUP, SIGINT), so that settings, macros and chat logs are saved on the way out.
// The signal handler only writes a byte to a socket pair; the quit happens in the event loop.
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    void Quit();

    QSocketNotifier* notifier = nullptr;
};
