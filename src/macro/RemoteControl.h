#pragma once
#include "net/RemoteReceiver.h"

#include <QHash>
#include <QList>
#include <functional>

struct AppSettings;
class Clock;
class ConsoleSink;
class GameLink;
class GameWindowSystem;
class LineSender;
class MacroEngine;

// What the receiving side of remote control acts on; all must outlive it.
struct RemoteControlServices {
    AppSettings& settings;
    ConsoleSink& console;
    LineSender& sender;
    GameLink& link;
    GameWindowSystem& system;
    MacroEngine& macros;
    Clock& clock;
    std::function<bool()> debugMode;
};

// The controlled side of remote control: checks the password of a "*REMOTE*" note and turns its
// command into a macro toggle, a key press or typed text in the game window.
//
// Remote control lets someone else type into the player's game, so it is refused outright
// while no remote password is set (even for a note with an empty password word), passwords are
// compared in constant time, and a sender who fails the password check three times is ignored
// for a minute. Made-up nicks would get around that, so more than a few wrong passwords in a
// minute from all senders together make every remote note be refused for a while.
class RemoteControl : public RemoteReceiver {
public:
    explicit RemoteControl(RemoteControlServices services);

    // Why a remote password cannot be used (a note's words are separated by blanks, so a password
    // with a blank can never arrive whole); empty when it can.
    static QString PasswordProblem(const QString& password);

    void HandleRemoteNote(const QByteArray& sender, const QByteArray& password,
                          const QByteArray& command) override;

    static constexpr int kAllowedFailures = 3;
    static constexpr qint64 kLockoutMilliseconds = 60 * 1000;
    static constexpr int kAllowedFailuresPerMinute = 10;
    static constexpr qint64 kRefuseAllMilliseconds = 10 * 60 * 1000;

private:
    // Counts a failed password check; true when the sender is (now) locked out.
    bool CountFailure(const QByteArray& sender);
    bool IsLockedOut(const QByteArray& sender);
    // Counts a failed check against the budget of all senders; past it, starts refusing all.
    void CountFailureOfAll();
    bool IsRefusingAll();
    void ToggleMacros(const QByteArray& sender);
    void PressKey(const QByteArray& argument);
    void TypeText(const QByteArray& argument);

    struct Failures {
        int count = 0;
        qint64 lockedUntil = 0; // 0 while not locked out
    };

    RemoteControlServices services;
    QHash<QByteArray, Failures> failures;
    QList<qint64> recentFailures; // times of the latest failed checks of all senders, oldest first
    qint64 refusingAllUntil = 0;  // 0 while remote notes are taken
};
