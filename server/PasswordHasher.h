#pragma once
#include <QByteArray>
#include <QObject>
#include <functional>

// Salted, deliberately slow password hashes. The work runs on the thread pool so that one
// login never stalls the other clients; results come back on the event loop's thread, and
// are dropped when their receiver is gone by then.
class PasswordHasher : public QObject {
    Q_OBJECT
public:
    // Minimum limits exist for tests and benchmarks that create many accounts.
    enum class Cost { Interactive, Minimum };
    explicit PasswordHasher(Cost cost, QObject* parent = nullptr) : QObject(parent), cost(cost) {}

    void Hash(QObject* receiver, const QByteArray& password, std::function<void(QByteArray)> done);
    void Verify(QObject* receiver, const QByteArray& hash, const QByteArray& password,
                std::function<void(bool)> done);

private:
    template <typename Result>
    void Run(QObject* receiver, std::function<Result()> work, std::function<void(Result)> done);

    Cost cost;
};
