#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// An initialisation file read and written with the rules of the Windows profile functions:
// section and key names compare without regard to case, a missing key reads as empty,
// writing a null value deletes the key, integers are written in decimal and read like atoi,
// values are cut at 4095 characters, the file is created by the first write, and comments,
// unknown sections and keys and the order of existing lines are kept when a value is written.
// The file is read again whenever it changed on disk, so hand edits are seen. Every write
// replaces the file atomically (a temporary file renamed over it), readable by the player only.
class ProfileStore {
public:
    explicit ProfileStore(QString path);

    // While a ReadBatch lives, reads take the file as it was when the batch began: loading every
    // setting at once checks the disk once instead of once per key.
    class ReadBatch {
    public:
        explicit ReadBatch(ProfileStore& store) : store(store) {
            store.Reload();
            ++store.batchDepth;
        }
        ~ReadBatch() { --store.batchDepth; }
        ReadBatch(const ReadBatch&) = delete;
        ReadBatch& operator=(const ReadBatch&) = delete;

    private:
        ProfileStore& store;
    };

    const QString& Path() const { return path; }

    QString GetString(const QString& section, const QString& key);
    int GetInt(const QString& section, const QString& key, int defaultValue);
    // A null value (std::nullopt) deletes the key. Returns false when the file could not be written.
    bool WriteString(const QString& section, const QString& key, const std::optional<QString>& value);
    bool WriteInt(const QString& section, const QString& key, int value);

    static constexpr int kMaxValueLength = 4095;
    // A larger file is not a settings file: like one that cannot be read, it reads as empty
    // and is never rewritten, so the user's file is not replaced by a few keys.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    void Reload();
    bool Save(const QStringList& newLines);

    QString path;
    QStringList lines;
    QString lineEnd = QStringLiteral("\n");
    bool unreadable = false;
    QDateTime loadedModified;
    qint64 loadedSize = -1;
    int batchDepth = 0;
};

// atoi: leading blanks, optional sign, digits; no digits gives 0. Out-of-range values saturate.
int AtoI(const QString& text);
