#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/PlatformChoice.h"
#include "app/QuitOnSignal.h"
#include "app/SingleInstance.h"
#include "common/ProfileLocation.h"
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (commandLine.exitNow) {
        std::fputs(commandLine.output.toLocal8Bit().constData(), commandLine.exitCode ? stderr : stdout);
        return commandLine.exitCode;
    }

    // Qt takes its platform when the application object is made, so the choice comes first.
    const DisplayEnvironment environment = DisplayEnvironment::FromProcess();
    const QByteArray platform = ChoosePlatform(environment, commandLine.platform);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    QApplication application(argc, argv);
    // Programs that Vantor starts (the game, a web browser) choose their own platform.
    if (!platform.isEmpty()) {
        if (environment.qpaPlatform.isEmpty())
            qunsetenv("QT_QPA_PLATFORM");
        else
            qputenv("QT_QPA_PLATFORM", environment.qpaPlatform);
    }
    const PlatformReport platformReport =
        ReportPlatform(environment, commandLine.platform, QGuiApplication::platformName());
    if (!platformReport.text.isEmpty())
        std::fprintf(stderr, "vantor: %s\n", platformReport.text.toLocal8Bit().constData());
    QApplication::setApplicationName(QStringLiteral("Vantor"));
    QApplication::setDesktopFileName(QStringLiteral("vantor"));
    QIcon icon;
    for (int size : {16, 32, 64, 256})
        icon.addFile(QStringLiteral(":/icons/vantor-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    QuitOnSignal quitOnSignal;

    const QString folder = ProfileFolder(ProfileEnvironment::FromProcess(commandLine.profileFolder));
    if (!QDir().mkpath(folder)) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Vantor"),
                        QStringLiteral("Vantor cannot create its settings folder %1.").arg(folder));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    SingleInstance instance(folder);
    switch (instance.Claim()) {
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::InUse: {
        QMessageBox box(
            QMessageBox::Warning, QStringLiteral("Vantor"),
            QStringLiteral("Another Vantor is using the settings in %1 and does not answer. Close "
                           "it first, or start this one with --profile and another folder.")
                .arg(folder));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    case SingleInstance::Outcome::First:
        break;
    }

    int result = 1;
    {
        Application app(QDir(folder).filePath(QLatin1String(kSettingsFileName)));
        QObject::connect(&instance, &SingleInstance::RaiseRequested, &app, &Application::RaiseMainWindow);
        app.SetPlatformReport(platformReport);
        if (commandLine.connect)
            app.RequestConnect(commandLine.server);
        const bool started = app.Start();
        if (quitOnSignal.Requested())
            result = 0; // asked to quit while starting: end as the Exit command does
        else if (started)
            result = QApplication::exec();
    }
    return result;
}
