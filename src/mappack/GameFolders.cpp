#include "mappack/GameFolders.h"

#include "mappack/GameFile.h"
#include "platform/WinePrefixes.h"

#include <QDir>

namespace {

QStringList Subfolders(const QString& dir) {
    QStringList paths;
    const QDir parent(dir);
    for (const QString& name :
         parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name))
        paths.append(parent.filePath(name));
    return paths;
}

// The drive roots to search: the Wine prefixes' drive_c folders, and C:/ on Windows itself.
QStringList DriveRoots(const QString& home) {
    QStringList roots;
    for (const QString& prefix : WinePrefixes(home, qEnvironmentVariable("WINEPREFIX")))
        roots.append(QDir(prefix).filePath(QStringLiteral("drive_c")));
#ifdef Q_OS_WIN
    roots.append(QStringLiteral("C:/"));
#endif
    return roots;
}

} // namespace

bool IsGameFolder(const QString& dir) {
    return (!FindGameFile(dir, QStringLiteral("map0LegacyMUL.uop")).isEmpty() ||
            !FindGameFile(dir, QStringLiteral("map0.mul")).isEmpty()) &&
           !FindGameFile(dir, QStringLiteral("radarcol.mul")).isEmpty();
}

QStringList FindGameFolders(const QString& home) {
    QStringList found;
    auto consider = [&](const QString& dir) {
        if (!found.contains(dir) && IsGameFolder(dir))
            found.append(dir);
    };
    for (const QString& root : DriveRoots(home)) {
        if (!QDir(root).exists())
            continue;
        // Program folders first: that is where installers put the game.
        for (const QString& programs :
             {QStringLiteral("Program Files (x86)"), QStringLiteral("Program Files")})
            for (const QString& vendor : Subfolders(QDir(root).filePath(programs))) {
                consider(vendor);
                for (const QString& product : Subfolders(vendor))
                    consider(product);
            }
        for (const QString& top : Subfolders(root)) {
            consider(top);
            for (const QString& inner : Subfolders(top))
                consider(inner);
        }
    }
    return found;
}
