#include "macro/RemoteControl.h"

#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/WireText.h"
#include "game/GameLink.h"
#include "macro/MacroEngine.h"
#include "net/Commands.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"
#include "platform/GameWindowSystem.h"

#include <QCryptographicHash>

namespace {

constexpr quint32 kEnterKey = 13;
// Senders tracked for failed password checks; more than this many distinct ones at a time are
// only possible from a flood of made-up nicks, which then forgets those not locked out.
constexpr int kMaxTrackedSenders = 256;

// Equal texts, in a time that depends on neither their contents nor their lengths.
bool SamePassword(const QByteArray& a, const QByteArray& b) {
    const QByteArray hashA = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
    const QByteArray hashB = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < hashA.size(); ++i)
        difference |= static_cast<unsigned char>(hashA[i] ^ hashB[i]);
    return difference == 0;
}

QByteArray OnOff(bool on) {
    return on ? "On" : "Off";
}

} // namespace

RemoteControl::RemoteControl(RemoteControlServices services) : services(std::move(services)) {}

QString RemoteControl::PasswordProblem(const QString& password) {
    if (!password.contains(QLatin1Char(' ')))
        return {};
    return QStringLiteral("A remote password cannot contain blanks: remote notes are cut into words at "
                          "blanks, so it would never match.");
}

void RemoteControl::HandleRemoteNote(const QByteArray& sender, const QByteArray& password,
                                     const QByteArray& command) {
    if (IsRefusingAll() || IsLockedOut(sender))
        return;
    const QByteArray expected = services.settings.RemotePassword.toUtf8();
    if (expected.isEmpty() || !SamePassword(password, expected)) {
        services.console.ConsoleMessage(
            "ATTENTION: " + sender +
                " has attempted to remotely control you.. but failed the password "
                "check (or you have it disabled).\n",
            2);
        if (CountFailure(sender))
            services.console.ConsoleMessage("ATTENTION: " + sender +
                                                " failed the remote password check three times; remote notes "
                                                "from them are ignored for a minute.\n",
                                            2);
        CountFailureOfAll();
        return;
    }
    failures.remove(sender);
    if (!services.settings.AllowRemoteControl) {
        services.console.ConsoleMessage(
            "ATTENTION: " + sender +
                " has attempted to remotely control you.. but failed (you have it disabled).\n",
            2);
        return;
    }
    // The three commands are tested one after another: "strmonkey" also presses key 0.
    if (command == "ToggleMacro")
        ToggleMacros(sender);
    if (command.contains("key"))
        PressKey(command.mid(3));
    if (command.contains("str"))
        TypeText(command.mid(3));
}

bool RemoteControl::IsLockedOut(const QByteArray& sender) {
    const auto it = failures.find(sender);
    if (it == failures.end() || !it->lockedUntil)
        return false;
    if (services.clock.Milliseconds() < it->lockedUntil)
        return true;
    failures.erase(it);
    return false;
}

bool RemoteControl::CountFailure(const QByteArray& sender) {
    const qint64 now = services.clock.Milliseconds();
    if (failures.size() >= kMaxTrackedSenders && !failures.contains(sender))
        failures.removeIf([now](const auto& entry) { return entry.value().lockedUntil <= now; });
    Failures& entry = failures[sender];
    if (++entry.count < kAllowedFailures)
        return false;
    entry.lockedUntil = now + kLockoutMilliseconds;
    return true;
}

void RemoteControl::CountFailureOfAll() {
    const qint64 now = services.clock.Milliseconds();
    recentFailures.append(now);
    while (recentFailures.first() <= now - 60 * 1000)
        recentFailures.removeFirst();
    if (recentFailures.size() <= kAllowedFailuresPerMinute)
        return;
    recentFailures.clear();
    failures.clear();
    refusingAllUntil = now + kRefuseAllMilliseconds;
    services.console.ConsoleMessage("ATTENTION: more than " + QByteArray::number(kAllowedFailuresPerMinute) +
                                        " wrong remote passwords arrived within a minute; every remote note "
                                        "is refused for the next " +
                                        QByteArray::number(kRefuseAllMilliseconds / 60000) + " minutes.\n",
                                    2);
}

bool RemoteControl::IsRefusingAll() {
    if (!refusingAllUntil)
        return false;
    if (services.clock.Milliseconds() < refusingAllUntil)
        return true;
    refusingAllUntil = 0;
    return false;
}

void RemoteControl::ToggleMacros(const QByteArray& sender) {
    const bool on = services.macros.ToggleUseMacros();
    services.console.ConsoleMessage("ATTENTION: " + sender + " has toggled " + OnOff(on) + " Macro Status\n",
                                    2);
    services.sender.SendLine(Commands::MacrosToggledNote(sender, on));
}

void RemoteControl::PressKey(const QByteArray& argument) {
    const int key = ParseInt(argument);
    if (services.debugMode && services.debugMode())
        services.console.ConsoleMessage(
            "Could You beleive: " + argument + " (" + QByteArray::number(key) + ")", 0);
    if (services.link.IsAttached())
        services.system.PostKeyDown(services.link.Window(), quint32(key) & 0xFFFF, 1);
}

// The text is decoded as the program decodes all text from the wire (UTF-8, else Windows-1252)
// and typed character by character, so that "é" arrives as one character whichever way the
// sender encoded it.
void RemoteControl::TypeText(const QByteArray& argument) {
    if (!services.link.IsAttached())
        return;
    const GameWindow window = services.link.Window();
    for (const QChar character : DecodeWireText(argument))
        services.system.PostCharacter(window, character.unicode(), 1);
    services.system.PostKeyDown(window, kEnterKey, 1);
}
