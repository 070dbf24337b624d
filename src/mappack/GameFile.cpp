#include "mappack/GameFile.h"

#include <QDir>

bool GameFile::Open(const QString& path, QString& message) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("Cannot open %1: %2").arg(Name(), m_file.errorString());
        return false;
    }
    m_size = m_file.size();
    if (m_size == 0)
        return true; // an empty statics0.mul is a world without statics
    m_data = m_file.map(0, m_size);
    if (!m_data) {
        message = QStringLiteral("Cannot read %1: %2").arg(Name(), m_file.errorString());
        return false;
    }
    return true;
}

QString GameFile::Name() const {
    return QDir::toNativeSeparators(m_file.fileName());
}

QString FindGameFile(const QString& dir, const QString& name) {
    const QStringList found = QDir(dir).entryList({name}, QDir::Files | QDir::Readable);
    for (const QString& candidate : found)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(dir).filePath(candidate);
    return {};
}
