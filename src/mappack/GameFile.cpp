#include "mappack/GameFile.h"

#include <QDir>

bool GameFile::Open(const QString& path, QString& message, qint64 prefix) {
    m_name = QDir::toNativeSeparators(path);
    m_data.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("Cannot open %1: %2").arg(m_name, file.errorString());
        return false;
    }
    const qint64 size = prefix >= 0 ? qMin(file.size(), prefix) : file.size();
    if (size > kMaxBytes) {
        message = QStringLiteral("%1 is too large to be a game file: %2 bytes.").arg(m_name, QString::number(size));
        return false;
    }
    m_data.resize(size);
    qint64 done = 0;
    qint64 read = 0;
    while (done < size && (read = file.read(m_data.data() + done, size - done)) > 0)
        done += read;
    if (read < 0) {
        message = QStringLiteral("Cannot read %1: %2").arg(m_name, file.errorString());
    } else if (done < size) {
        message = QStringLiteral("%1 was cut short while it was read. Try again once the game is no longer "
                                 "being updated.")
                      .arg(m_name);
    }
    if (done < size) {
        m_data.clear();
        return false;
    }
    return true;
}

QString FindGameFile(const QString& dir, const QString& name) {
    const QStringList found = QDir(dir).entryList({name}, QDir::Files | QDir::Readable);
    for (const QString& candidate : found)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(dir).filePath(candidate);
    return {};
}
