#pragma once
#include <QFile>
#include <QString>

// A game file mapped read-only into memory. Every figure read from it is checked against Size()
// by the caller before the bytes are touched.
class GameFile {
public:
    // Fails with a message naming the file when it is missing or cannot be mapped. An empty file
    // opens with Size() 0 and no data.
    bool Open(const QString& path, QString& message);

    const uchar* Data() const { return m_data; }
    qint64 Size() const { return m_size; }
    // The path as shown in messages.
    QString Name() const;

private:
    QFile m_file;
    const uchar* m_data = nullptr;
    qint64 m_size = 0;
};

// Finds `name` in `dir` ignoring case, as Windows installs copied or unpacked on Linux keep
// whatever case their installer chose. Empty when there is no such file.
QString FindGameFile(const QString& dir, const QString& name);
