#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <deque>
#include <functional>

// Salted, deliberately slow password hashes. The work runs on worker threads so that one
// login never stalls the other clients; results come back on the event loop's thread, and
// are dropped when their receiver is gone by then.
//
// Work is queued per client address: at most one hash of an address runs at a time, and the
// waiting work of lowest rank goes next (equal ranks take turns by address). Work of a rank
// above 0 runs on at most half the cores, so that work of rank 0 (the server ranks a login from
// an address that logged into that account before so) starts at once on a core of its own,
// whatever else is queued.
// Past kWaitingInAll waiting in all, further work waits outside the queue and enters it in
// arrival order as room frees, so a crowd logging in at once (a restart) all gets its turn.
// Hash and Verify return false, and do nothing, when the address already has its share waiting.
class PasswordHasher : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kWaitingInAll = 256;
    // Minimum limits exist for tests and benchmarks that create many accounts.
    enum class Cost { Interactive, Minimum };
    // waitingPerAddress: work of one address that may wait besides the one running.
    PasswordHasher(Cost cost, int waitingPerAddress, QObject* parent = nullptr);

    // Who asks: the client's address key and the account the work is for.
    struct Origin {
        QByteArray address;
        QByteArray account;
    };
    // The rank of work, asked whenever work is chosen; all work ranks 0 without it.
    void SetRanking(std::function<int(const Origin&)> rank) { rankOf = std::move(rank); }

    bool Hash(QObject* receiver, const Origin& origin, const QByteArray& password,
              std::function<void(QByteArray)> done);
    bool Verify(QObject* receiver, const Origin& origin, const QByteArray& hash, const QByteArray& password,
                std::function<void(bool)> done);

private:
    struct Job {
        QByteArray account;
        QPointer<QObject> receiver; // work for a receiver gone by its turn is skipped
        std::function<void()> run;
    };
    struct Overflow {
        QByteArray address;
        Job job;
    };
    template <typename Result>
    bool Run(QObject* receiver, const Origin& origin, std::function<Result()> work,
             std::function<void(Result)> done);
    void StartNext();
    void Enqueue(const QByteArray& address, Job job);
    void AdmitOverflow();
    void Finished(const QByteArray& address, bool ranked);

    Cost cost;
    int waitingPerAddress;
    std::function<int(const Origin&)> rankOf = [](const Origin&) { return 0; };
    qsizetype waitingCount = 0;
    QHash<QByteArray, QList<Job>> waiting; // per address, oldest first
    QList<QByteArray> turns;               // addresses with waiting work
    QSet<QByteArray> running;
    std::deque<Overflow> overflow;            // oldest first
    QHash<QByteArray, int> overflowOfAddress; // counts toward the address's share
    int rankedRunning = 0;
    int maxRanked = 1;
    QThreadPool workers; // last: its destruction waits for running work
};
