#include "common/AppSettings.h"
#include "common/PasswordKeyring.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "common/WireText.h"
#include "net/Commands.h"
#include "net/NetPrompts.h"
#include "net/ServerLink.h"

#include <QHostInfo>

namespace {

const QString kUserInfo = QStringLiteral("UserInfo");

// The sorted preset entries of the server list: the public servers, this machine and an empty one.
QStringList PresetServers() {
    QStringList servers{QString::fromLatin1(ServerLink::kDefaultServer),
                        QStringLiteral("corvane2.example.net"), QStringLiteral("corvane3.example.net"),
                        QHostInfo::localHostName(), QString()};
    servers.sort();
    return servers;
}

// What is sent as the password when the field was left empty; a setting so that a server
// with another convention can be served.
QByteArray EmptyPasswordText(ProfileStore& profile) {
    const QString text = profile.GetString(QStringLiteral("Misc"), QStringLiteral("EmptyPasswordText"));
    return text.isEmpty() ? QByteArrayLiteral("FirstIn") : text.toUtf8();
}

} // namespace

ServerAddress ParseServerField(const QString& field) {
    const qsizetype colon = field.indexOf(':');
    const int port = colon < 0 ? 0 : AtoI(field.mid(colon + 1));
    return {colon < 0 ? field : field.first(colon),
            quint16(port > 0 && port <= 65535 ? port : ServerLink::kDefaultPort)};
}

bool ServerLink::AutoConnect() {
    confirmConnectDialog = true;
    return ConnectToServer(true);
}

bool ServerLink::ConnectToServer(bool reenter) {
    for (;;) {
        ConnectDialogFields fields;
        FillConnectDialog(fields, reenter);
        const bool confirmed = services.dialogs.RunConnectDialog(fields);
        services.settings.ConnectOnStartup = fields.connectOnStartup;
        if (!confirmed) {
            Console("Connection Cancelled", 2);
            if (connected)
                ToggleConnection();
            return false;
        }
        StoreConnectDialog(fields);
        if (fields.account.isEmpty()) {
            Console("No Account name inputted... Redoing", 0);
            services.prompts.MessageBox(QStringLiteral("You Need to put something\nfor an account name!"),
                                        QStringLiteral("No Account Name Supplied"));
            continue;
        }
        const QByteArray account = fields.account.toUtf8();
        if (!connected) {
            const QByteArray server = fields.server.toUtf8();
            if (server.isEmpty()) {
                Console("Invalid Hostname (Left Blank)", 0);
                services.prompts.MessageBox(QStringLiteral("The Server Name was left blank...\nYou must type "
                                                           "in the hostname of a corvane server."),
                                            QStringLiteral("Bad Server Name"));
                continue;
            }
            const ServerAddress address = ParseServerField(fields.server);
            Console("Trying to connect to " + address.host.toUtf8() + " on port " +
                        QByteArray::number(address.port),
                    0);
            if (!OpenConnection(account, address.host.toUtf8(), address.port)) {
                Console("Failed to connect to " + server, 2);
                return false;
            }
            connected = true;
            // Only a server that could be reached becomes the next default.
            services.profile.WriteString(kUserInfo, QStringLiteral("LastServerUsed"), fields.server);
            serverText = server;
            autoAttach = fields.autoAttach;
            Console("Connected to " + server, 0);
            emit ConnectionStateChanged();
        }
        accountName = account;
        password = fields.password.isEmpty() ? EmptyPasswordText(services.profile) : fields.password.toUtf8();
        currentNick.clear();
        description.clear();
        email.clear();
        return true;
    }
}

void ServerLink::FillConnectDialog(ConnectDialogFields& fields, bool reenter) {
    ProfileStore& profile = services.profile;
    const QString user = profile.GetString(kUserInfo, QStringLiteral("UserName"));
    QString remembered = services.keyring.ReadPassword(user).value_or(QString());
    if (remembered.isEmpty()) // a password stored in the clear by an older version
        remembered = profile.GetString(kUserInfo, QStringLiteral("Password"));
    fields.servers = PresetServers();
    fields.password = remembered;
    fields.rememberPassword = !remembered.isEmpty();
    fields.autoAttach = profile.GetString(kUserInfo, QStringLiteral("AutoAttach")).size() > 1;
    fields.connectOnStartup = services.settings.ConnectOnStartup;
    // Without a remembered password the auto-connect asks for it: an empty one would count at
    // the server as a wrong password.
    fields.confirmAtOnce = confirmConnectDialog && !remembered.isEmpty();
    fields.notice = connectNotice;
    if (confirmConnectDialog && remembered.isEmpty() && !user.isEmpty()) {
        fields.focusPassword = true;
        fields.notice = QStringLiteral("No password is remembered for this account; please enter it.");
    }
    confirmConnectDialog = false;
    if (connected) {
        fields.serverEditable = false;
        fields.focusPassword = reenter;
        fields.server = QString::fromUtf8(serverText);
        if (reenter)
            fields.account = QString::fromUtf8(accountName);
        return;
    }
    fields.account = user;
    fields.server = profile.GetString(kUserInfo, QStringLiteral("LastServerUsed"));
    if (fields.server.isEmpty())
        fields.server = QString::fromLatin1(kDefaultServer);
    if (!fields.servers.contains(fields.server)) {
        fields.servers.append(fields.server);
        fields.servers.sort();
    }
}

// A remembered password goes to the keyring. One that an older version stored in the settings
// file leaves the file only once the keyring holds it; without a keyring the file stays as the
// user had it.
void ServerLink::StoreConnectDialog(const ConnectDialogFields& fields) {
    ProfileStore& profile = services.profile;
    profile.WriteString(kUserInfo, QStringLiteral("UserName"), fields.account);
    profile.WriteString(kUserInfo, QStringLiteral("AutoAttach"),
                        fields.autoAttach ? QStringLiteral("On") : QString());
    if (!fields.rememberPassword || fields.password.isEmpty()) {
        profile.WriteString(kUserInfo, QStringLiteral("Password"), QString());
        services.keyring.DeletePassword(fields.account);
        return;
    }
    if (services.keyring.WritePassword(fields.account, fields.password)) {
        profile.WriteString(kUserInfo, QStringLiteral("Password"), QString());
        return;
    }
    if (!keyringMissingSaid)
        Console("No keyring is available on this desktop, so the password cannot be remembered safely.", 2);
    keyringMissingSaid = true;
}

void ServerLink::NewAccountSetup() {
    Console("New Account Setup", 0);
    NewUserFields fields{QString::fromUtf8(currentNick),
                         QString::fromUtf8(email),
                         QString::fromUtf8(description),
                         QString(),
                         QString(),
                         shardNumber};
    if (!services.dialogs.RunNewUserDialog(QString::fromUtf8(accountName), fields)) {
        SendLine(Commands::kReplyNo);
        currentNick.clear();
        description.clear();
        email.clear();
        shardNumber = 0;
        return;
    }
    currentNick = fields.nick.toUtf8();
    password = fields.password.toUtf8();
    description = fields.description.toUtf8();
    email = fields.email.toUtf8();
    shardNumber = fields.shard;
    confirmPassword = fields.confirmPassword.toUtf8();
    SendLine(Commands::kReplyYes);
}

// "/setpassword old new", from the preferences or typed: the new password waits for the
// server's answer, which comes in the order of the commands.
void ServerLink::NotePasswordChange(const QByteArray& line) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() != 3 || words[0].toLower() != "/setpassword")
        return;
    if (pendingPasswords.size() >= kMaxPendingPasswords)
        pendingPasswords.pop_front();
    pendingPasswords.push_back(words[2]);
}

// The oldest password change has been answered. A changed password is the one a reconnect logs
// in with, and the one the keyring keeps when it kept the old one.
void ServerLink::FinishPasswordChange(bool changed) {
    if (pendingPasswords.empty())
        return;
    const QByteArray fresh = pendingPasswords.front();
    pendingPasswords.pop_front();
    if (!changed)
        return;
    password = fresh;
    const QString account = QString::fromUtf8(accountName);
    if (!services.keyring.ReadPassword(account).value_or(QString()).isEmpty())
        services.keyring.WritePassword(account, QString::fromUtf8(fresh));
}

void ServerLink::OnLogin(const QByteArray&) {
    SendLine(accountName);
}

void ServerLink::OnEnterPassword(const QByteArray&) {
    SendLine(password);
}

void ServerLink::OnConfirmNew(const QByteArray&) {
    Console("Account " + accountName + " not found in database.", 2);
    NewAccountSetup();
}

void ServerLink::OnRelogin(const QByteArray&) {
    if (ConnectToServer(false))
        SendLine(accountName);
}

void ServerLink::OnReenterPassword(const QByteArray&) {
    const QByteArray text = "The server did not accept the password for account " + accountName + '.';
    Console(text, 2);
    connectNotice = DecodeWireText(text) + QStringLiteral(" Please enter it again.");
    const bool confirmed = ConnectToServer(true);
    connectNotice.clear();
    if (confirmed)
        SendLine(accountName);
}

void ServerLink::OnGetNick(const QByteArray&) {
    SendLine(currentNick);
}

void ServerLink::OnGetDescription(const QByteArray&) {
    SendLine(description);
}

void ServerLink::OnGetEmail(const QByteArray&) {
    SendLine(email);
}

void ServerLink::OnGetServer(const QByteArray&) {
    SendLine(QByteArray::number(shardNumber));
}

void ServerLink::OnConfirmPassword(const QByteArray&) {
    SendLine(confirmPassword);
}

void ServerLink::OnStartMsgBlock(const QByteArray&) {
    messageBlock = true;
    SetRegistered();
}

void ServerLink::OnOkToAccept(const QByteArray&) {
    SetRegistered();
}

void ServerLink::OnSetNick(const QByteArray& nick) {
    currentNick = nick;
    Console("Nickname Changed to " + nick, 0);
    emit ConnectionStateChanged();
}

void ServerLink::OnSetEmail(const QByteArray& text) {
    email = text;
}

void ServerLink::OnSetDescription(const QByteArray& text) {
    description = text;
}
