#include "platform/WinePrefixes.h"
#include <QDir>

QStringList WinePrefixes(const QString& home, const QString& winePrefix) {
    QStringList candidates;
    if (!winePrefix.isEmpty())
        candidates << winePrefix;
    candidates << QDir(home).filePath(QStringLiteral(".wine"));
    for (const QString& parent : {QStringLiteral(".local/share/wineprefixes"), QStringLiteral("Games")}) {
        const QDir folder(QDir(home).filePath(parent));
        for (const QString& name :
             folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name))
            candidates << folder.filePath(name);
    }
    QStringList prefixes;
    for (const QString& candidate : candidates) {
        const QString clean = QDir::cleanPath(candidate);
        if (!prefixes.contains(clean) && QDir(clean).exists())
            prefixes << clean;
    }
    return prefixes;
}
