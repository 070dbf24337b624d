/*
 * Runs login and account creation as a stage machine on Session::stage, one client answer per
 * step, and handles the account commands used after login. Known accounts go from Account to
 * Password. New ones go through ConfirmNew, Nick, Description, Email, Shard, NewPassword and
 * ConfirmPassword. Password checks and hashing are queued on the hasher, and the connection is
 * paused until the callback runs. Each callback looks the session up again by connection and
 * returns if it is gone. A successful login ends in AcceptLogin, which indexes the session by
 * account and nick and sends the account's settings.
 */
#include "Channel.h"
#include "Connection.h"
#include "NameKeys.h"
#include "Protocol.h"
#include "Server.h"
#include "Session.h"

// Wrong passwords one connection may give before it is closed.
static constexpr int kMaxPasswordTries = 3;
static constexpr qsizetype kMaxPasswordLength = 256;
// Length caps given to CleanText for descriptions and email addresses.
static constexpr qsizetype kMaxDescription = 200;
static constexpr qsizetype kMaxEmail = 100;

void Server::StartLogin(Session& session) {
    Reply(session, "$servername", config.name);
    Reply(session, "$login", {});
}

void Server::HandleLoginAnswer(Session& session, const QByteArray& answer) {
    using Stage = Session::Stage;
    // Each answer earns the time for the next prompt, within five times that for the whole login.
    const qint64 timeout = config.loginTimeoutSeconds * 1000LL;
    // Example: with loginTimeoutSeconds 60, each answer moves the deadline to now plus 60 s, but
    // never past 300 s after the connection began.
    session.loginDeadline = qMin(clock.elapsed() + timeout, session.connectedAt + 5 * timeout);
    switch (session.stage) {
    case Stage::Account: {
        // Accounts made under the older, byte-only rules keep working.
        const std::optional<Account> known =
            IsLegacyNick(answer) ? accounts.Find(answer) : std::optional<Account>();
        if (!known && !IsValidNick(answer)) {
            Error(session, "Invalid account name");
            Reply(session, "$relogin", {});
            return;
        }
        session.knownAccount = known.has_value();
        // A new account starts with the answer as its name; its other fields stay empty or zero
        // until the later stages fill them.
        session.account = known.value_or(Account{answer, {}, {}, {}, 0, {}});
        session.stage = known ? Stage::Password : Stage::ConfirmNew;
        Reply(session, known ? "$enterpassword" : "$confirmnew", {});
        return;
    }
    case Stage::Password:
        CheckPassword(session, answer);
        return;
    case Stage::ConfirmNew:
        // "y" or "Y" continues; any other answer returns to the account prompt.
        if (answer.toUpper() == "Y") {
            session.stage = Stage::Nick;
            Reply(session, "$getnick", {});
        } else {
            session.stage = Stage::Account;
            Reply(session, "$relogin", {});
        }
        return;
    case Stage::Nick:
        // A client answers a repeated nick prompt with the same nick, so a refused nick
        // sends it back to the new-account questions instead.
        if (!NickAvailable(session, answer)) {
            RestartNewAccount(session, {});
            return;
        }
        session.account.nick = answer;
        session.stage = Stage::Description;
        Reply(session, "$getdescription", {});
        return;
    case Stage::Description:
        session.account.description = CleanText(answer.trimmed(), kMaxDescription);
        session.stage = Stage::Email;
        Reply(session, "$getemail", {});
        return;
    case Stage::Email:
        session.account.email = CleanText(answer.trimmed(), kMaxEmail);
        session.stage = Stage::Shard;
        Reply(session, "$getserver", {});
        return;
    case Stage::Shard:
        // An unparsable or negative shard becomes 0.
        session.account.shard = qMax(0, ParseNumber(answer.trimmed()).value_or(0));
        session.stage = Stage::NewPassword;
        Reply(session, "$enternewpassword", {});
        return;
    case Stage::NewPassword:
        // The first password is kept only until it is confirmed or the new-account questions
        // restart.
        session.newPassword = answer;
        session.stage = Stage::ConfirmPassword;
        Reply(session, "$confirmpword", {});
        return;
    case Stage::ConfirmPassword:
        // A mismatch is checked before the length, and both failures restart at ConfirmNew, so
        // nick, description and the rest are asked again.
        if (answer != session.newPassword)
            RestartNewAccount(session, "The two passwords do not match");
        else if (answer.isEmpty() || answer.size() > kMaxPasswordLength)
            RestartNewAccount(session, "Choose a password of 1 to 256 characters");
        else
            CreateAccount(session);
        return;
    // Answers in other stages, such as Menu, are ignored.
    default:
        return;
    }
}

// An empty reason sends no error. The stored password is always cleared.
void Server::RestartNewAccount(Session& session, QByteArrayView reason) {
    if (!reason.isEmpty())
        Error(session, reason);
    session.newPassword.clear();
    session.stage = Session::Stage::ConfirmNew;
    Reply(session, "$confirmnew", {});
}

// Sends its own error when it refuses. A nick is refused when it is invalid, when it yields no
// look-alike keys, or when any key matches the server name. It is also refused when another
// account owns it, or when a look-alike nick of another account folds to the same name. Any other
// look-alike is refused as too similar. Look-alikes under the session's own account name are
// excluded.
bool Server::NickAvailable(Session& session, const QByteArray& nick) {
    // Mode changes come from the server's name, so no spelling of it may be a nick.
    const QList<QByteArray> keys = IsValidNick(nick) ? LookAlikeKeys(nick) : QList<QByteArray>();
    if (keys.isEmpty() || std::any_of(keys.begin(), keys.end(), [this](const QByteArray& key) {
            return serverNameKeys.contains(key);
        })) {
        Error(session, "Invalid nick " + CleanText(nick, 40));
        return false;
    }
    const std::optional<QByteArray> owner = accounts.NickOwner(nick);
    const QByteArray lookAlike = nickIndex.LookAlike(nick, session.account.name);
    if ((owner && *owner != session.account.name) ||
        (!lookAlike.isEmpty() && FoldedName(lookAlike) == FoldedName(nick))) {
        Error(session, "The nick " + nick + " is taken");
        return false;
    }
    if (!lookAlike.isEmpty()) {
        Error(session, "The nick " + nick + " looks too much like " + lookAlike);
        return false;
    }
    return true;
}

// Reached when the hasher will not queue the job; the connection is closed after the message.
void Server::HashRefused(Session& session) {
    Error(session, "Too many logins from your address at once; try again in a few seconds");
    session.connection->Close();
}

// A lockout from the guard closes the connection before any hash work. Otherwise the check is
// queued with copies of address and name, because the session may be gone by the time the callback
// runs.
void Server::CheckPassword(Session& session, const QByteArray& password) {
    Connection* connection = session.connection;
    const QByteArray address = session.address;
    const QByteArray name = session.account.name;
    if (const int wait = guard.WaitSeconds(address, name)) {
        qInfo("%s: password refused unchecked, locked for %d s", qPrintable(connection->PeerText()), wait);
        Error(session, "Too many wrong passwords; try again in " + QByteArray::number(wait) + " seconds");
        connection->Close();
        return;
    }
    const bool queued =
        hasher.Verify(connection, {address, name}, session.account.passwordHash,
                      password.left(kMaxPasswordLength), [this, connection, address, name](bool ok) {
                          Session* session = SessionOf(connection);
                          if (!session)
                              return;
                          // Unpaused before either outcome, so the next answer is read whether or
                          // not the password was right.
                          connection->SetPaused(false);
                          if (ok) {
                              guard.Succeeded(address, name);
                              AcceptLogin(*session);
                              return;
                          }
                          qInfo("%s: wrong password", qPrintable(connection->PeerText()));
                          guard.Failed(address, name);
                          // The count is per session and is reset by AcceptLogin. Below the limit,
                          // the client is sent back to the account stage with $reenterpassword.
                          if (++session->failedPasswords >= kMaxPasswordTries) {
                              Error(*session, "Too many wrong passwords");
                              connection->Close();
                              return;
                          }
                          session->stage = Session::Stage::Account;
                          Reply(*session, "$reenterpassword", {});
                      });
    // Pausing stops further lines from being read until the callback runs.
    if (queued)
        connection->SetPaused(true);
    else
        HashRefused(session);
}

// Hashes the confirmed password off the line-reading path, then creates and logs in the account in
// the callback.
void Server::CreateAccount(Session& session) {
    Connection* connection = session.connection;
    const bool queued = hasher.Hash(connection, {session.address, session.account.name}, session.newPassword,
                                    [this, connection](const QByteArray& hash) {
                                        Session* session = SessionOf(connection);
                                        if (!session)
                                            return;
                                        connection->SetPaused(false);
                                        session->newPassword.clear();
                                        session->account.passwordHash = hash;
                                        // The name or the nick may have been taken while the hash was being
                                        // made.
                                        if (hash.isEmpty() || accounts.Find(session->account.name) ||
                                            !NickAvailable(*session, session->account.nick) ||
                                            !accounts.Create(session->account)) {
                                            session->stage = Session::Stage::Account;
                                            Error(*session, "The account could not be created");
                                            Reply(*session, "$relogin", {});
                                            return;
                                        }
                                        // The nick enters the look-alike index only once the
                                        // account exists.
                                        nickIndex.Add(session->account.name, session->account.nick);
                                        guard.Succeeded(session->address, session->account.name);
                                        qInfo("%s: new account", qPrintable(connection->PeerText()));
                                        AcceptLogin(*session);
                                    });
    if (queued)
        connection->SetPaused(true);
    else
        HashRefused(session);
}

// Removes any older session of the account before indexing this one, so byAccount and byNick point
// at the new session. The settings are sent in a fixed order, and the message of the day, when
// configured, replaces $oktoaccept.
void Server::AcceptLogin(Session& session) {
    // The account's newest login wins; the older connection is told and closed.
    if (Session* older = byAccount.value(session.account.name)) {
        Reply(*older, "$smsg", "This account has logged in from elsewhere.");
        Reply(*older, "$logout", {});
        older->quitReason = "Logged in from elsewhere";
        RemoveSession(older);
    }
    LoginEnded(session);
    const Account& account = session.account;
    byAccount.insert(account.name, &session);
    byNick.insert(account.nick, &session);
    session.failedPasswords = 0;
    session.stage = Session::Stage::Menu;
    qInfo("%s: logged in as %s", qPrintable(session.connection->PeerText()), account.nick.constData());
    Reply(session, "$setnick", account.nick);
    Reply(session, "$setemail", account.email);
    Reply(session, "$setdescription", account.description);
    Reply(session, "$setserver", QByteArray::number(account.shard));
    Reply(session, "$whereoffset", QByteArray::number(config.whereOffset));
    Reply(session, "$t2aoffset", QByteArray::number(config.t2aOffset));
    if (config.motd.isEmpty()) {
        Reply(session, "$oktoaccept", {});
    } else {
        Reply(session, "$startsmsgblock", {});
        for (const QByteArray& line : std::as_const(config.motd)) {
            // Block lines are also dispatched, so none may look like an event or a message.
            const bool looksLikeProtocol = line.startsWith('#') || line.startsWith('$');
            session.connection->Send(looksLikeProtocol ? ' ' + line : line);
        }
        Reply(session, "$endsmsgblock", {});
    }
    // With a minimum client version configured, $version carries the server's name.
    if (!config.minClientVersion.isEmpty())
        Reply(session, "$version", config.name);
    Reply(session, "$menuconsole", {});
}

// The in-memory account keeps the new values even when saving fails; only an error is sent.
void Server::SaveAccount(Session& session, const QByteArray& oldNick) {
    if (!accounts.Update(session.account, oldNick))
        Error(session, "The account could not be saved");
}

// An unchanged nick does nothing. NickAvailable checks stored accounts, and byNick checks
// logged-in sessions. The account is saved before the indexes change, and the old nick is restored
// if saving fails. Channels and partners are then told old and new.
void Server::CmdNick(Session& session, const QByteArray& args) {
    const QByteArray nick = args.trimmed();
    if (nick == session.account.nick || !NickAvailable(session, nick))
        return;
    if (byNick.contains(nick)) {
        Error(session, "The nick " + nick + " is taken");
        return;
    }
    const QByteArray old = session.account.nick;
    session.account.nick = nick;
    if (!accounts.Update(session.account, old)) {
        session.account.nick = old;
        Error(session, "The nick could not be changed");
        return;
    }
    byNick.remove(old);
    byNick.insert(nick, &session);
    nickIndex.Remove(session.account.name, old);
    nickIndex.Add(session.account.name, nick);
    Reply(session, "$setnick", nick);
    for (Channel* channel : std::as_const(session.channels))
        Broadcast(*channel, ChannelEvent(channel->name, {"nick", old, nick}));
    for (Session* partner : std::as_const(session.partners))
        Reply(*partner, "$changenick", old + ' ' + nick);
    if (observer)
        observer->NickChanged(session, old);
}

void Server::CmdSetEmail(Session& session, const QByteArray& args) {
    session.account.email = CleanText(args.trimmed(), kMaxEmail);
    SaveAccount(session, session.account.nick);
}

void Server::CmdSetDescription(Session& session, const QByteArray& args) {
    session.account.description = CleanText(args.trimmed(), kMaxDescription);
    SaveAccount(session, session.account.nick);
}

// Saves only when the shard changes, but always sends $setserver.
void Server::CmdSetServer(Session& session, const QByteArray& args) {
    const std::optional<qint32> shard = ParseNumber(args.trimmed());
    if (!shard || *shard < 0) {
        Error(session, "Usage: /setserver number");
        return;
    }
    // The confirmation is what the client waits for before it stops asking.
    if (session.account.shard != *shard) {
        session.account.shard = *shard;
        SaveAccount(session, session.account.nick);
    }
    Reply(session, "$setserver", QByteArray::number(session.account.shard));
}

// Arguments are "old new"; the new password may hold no space. The old one is verified and the new
// one hashed in two queued steps. The connection stays paused across both, and is unpaused by the
// hash callback or by the failure branch below.
void Server::CmdSetPassword(Session& session, const QByteArray& args) {
    QByteArray fresh;
    const QByteArray old = TakeWord(args, &fresh);
    if (fresh.isEmpty() || fresh.size() > kMaxPasswordLength || fresh.contains(' ')) {
        Error(session, "Usage: /setpassword old new");
        return;
    }
    // Later lines wait for the answer, so that it arrives in the order of the commands.
    Connection* connection = session.connection;
    const QByteArray address = session.address;
    const bool queued = hasher.Verify(
        connection, {address, session.account.name}, session.account.passwordHash, old,
        [this, connection, address, fresh](bool ok) {
            Session* session = SessionOf(connection);
            if (!session)
                return;
            const auto changed = [this, connection](const QByteArray& hash) {
                Session* session = SessionOf(connection);
                if (!session)
                    return;
                connection->SetPaused(false);
                // The previous hash is put back if the new one is empty or cannot be saved.
                const QByteArray previous = std::exchange(session->account.passwordHash, hash);
                if (hash.isEmpty() || !accounts.Update(session->account, session->account.nick)) {
                    session->account.passwordHash = previous;
                    Error(*session, "The password could not be changed");
                    return;
                }
                Reply(*session, "$smsg", "Password changed.");
            };
            // A wrong old password, or a hash that could not be queued, unpauses the connection
            // here, since no later callback would.
            if (!ok || !hasher.Hash(connection, {address, session->account.name}, fresh, changed)) {
                connection->SetPaused(false);
                Error(*session,
                      ok ? "The server is busy; try again in a few seconds" : "The old password is wrong");
            }
        });
    if (queued)
        connection->SetPaused(true);
    else
        Error(session, "The server is busy; try again in a few seconds");
}
