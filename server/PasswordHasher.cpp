#include "PasswordHasher.h"

#include <sodium.h>

PasswordHasher::PasswordHasher(Cost cost, int waitingPerAddress, QObject* parent)
    : QObject(parent), cost(cost), waitingPerAddress(waitingPerAddress) {
    // One worker per core, of which ranked work gets half: however much of it waits, work of rank
    // 0 finds both a worker and a core.
    const int cores = qMax(1, QThread::idealThreadCount());
    workers.setMaxThreadCount(cores + 1);
    maxRanked = qMax(1, cores / 2);
}

template <typename Result>
bool PasswordHasher::Run(QObject* receiver, const Origin& origin, std::function<Result()> work,
                         std::function<void(Result)> done) {
    const QByteArray& address = origin.address;
    if (waiting.value(address).size() + overflowOfAddress.value(address) >= waitingPerAddress)
        return false;
    QPointer<QObject> target(receiver);
    Job job{origin.account, target, [this, target, work, done] {
                Result result = work();
                QMetaObject::invokeMethod(
                    this,
                    [target, done, result] {
                        if (target)
                            done(result);
                    },
                    Qt::QueuedConnection);
            }};
    if (waitingCount >= kWaitingInAll || !overflow.empty()) {
        ++overflowOfAddress[address];
        overflow.push_back({address, std::move(job)});
        return true;
    }
    Enqueue(address, std::move(job));
    StartNext();
    return true;
}

void PasswordHasher::Enqueue(const QByteArray& address, Job job) {
    waiting[address].append(std::move(job));
    ++waitingCount;
    if (!turns.contains(address))
        turns.append(address);
}

void PasswordHasher::AdmitOverflow() {
    while (waitingCount < kWaitingInAll && !overflow.empty()) {
        Overflow next = std::move(overflow.front());
        overflow.pop_front();
        if (--overflowOfAddress[next.address] <= 0)
            overflowOfAddress.remove(next.address);
        if (next.job.receiver)
            Enqueue(next.address, std::move(next.job));
    }
}

void PasswordHasher::StartNext() {
    while (running.size() < workers.maxThreadCount()) {
        qsizetype best = -1;
        int bestRank = 0;
        for (qsizetype i = 0; i < turns.size(); ++i) {
            const QByteArray& address = turns.at(i);
            if (running.contains(address))
                continue;
            const int rank = rankOf({address, waiting[address].first().account});
            if (best < 0 || rank < bestRank) {
                best = i;
                bestRank = rank;
            }
        }
        const bool ranked = bestRank > 0;
        if (best < 0 || (ranked && rankedRunning >= maxRanked))
            return;
        const QByteArray address = turns.takeAt(best);
        QList<Job>& queue = waiting[address];
        const Job job = queue.takeFirst();
        --waitingCount;
        // An address with more work waits for its next turn behind the others.
        if (queue.isEmpty())
            waiting.remove(address);
        else
            turns.append(address);
        AdmitOverflow();
        if (!job.receiver)
            continue;
        running.insert(address);
        rankedRunning += ranked;
        workers.start([this, address, ranked, run = job.run] {
            run();
            QMetaObject::invokeMethod(
                this, [this, address, ranked] { Finished(address, ranked); }, Qt::QueuedConnection);
        });
    }
}

void PasswordHasher::Finished(const QByteArray& address, bool ranked) {
    running.remove(address);
    rankedRunning -= ranked;
    StartNext();
}

bool PasswordHasher::Hash(QObject* receiver, const Origin& origin, const QByteArray& password,
                          std::function<void(QByteArray)> done) {
    const bool minimum = cost == Cost::Minimum;
    return Run<QByteArray>(
        receiver, origin,
        [password, minimum] {
            char hash[crypto_pwhash_STRBYTES];
            const auto ops = minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
            const auto mem = minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
            if (crypto_pwhash_str(hash, password.constData(), quint64(password.size()), ops, mem) != 0)
                return QByteArray();
            return QByteArray(hash);
        },
        std::move(done));
}

bool PasswordHasher::Verify(QObject* receiver, const Origin& origin, const QByteArray& hash,
                            const QByteArray& password, std::function<void(bool)> done) {
    return Run<bool>(
        receiver, origin,
        [hash, password] {
            return crypto_pwhash_str_verify(hash.constData(), password.constData(),
                                            quint64(password.size())) == 0;
        },
        std::move(done));
}
