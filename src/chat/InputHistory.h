#pragma once
#include <QString>
#include <QStringList>

// The history of an input line: newest first, at most kLimit entries, with a browsing
// position for the Up key that walks from the newest to the oldest and then starts again.
class InputHistory {
public:
    static constexpr int kLimit = 20;

    // Adds a line at the head and points the browsing position at it again.
    void Add(const QString& line);
    // Points the browsing position at the newest entry without adding anything.
    void ResetBrowsing() { cursor = 0; }
    // Trims the list to kLimit entries, dropping the oldest.
    void Trim();
    // The entry that Up shows, moving the position one entry towards the oldest;
    // returns false when the history is empty.
    bool Up(QString& entry);

    const QStringList& Entries() const { return entries; }

private:
    QStringList entries;
    int cursor = 0; // index of the entry that Up shows next; entries.size() means "none"
};
