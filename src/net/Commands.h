#pragma once
#include <QByteArray>
#include <cstdint>

// Every line the program sends to the server, formatted in one place. Arguments are
// inserted unchanged: a text with blanks becomes several words, as the server expects.
// SendLine appends the carriage return.
namespace Commands {

// Bare replies to server prompts.
inline constexpr char kReplyOk[] = "Ok";
inline constexpr char kReplyMenuConsole[] = "1";
inline constexpr char kReplyYes[] = "Y";
inline constexpr char kReplyNo[] = "N";

// Server link.
QByteArray Quit(const QByteArray& message);
QByteArray SendPing(const QByteArray& nick);
QByteArray Join(const QByteArray& channel, const QByteArray& key);
QByteArray Whois(const QByteArray& nick);
QByteArray VersionNote(const QByteArray& nick);
QByteArray Pong(const QByteArray& text);

// Chat windows.
QByteArray Msg(const QByteArray& target, const QByteArray& text);
QByteArray ActMsg(const QByteArray& target, const QByteArray& text);
QByteArray Part(const QByteArray& channel);
QByteArray Attrib(const QByteArray& channel, uint32_t foreground, uint32_t background,
                  const QByteArray& face);
QByteArray Refresh(const QByteArray& channel);
QByteArray Topic(const QByteArray& channel, const QByteArray& topic);
// The parameters follow the mode change directly ("+o" and " a b" give "+o a b").
QByteArray Mode(const QByteArray& channel, const QByteArray& change, const QByteArray& parameters);
QByteArray Kick(const QByteArray& channel, const QByteArray& nick, const QByteArray& message);
QByteArray Ping(const QByteArray& nick);
QByteArray GetEmail(const QByteArray& nick);
QByteArray Version(const QByteArray& nick);
QByteArray AddUser(const QByteArray& channel, const QByteArray& nick);
QByteArray EditUser(const QByteArray& channel, const QByteArray& nick, int level);
QByteArray RemoveUser(const QByteArray& channel, const QByteArray& nick);
QByteArray BotName(const QByteArray& channel, const QByteArray& name);
QByteArray ChanDescription(const QByteArray& channel, const QByteArray& description);
QByteArray Register(const QByteArray& channel);
QByteArray Unregister(const QByteArray& channel);
QByteArray ClientState(uint32_t listener, const QByteArray& channel);

// Game link and maps. Pos(0, 0, 0) and SetServer(0) are the resets sent on detach.
// The facet (the game's map number) is sent only when it is not Felucca, 0.
QByteArray Pos(int x, int y, int z, int facet = 0);
QByteArray SetServer(int shard);
QByteArray MarkerAct(const QByteArray& channel, int x, int y, const QByteArray& text);
QByteArray BugReport(int x, int y, const QByteArray& text);
// The bug list's own report: two blanks before the text.
QByteArray BugListReport(int x, int y, const QByteArray& text);

// Preferences, remote control and macros.
QByteArray Nick(const QByteArray& nick);
QByteArray SetEmail(const QByteArray& email);
QByteArray SetDescription(const QByteArray& description);
QByteArray SetPassword(const QByteArray& oldPassword, const QByteArray& newPassword);
QByteArray RemoteToggleMacro(const QByteArray& nick, const QByteArray& password);
QByteArray RemoteKey(const QByteArray& nick, const QByteArray& password, int keyCode);
QByteArray RemoteText(const QByteArray& nick, const QByteArray& password, const QByteArray& text);
QByteArray RemoteChar(const QByteArray& nick, const QByteArray& password, char character);
QByteArray MacrosToggledNote(const QByteArray& nick, bool on);

} // namespace Commands
