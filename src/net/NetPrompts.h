#pragma once
#include <QString>
#include <QStringList>

// What the Connect dialog shows and what the user confirmed in it.
struct ConnectDialogFields {
    QStringList servers; // the sorted entries of the server list
    QString account;
    QString password;
    QString server;
    bool rememberPassword = false;
    bool autoAttach = false;
    bool connectOnStartup = false; // flips at once in the dialog, whatever closes it
    bool serverEditable = true;
    bool focusPassword = false;
    bool confirmAtOnce = false; // the start-up auto-connect presses OK by itself
    QString notice;             // why the dialog is shown again, when it is
};

// What the New User Information dialog shows and returns.
struct NewUserFields {
    QString nick;
    QString email;
    QString description;
    QString password;
    QString confirmPassword;
    int shard = 0; // the shard number, as "/setserver" carries it
};

// The shard list of the New User Information dialog, in its sorted order, with the shard number
// each entry means ("Appalachia" is no shard the server knows: it counts as none).
struct NewUserShard {
    const char* text;
    int shard;
};
inline constexpr NewUserShard kNewUserShards[] = {
    {"*Not using UO", 0}, {"Atlantic", 1},     {"Baja", 3},        {"Chesepeak", 2},
    {"Great Lakes", 5},   {"Pacific", 4},      {"Test Center", 6}, {"zLake Superior", 7},
    {"zNapa Valley", 8},  {"zzAppalachia", 0}, {"zzSonoma", 10},   {"zzzCatskills", 11},
};

// The server link's own dialogs. Each returns false when the user cancelled.
class NetPrompts {
public:
    virtual ~NetPrompts() = default;
    virtual bool RunConnectDialog(ConnectDialogFields& fields) = 0;
    // Returns only when the two passwords match or the user cancelled.
    virtual bool RunNewUserDialog(const QString& accountName, NewUserFields& fields) = 0;
};
