#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// An initialisation file read and written with the rules of the Windows profile functions:
// section and key names compare without regard to case, a missing key reads as empty,
// writing a null value deletes the key, integers are written in decimal and read like atoi,
// values are cut at 4095 characters, the file is created by the first write, and comments,
// unknown sections and keys and the order of existing lines are kept when a value is written.
// Every write replaces the file atomically (a temporary file renamed over it).
class ProfileStore {
public:
    explicit ProfileStore(QString path);

    const QString& Path() const { return path; }

    QString GetString(const QString& section, const QString& key);
    int GetInt(const QString& section, const QString& key, int defaultValue);
    // A null value (std::nullopt) deletes the key. Returns false when the file could not be written.
    bool WriteString(const QString& section, const QString& key, const std::optional<QString>& value);
    bool WriteInt(const QString& section, const QString& key, int value);

    static constexpr int kMaxValueLength = 4095;

private:
    void Reload();
    int FindSection(const QString& section) const;
    int FindKey(int sectionLine, const QString& key) const;

    QString path;
    QStringList lines;
    QDateTime loadedModified;
    qint64 loadedSize = -1;
};

// atoi: leading blanks, optional sign, digits; no digits gives 0.
int AtoI(const QString& text);
