#include "app/PlatformChoice.h"

namespace {

// A session that says it is Wayland, or that names only a Wayland display.
bool IsWaylandDesktop(const DisplayEnvironment& environment) {
    const QByteArray session = environment.sessionType.toLower();
    return session == "wayland" || (session.isEmpty() && !environment.waylandDisplay.isEmpty());
}

// Where the player chose the platform; empty when nowhere.
QString ChosenBy(const DisplayEnvironment& environment, const QString& platformArgument) {
    if (!platformArgument.isEmpty())
        return QStringLiteral("--platform");
    if (!environment.qpaPlatform.isEmpty())
        return QStringLiteral("QT_QPA_PLATFORM");
    return {};
}

} // namespace

DisplayEnvironment DisplayEnvironment::FromProcess() {
    return {qgetenv("XDG_SESSION_TYPE"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
            qgetenv("QT_QPA_PLATFORM")};
}

QByteArray ChoosePlatform(const DisplayEnvironment& environment, const QString& platformArgument) {
    // Qt reads "--platform NAME" from the arguments but not "--platform=NAME"; in QT_QPA_PLATFORM
    // either spelling holds.
    if (!platformArgument.isEmpty())
        return platformArgument.toLocal8Bit();
    if (!environment.qpaPlatform.isEmpty() || !IsWaylandDesktop(environment))
        return {};
    return environment.display.isEmpty() ? QByteArray("wayland") : QByteArray("xcb;wayland");
}

PlatformReport ReportPlatform(const DisplayEnvironment& environment, const QString& platformArgument,
                              const QString& runningPlatform) {
    if (!IsWaylandDesktop(environment))
        return {};
    const QString display = QString::fromLocal8Bit(environment.display);
    const bool onX = runningPlatform == QLatin1String("xcb");
    const QString chosenBy = ChosenBy(environment, platformArgument);
    PlatformReport report;
    if (!chosenBy.isEmpty()) {
        report.withoutX = display.isEmpty();
        report.text = QStringLiteral("Wayland desktop: Vantor runs on Qt's \"%1\" platform, as %2 asks.")
                          .arg(runningPlatform, chosenBy);
        if (!onX && !report.withoutX)
            report.text += QStringLiteral(" The radar cannot stay above the game there.");
    } else if (onX) {
        report.text = QStringLiteral("Wayland desktop: Vantor runs through Xwayland (X display %1), so "
                                     "that the radar stays above the game and the game link and the "
                                     "macros reach it. Start it with --platform wayland to run it as a "
                                     "Wayland client.")
                          .arg(display);
    } else {
        report.withoutX = true;
        report.text = display.isEmpty()
                          ? QStringLiteral("Wayland desktop without an X display: Vantor runs as a "
                                           "Wayland client.")
                          : QStringLiteral("Wayland desktop: the X display %1 does not answer, so Vantor "
                                           "runs as a Wayland client.")
                                .arg(display);
    }
    if (report.withoutX)
        report.text += QLatin1Char(' ') + XwaylandNeeded();
    return report;
}

QString XwaylandNeeded() {
    return QStringLiteral("The game link, the macros and the radar's keep-above need Xwayland (the "
                          "xwayland package) and are off.");
}
