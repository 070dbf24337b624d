#pragma once
#include <QByteArray>
#include <QString>

// A game file read into memory. It is read, not mapped: the game's patcher may cut a file short
// while the map pack is made, and touching a mapped page past the new end kills the process
// (SIGBUS). Every figure read from it is checked against Size() by the caller before the bytes
// are touched.
class GameFile {
public:
    // Whole files larger than this are refused: no game file the maker reads is near it.
    static constexpr qint64 kMaxBytes = 512ll * 1024 * 1024;

    // Reads the first `prefix` bytes (fewer when the file is shorter), or with prefix -1 the
    // whole file. Fails with a message naming the file when it is missing, too large, or changes
    // size while it is read. An empty file opens with Size() 0.
    bool Open(const QString& path, QString& message, qint64 prefix = -1);

    const uchar* Data() const { return reinterpret_cast<const uchar*>(m_data.constData()); }
    qint64 Size() const { return m_data.size(); }
    // The path as shown in messages.
    QString Name() const { return m_name; }

private:
    QString m_name;
    QByteArray m_data;
};

// Finds `name` in `dir` ignoring case, as Windows installs copied or unpacked on Linux keep
// whatever case their installer chose. Empty when there is no such file.
QString FindGameFile(const QString& dir, const QString& name);
