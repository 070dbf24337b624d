#include "PasswordHasher.h"

#include <QPointer>
#include <QThreadPool>
#include <sodium.h>

template <typename Result>
void PasswordHasher::Run(QObject* receiver, std::function<Result()> work, std::function<void(Result)> done) {
    QPointer<QObject> target(receiver);
    QThreadPool::globalInstance()->start([this, target, work, done] {
        Result result = work();
        QMetaObject::invokeMethod(
            this,
            [target, done, result] {
                if (target)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

void PasswordHasher::Hash(QObject* receiver, const QByteArray& password,
                          std::function<void(QByteArray)> done) {
    const bool minimum = cost == Cost::Minimum;
    Run<QByteArray>(
        receiver,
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

void PasswordHasher::Verify(QObject* receiver, const QByteArray& hash, const QByteArray& password,
                            std::function<void(bool)> done) {
    Run<bool>(
        receiver,
        [hash, password] {
            return crypto_pwhash_str_verify(hash.constData(), password.constData(),
                                            quint64(password.size())) == 0;
        },
        std::move(done));
}
