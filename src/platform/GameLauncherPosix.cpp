#include "platform/GameLauncher.h"
#include "platform/WinePrefixes.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kReapIntervalMs = 1000;

// Client executables below a prefix's Program Files folders, a few levels deep at most.
QStringList ClientsIn(const QString& prefix) {
    QStringList found;
    for (const QString& programs : {QStringLiteral("Program Files"), QStringLiteral("Program Files (x86)")}) {
        const QString root = prefix + QStringLiteral("/drive_c/") + programs;
        QDirIterator it(root, {QStringLiteral("client.exe"), QStringLiteral("Client.exe")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QDir(root).relativeFilePath(path).count(QLatin1Char('/')) <= 3)
                found.append(path);
        }
    }
    return found;
}

QString Quoted(const QString& word) {
    return QLatin1Char('"') + word + QLatin1Char('"');
}

} // namespace

GameLauncher::GameLauncher(QObject* parent) : QObject(parent) {
    reaper.setInterval(kReapIntervalMs);
    connect(&reaper, &QTimer::timeout, this, &GameLauncher::Reap);
}

// The game is left running on purpose; only the timer goes.
GameLauncher::~GameLauncher() = default;

QString GameLauncher::Launch(const QString& command) {
    const QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty())
        return QStringLiteral("No command to start the game is set.");
    std::vector<QByteArray> encoded;
    for (const QString& word : words)
        encoded.push_back(QFile::encodeName(word));
    std::vector<char*> argv;
    for (QByteArray& word : encoded)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: closing Vantor's terminal does not take the game with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return QStringLiteral("The game could not be started (%1): %2")
            .arg(words.first(), QString::fromLocal8Bit(strerror(error)));
    child = pid;
    reaper.start();
    return {};
}

void GameLauncher::Reap() {
    int status = 0;
    const pid_t done = waitpid(pid_t(child), &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR))
        return;
    child = 0;
    reaper.stop();
    emit Finished();
}

QStringList GameLauncher::WineCandidates(const QString& home, const QString& winePrefix) {
    QStringList commands;
    for (const QString& prefix : WinePrefixes(home, winePrefix))
        for (const QString& client : ClientsIn(prefix)) {
            const QString command =
                QStringLiteral("env WINEPREFIX=%1 wine %2").arg(Quoted(prefix), Quoted(client));
            if (!commands.contains(command))
                commands << command;
        }
    return commands;
}
