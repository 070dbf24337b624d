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

    // True once a signal asked to quit. A signal handled in a wait while the program starts (a
    // keyring read) comes before the main loop, which could not see it; main checks this first.
    bool Requested() const { return requested; }

private:
    void Quit();

    QSocketNotifier* notifier = nullptr;
    bool requested = false;
};
