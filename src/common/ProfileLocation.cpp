#include "common/ProfileLocation.h"
#include "common/AppSettings.h"
#include <QDir>
#include <QFileInfo>

namespace {

// The XDG variable when it holds an absolute path (desktops ignore relative ones, as
// QStandardPaths does), otherwise the fallback under the home folder.
QString XdgBase(const QString& variable, const QString& home, const QString& fallback) {
    if (!variable.isEmpty() && QDir::isAbsolutePath(variable))
        return QDir::cleanPath(variable);
    return QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

} // namespace

ProfileEnvironment ProfileEnvironment::FromProcess(const QString& profileOption) {
    return {QDir::currentPath(), profileOption, qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath()};
}

QString ProfileFolder(const ProfileEnvironment& environment) {
    if (!environment.profileOption.isEmpty())
        return QDir(environment.workingDirectory)
            .absoluteFilePath(QDir::cleanPath(environment.profileOption));
    const QDir working(environment.workingDirectory);
    if (QFileInfo(working.filePath(QLatin1String(kSettingsFileName))).isFile())
        return working.absolutePath();
    return XdgBase(environment.xdgConfigHome, environment.home, QStringLiteral(".config")) +
           QStringLiteral("/Vantor");
}
