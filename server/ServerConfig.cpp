/*
 * Builds the ServerConfig from the command line and an optional INI file. One option table drives
 * both sources: each entry becomes a command-line option and is also looked up as a key in the
 * file's [server] group. For each option, a command-line value wins over a file value, and Apply
 * converts and checks it into the config. Options absent from both keep the struct's defaults.
 * Loading stops at the first bad value, with the message printed to stderr.
 */
#include "ServerConfig.h"

#include <QCommandLineParser>
#include <QFile>
#include <QSettings>
#include <cstdio>

namespace {

// name is both the command-line option and the INI key; valueName and help feed the help text
// only.
struct Option {
    const char* name;
    const char* valueName;
    const char* help;
};

// One table for both the command line and the configuration file's [server] keys.
constexpr Option kOptions[] = {
    {"config", "file", "Read settings from this INI file ([server] section, same names)."},
    {"listen", "address", "Address to listen on (default: all)."},
    {"port", "n", "TCP port (default 700)."},
    {"database", "file", "SQLite database (default corvaned.db)."},
    {"name", "text", "Server name announced to clients (default Corvane)."},
    {"where-offset", "n", "Position record address sent as $whereoffset (default 0)."},
    {"t2a-offset", "n", "Position record address sent as $t2aoffset (default 6983668)."},
    {"min-client", "version", "Lowest client version accepted (default: no check)."},
    {"admins", "accounts", "Comma-separated accounts that may /kill."},
    {"motd", "file", "Text file shown after each login."},
    {"rate", "n", "Commands per second per client, 0 for no limit (default 10)."},
    {"burst", "n", "Commands accepted at once before the rate applies (default 100)."},
    {"max-line", "bytes", "Longest accepted line (default 2048)."},
    {"max-output", "bytes", "Unsent output after which a client is dropped (default 1048576)."},
    {"login-timeout", "seconds", "Time a client has to answer each login prompt (default 60)."},
    {"max-logins", "n", "Connections of one address still logging in (default 10)."},
    {"pwhash", "cost", "Password hash cost: interactive (default) or min (tests only)."},
    {"log-level", "level", "debug, info (default) or warning."},
    {"web-port", "n", "Serve the channels' live map to web browsers on this port (default: off)."},
    {"web-cert", "file", "PEM certificate for the web map's TLS (with web-key)."},
    {"web-key", "file", "PEM private key for the web map's TLS."},
    {"web-insecure-listen", "address", "Serve the web map without TLS on this address (default: loopback)."},
    {"web-map-pack", "folder", "Map pack folder (vellum.bmp .. vellum8.bmp) for the web map's background."},
};

// Always returns false, so callers can write "return Fail(...)".
bool Fail(const QString& message) {
    std::fprintf(stderr, "corvaned: %s\n", qPrintable(message));
    return false;
}

// Parses the text as a 64-bit number, then checks it against T's range. Example: port "70000"
// fails for quint16, whose maximum is 65535, and "-1" fails for any unsigned T. On failure *out is
// left as it was.
template <typename T> bool ReadNumber(const QString& text, const char* name, T* out) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return Fail(QStringLiteral("bad value for %1: %2").arg(QLatin1String(name), text));
    *out = T(value);
    return true;
}

// Names not matched by any branch return true and change nothing. Branches without their own
// return also end at the final true.
bool Apply(const char* name, const QString& value, ServerConfig* config) {
    const QByteArrayView key(name);
    if (key == "listen") {
        if (!config->listen.setAddress(value))
            return Fail(QStringLiteral("bad listen address: ") + value);
    } else if (key == "port") {
        return ReadNumber(value, name, &config->port);
    } else if (key == "database") {
        config->database = value;
    } else if (key == "name") {
        config->name = value.toUtf8();
    } else if (key == "where-offset") {
        return ReadNumber(value, name, &config->whereOffset);
    } else if (key == "t2a-offset") {
        return ReadNumber(value, name, &config->t2aOffset);
    } else if (key == "min-client") {
        config->minClientVersion = value.toUtf8();
    } else if (key == "admins") {
        // Empty pieces are skipped and each name is trimmed. Names are added to whatever the set
        // already holds.
        for (const QString& account : value.split(u',', Qt::SkipEmptyParts))
            config->admins.insert(account.trimmed().toUtf8());
    } else if (key == "motd") {
        QFile file(value);
        if (!file.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read ") + value);
        // Example: "a\r\nb\r\n" splits into "a\r", "b\r" and an empty last piece. The last piece
        // is dropped, and removing the carriage returns leaves "a" and "b".
        QList<QByteArray> lines = file.readAll().split('\n');
        // The line end of the last line does not start another, empty line.
        if (lines.last().trimmed().isEmpty())
            lines.removeLast();
        // Every carriage return is removed, not only the one at a line's end.
        for (QByteArray& line : lines)
            config->motd.append(line.replace('\r', ""));
    } else if (key == "rate" || key == "burst") {
        quint32 number = 0;
        if (!ReadNumber(value, name, &number))
            return false;
        // Without a burst of at least one line a rate-limited client could never be read.
        if (key == "burst" && number == 0)
            return Fail(QStringLiteral("burst must be at least 1"));
        (key == "rate" ? config->limits.linesPerSecond : config->limits.lineBurst) = number;
    } else if (key == "max-line") {
        return ReadNumber(value, name, &config->limits.maxLineLength);
    } else if (key == "max-output") {
        return ReadNumber(value, name, &config->limits.maxPendingOutput);
    } else if (key == "login-timeout") {
        if (!ReadNumber(value, name, &config->loginTimeoutSeconds))
            return false;
        // Range check after parsing: "0" and "86401" both fail.
        if (config->loginTimeoutSeconds < 1 || config->loginTimeoutSeconds > 86400)
            return Fail(QStringLiteral("login-timeout must be 1 to 86400 seconds"));
    } else if (key == "max-logins") {
        if (!ReadNumber(value, name, &config->maxLoginsPerAddress))
            return false;
        if (config->maxLoginsPerAddress < 1)
            return Fail(QStringLiteral("max-logins must be at least 1"));
    } else if (key == "pwhash") {
        if (value != QLatin1String("interactive") && value != QLatin1String("min"))
            return Fail(QStringLiteral("bad pwhash: ") + value);
        // Only these two words are accepted; any other value was refused above.
        config->hashCost =
            value == QLatin1String("min") ? PasswordHasher::Cost::Minimum : PasswordHasher::Cost::Interactive;
    } else if (key == "log-level") {
        // Lookup is exact, so "Debug" is refused.
        static const QHash<QString, QtMsgType> levels = {{QStringLiteral("debug"), QtDebugMsg},
                                                         {QStringLiteral("info"), QtInfoMsg},
                                                         {QStringLiteral("warning"), QtWarningMsg}};
        if (!levels.contains(value))
            return Fail(QStringLiteral("bad log level: ") + value);
        config->logLevel = levels.value(value);
    } else if (key == "web-port") {
        // Port 0 keeps the web map off.
        return ReadNumber(value, name, &config->web.port);
    } else if (key == "web-cert") {
        config->web.certificate = value;
    } else if (key == "web-key") {
        config->web.privateKey = value;
    } else if (key == "web-insecure-listen") {
        if (!config->web.insecureListen.setAddress(value))
            return Fail(QStringLiteral("bad web-insecure-listen address: ") + value);
    } else if (key == "web-map-pack") {
        config->web.mapPack = value;
    }
    return true;
}

} // namespace

// Returns Exit after printing help or the version, Error after printing a message, and Run once
// every given option has been applied.
ConfigResult LoadServerConfig(const QStringList& arguments, ServerConfig* config) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("corvaned: a Corvane tracking and chat server."));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const Option& option : kOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name),
                                            QString::fromLatin1(option.help),
                                            QString::fromLatin1(option.valueName)));
    }
    // Unknown options and options missing their value fail here.
    if (!parser.parse(arguments)) {
        Fail(parser.errorText());
        return ConfigResult::Error;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ConfigResult::Exit;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("corvaned %s\n", CORVANED_VERSION);
        return ConfigResult::Exit;
    }
    // Every setting must come as an option, so any stray word is an error.
    if (!parser.positionalArguments().isEmpty()) {
        Fail(QStringLiteral("unexpected argument: ") + parser.positionalArguments().first());
        return ConfigResult::Error;
    }
    std::unique_ptr<QSettings> file;
    if (parser.isSet(QStringLiteral("config"))) {
        const QString path = parser.value(QStringLiteral("config"));
        if (!QFile::exists(path)) {
            Fail(QStringLiteral("no such config file: ") + path);
            return ConfigResult::Error;
        }
        // All keys are read from the [server] group because of beginGroup.
        file = std::make_unique<QSettings>(path, QSettings::IniFormat);
        file->beginGroup(QStringLiteral("server"));
    }
    // Example: "admins=a,b" in the file comes back from QSettings as a list of two items, and the
    // join turns it back into "a,b" before Apply.
    for (const Option& option : kOptions) {
        const QString name = QString::fromLatin1(option.name);
        QString value;
        if (parser.isSet(name))
            value = parser.value(name);
        else if (file && file->contains(name))
            value = file->value(name).toStringList().join(u','); // INI splits lists at commas
        else
            continue;
        // The first failing option stops loading; options already applied stay in the config.
        if (!Apply(option.name, value, config))
            return ConfigResult::Error;
    }
    // The web map's TLS needs both files, so exactly one set is an error.
    if (config->web.certificate.isEmpty() != config->web.privateKey.isEmpty()) {
        Fail(QStringLiteral("web-cert and web-key go together"));
        return ConfigResult::Error;
    }
    return ConfigResult::Run;
}
