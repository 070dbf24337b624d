#pragma once
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A settings file in a fresh temporary directory, written and read as raw bytes.
class IniFile {
public:
    QString Path() const { return dir.filePath(QStringLiteral("Vantor.ini")); }
    QString DirPath() const { return dir.path(); }

    void Write(const QByteArray& bytes) const {
        QFile file(Path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray Read() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Remove() const { QFile::remove(Path()); }

private:
    QTemporaryDir dir;
};
