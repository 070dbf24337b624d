#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <deque>

struct AppSettings;
class Clock;
class ConnectionInfo;

// True when text holds word as a whole word, in any case. Nicks may hold characters such as
// [ ] _ - { } | ^ ` \, so those count as part of a word like letters and digits do: "bob" is
// named in "bob: hi" and "(bob)", not in "bobby" or "bob_".
bool NamesWord(QStringView text, QStringView word);

// The words of the MentionWords setting: separated by commas, trimmed, empty ones dropped.
QStringList MentionWords(const QString& setting);

// A line that named the player, as the Mentions list shows it.
struct Mention {
    QPointer<QObject> window; // gone once the window is closed
    QString windowName;
    QTime time;
    QString line;
};

// The lines that named the player (his nick or a word of MentionWords), newest first and at
// most kMaxMentions of them. Columns: window, time, line; all plain text.
class MentionList : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxMentions = 200;
    // A line is kept up to this many characters.
    static constexpr int kMaxLineLength = 500;

    MentionList(const AppSettings& settings, const ConnectionInfo& connection, const Clock& clock,
                QObject* parent = nullptr);

    // Whether a line of wire text from someone else names the player; false while the
    // Mentions setting is Off.
    bool IsMention(const QByteArray& text) const;
    // Files a line shown in window (colour marks are dropped) and announces it.
    void Add(QObject* window, const QString& windowName, const QByteArray& line);
    const Mention& At(int row) const { return mentions.at(size_t(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void Mentioned(const Mention& mention);

private:
    const AppSettings& settings;
    const ConnectionInfo& connection;
    const Clock& clock;
    std::deque<Mention> mentions;
};
