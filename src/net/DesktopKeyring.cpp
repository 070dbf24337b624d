#include "net/DesktopKeyring.h"

#include <QCoreApplication>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Vantor");

// Runs a keychain job to its end; the caller's dialog flow needs the answer before going on. A
// quit (the desktop logging out) ends every event loop and lets no new one run, while the keyring's
// answer may still be on its way: events are handled here until it comes, so that it never lands
// on a job that is gone.
QKeychain::Error Run(QKeychain::Job& job, const QString& account) {
    job.setAutoDelete(false);
    job.setKey(account);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&finished] { finished = true; });
    job.start();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return job.error();
}

} // namespace

std::optional<QString> DesktopKeyring::ReadPassword(const QString& account) {
    QKeychain::ReadPasswordJob job(kService);
    switch (Run(job, account)) {
    case QKeychain::NoError:
        return job.textData();
    case QKeychain::EntryNotFound:
        return QString();
    default:
        return std::nullopt;
    }
}

bool DesktopKeyring::WritePassword(const QString& account, const QString& password) {
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(password);
    return Run(job, account) == QKeychain::NoError;
}

bool DesktopKeyring::DeletePassword(const QString& account) {
    QKeychain::DeletePasswordJob job(kService);
    return Run(job, account) == QKeychain::NoError;
}
