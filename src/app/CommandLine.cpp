#include "app/CommandLine.h"
#include "common/ProgramInfo.h"
#include <QCommandLineParser>
#include <QFileInfo>

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Vantor: chat, shared maps and macros beside the Ultima Online client."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Keep the settings in DIR instead of the usual place."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption connect(
        QStringLiteral("connect"),
        QStringLiteral("Connect on start-up, to HOST:PORT when it follows, else to the saved server."));
    const QCommandLineOption platform(
        QStringLiteral("platform"),
        QStringLiteral("Run on Qt's platform NAME (xcb for X11 and Xwayland, wayland) instead of "
                       "the one Vantor chooses."),
        QStringLiteral("NAME"));
    parser.addOption(profile);
    parser.addOption(connect);
    parser.addOption(platform);
    parser.addPositionalArgument(QStringLiteral("HOST:PORT"), QStringLiteral("The server for --connect."),
                                 QStringLiteral("[HOST:PORT]"));

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.exitNow = true;
        result.exitCode = 2;
        result.output = parser.errorText() + QLatin1Char('\n');
        return result;
    }
    if (parser.isSet(help)) {
        result.exitNow = true;
        // Parsed before the application object exists, the parser does not know the program's
        // name; the usage line names the command as it was typed.
        const QString name =
            arguments.isEmpty() ? QStringLiteral("vantor") : QFileInfo(arguments.first()).fileName();
        result.output = parser.helpText().replace(QLatin1String("<executable_name>"), name);
        return result;
    }
    if (parser.isSet(version)) {
        result.exitNow = true;
        result.output = QStringLiteral("vantor %1\n").arg(QLatin1String(kProgramVersion));
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1 || (!positional.isEmpty() && !parser.isSet(connect))) {
        result.exitNow = true;
        result.exitCode = 2;
        result.output = QStringLiteral("A server may only follow --connect, as --connect HOST:PORT.\n");
        return result;
    }
    result.profileFolder = parser.value(profile);
    result.connect = parser.isSet(connect);
    result.server = positional.value(0);
    result.platform = parser.value(platform);
    return result;
}
