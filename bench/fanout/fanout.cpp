// Fan-out benchmark: N clients in one channel, each reporting a position every 4 seconds of
// compressed time and a share of them chatting, against corvaned and against ngircd (PRIVMSG
// in one channel). Prints deliveries per second and the server's peak memory. An argument
// runs only that client count.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTimeCompression = 10; // a 4-second report interval becomes 0.4 s
constexpr double kReportSeconds = 4 / kTimeCompression;
constexpr int kChatterPercent = 10;
constexpr double kWarmupSeconds = 1;
constexpr double kMeasureSeconds = 4;
constexpr double kSetupSeconds = 30;   // connecting and joining, before the load starts
constexpr int kUnansweredConnects = 8; // below ngircd's listen backlog of 10

enum class Kind { Corvane, Irc };

struct Client {
    int fd = -1;
    std::string input;
    std::string output;
    std::string nickBlank; // the client's nick and a blank, as events name their sender
    bool answered = false; // the server has sent a line
    bool joined = false;
    bool lost = false;
    bool chatter = false;
    double nextSend = 0;
    int sent = 0;
};

struct Result {
    double positions = 0;
    double messages = 0;
    double cpuSeconds = 0; // the server's, while measured
    long peakKiB = 0;
    int joined = 0;
    int lost = 0;
};

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

pid_t Spawn(const std::vector<std::string>& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

long PeakKiB(pid_t pid) {
    FILE* status = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return 0;
    char line[256];
    long peak = 0;
    while (fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            peak = std::atol(line + 6);
    }
    fclose(status);
    return peak;
}

// User and system time of a process: its cost per delivery holds steadier than the rate on a
// machine shared with other work.
double CpuSeconds(pid_t pid) {
    FILE* stat = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat)
        return 0;
    unsigned long user = 0;
    unsigned long system = 0;
    const int read =
        std::fscanf(stat, "%*d (%*[^)]) %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system);
    fclose(stat);
    return read == 2 ? double(user + system) / double(sysconf(_SC_CLK_TCK)) : 0;
}

int ConnectTo(int port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            fcntl(fd, F_SETFL, O_NONBLOCK);
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return fd;
        }
        close(fd);
        usleep(20000); // the server may still be starting
    }
    return -1;
}

class Run {
public:
    Run(Kind kind, int count, int port, pid_t server)
        : kind(kind), clients(size_t(count)), port(port), server(server) {
        epoll = epoll_create1(0);
    }
    ~Run() {
        for (Client& client : clients)
            close(client.fd);
        close(epoll);
    }

    Result Measure() {
        const auto start = Clock::now();
        for (size_t i = 0; i < clients.size(); ++i) {
            // A connect beyond the server's listen backlog waits a second for the SYN to be sent
            // again, which would time the backlog instead of the server: keep few unanswered.
            while (int(i) - Answered() >= kUnansweredConnects && Seconds(start) < kSetupSeconds)
                Pump(0.005, false);
            Client& client = clients[i];
            client.fd = ConnectTo(port);
            if (client.fd < 0)
                break;
            client.chatter = int(i % 100) < kChatterPercent;
            epoll_event event{EPOLLIN, {.u64 = i}};
            epoll_ctl(epoll, EPOLL_CTL_ADD, client.fd, &event);
            Login(client, int(i));
        }
        while (Joined() < int(clients.size()) && Seconds(start) < kSetupSeconds)
            Pump(0.05, false);
        Result result;
        result.joined = Joined();
        const auto load = Clock::now();
        for (size_t i = 0; i < clients.size(); ++i)
            clients[i].nextSend = kReportSeconds * double(i) / double(clients.size());
        while (Seconds(load) < kWarmupSeconds)
            Pump(0.002, true, load);
        positions = messages = 0;
        const auto measure = Clock::now();
        const double cpuBefore = CpuSeconds(server);
        while (Seconds(measure) < kMeasureSeconds)
            Pump(0.002, true, load);
        result.cpuSeconds = CpuSeconds(server) - cpuBefore;
        result.positions = double(positions) / kMeasureSeconds;
        result.messages = double(messages) / kMeasureSeconds;
        for (const Client& client : clients)
            result.lost += client.lost;
        return result;
    }

private:
    int Answered() const {
        int answered = 0;
        for (const Client& client : clients)
            answered += client.answered;
        return answered;
    }

    int Joined() const {
        int joined = 0;
        for (const Client& client : clients)
            joined += client.joined;
        return joined;
    }

    void Write(Client& client, const std::string& text) {
        client.output += text;
        while (!client.output.empty()) {
            const ssize_t written = send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
            if (written <= 0)
                return;
            client.output.erase(0, size_t(written));
        }
    }

    void Login(Client& client, int index) {
        const std::string nick = "n" + std::to_string(index);
        client.nickBlank = nick + " ";
        if (kind == Kind::Corvane)
            Write(client, "a" + nick + "\rY\r" + nick + "\rbench\r\r0\rpw\rpw\r");
        else
            Write(client, "NICK " + nick + "\r\nUSER " + nick + " 0 * :bench\r\n");
    }

    void HandleLine(Client& client, const char* line, size_t length) {
        client.answered = true;
        const std::string_view text(line, length);
        if (kind == Kind::Corvane) {
            const bool position = text.starts_with("#bench pos ");
            if (position || text.starts_with("#bench t ")) {
                // corvaned echoes events to their sender and ngircd does not: count the others'.
                if (!text.substr(position ? 11 : 9).starts_with(client.nickBlank))
                    (position ? positions : messages) += 1;
            } else if (text.starts_with("$menuconsole"))
                Write(client, "1\r/join #bench\r");
            else if (text.starts_with("#bench openmap"))
                client.joined = true;
            return;
        }
        const size_t privmsg = text.find(" PRIVMSG #bench :");
        if (privmsg != std::string_view::npos) {
            const char what = text.size() > privmsg + 17 ? text[privmsg + 17] : 0;
            (what == 'p' ? positions : messages) += 1;
        } else if (text.find(" 001 ") != std::string_view::npos) {
            Write(client, "JOIN #bench\r\n");
        } else if (text.find(" 366 ") != std::string_view::npos) {
            client.joined = true;
        } else if (text.starts_with("PING ")) {
            Write(client, "PONG " + std::string(text.substr(5)) + "\r\n");
        }
    }

    void SendDue(Clock::time_point load) {
        const double now = Seconds(load);
        for (Client& client : clients) {
            if (client.fd < 0 || client.lost || now < client.nextSend)
                continue;
            client.nextSend += kReportSeconds;
            ++client.sent;
            const std::string position = std::to_string(1000 + client.sent % 500) + " 2000 0";
            const bool chat = client.chatter && client.sent % 2 == 0;
            if (kind == Kind::Corvane)
                Write(client, chat ? "/msg #bench chat " + position + "\r" : "/pos " + position + "\r");
            else
                Write(client,
                      std::string("PRIVMSG #bench :") + (chat ? "chat " : "pos ") + position + "\r\n");
        }
    }

    void Pump(double seconds, bool sending, Clock::time_point load = {}) {
        if (sending)
            SendDue(load);
        epoll_event events[256];
        const int ready = epoll_wait(epoll, events, 256, int(seconds * 1000));
        char buffer[65536];
        for (int e = 0; e < ready; ++e) {
            Client& client = clients[events[e].data.u64];
            for (;;) {
                const ssize_t got = recv(client.fd, buffer, sizeof buffer, 0);
                if (got > 0) {
                    client.input.append(buffer, size_t(got));
                    continue;
                }
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    // The server dropped the client, typically as too slow a reader.
                    epoll_ctl(epoll, EPOLL_CTL_DEL, client.fd, nullptr);
                    client.lost = true;
                }
                break;
            }
            size_t begin = 0;
            for (size_t end; (end = client.input.find('\n', begin)) != std::string::npos; begin = end + 1)
                HandleLine(client, client.input.data() + begin, end - begin);
            client.input.erase(0, begin);
        }
    }

    Kind kind;
    std::vector<Client> clients;
    int port;
    pid_t server;
    int epoll;
    long positions = 0;
    long messages = 0;
};

// Starts the server, loads it and stops it.
Result Measure(Kind kind, int count, int port, const std::vector<std::string>& command) {
    const pid_t pid = Spawn(command);
    Result result;
    {
        Run run(kind, count, port, pid);
        result = run.Measure();
        result.peakKiB = PeakKiB(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return result;
}

Result Corvane(int count, const std::string& folder) {
    const int port = FreePort();
    const std::string database = folder + "/bench-" + std::to_string(count) + ".db";
    return Measure(Kind::Corvane, count, port,
                   {CORVANED_PATH, "--listen", "127.0.0.1", "--port", std::to_string(port), "--database",
                    database, "--pwhash", "min", "--log-level", "warning"});
}

Result Ngircd(int count, const std::string& folder) {
    const int port = FreePort();
    const std::string config = folder + "/ngircd.conf";
    FILE* file = fopen(config.c_str(), "w");
    std::fprintf(file,
                 "[Global]\nName = bench.invalid\nInfo = bench\nListen = 127.0.0.1\nPorts = %d\n"
                 "[Limits]\nMaxConnectionsIP = 0\nMaxJoins = 0\nMaxPenaltyTime = 0\n"
                 "PingTimeout = 600\nPongTimeout = 600\n"
                 "[Options]\nDNS = no\nIdent = no\nPAM = no\n",
                 port);
    fclose(file);
    return Measure(Kind::Irc, count, port, {"ngircd", "--nodaemon", "--config", config});
}

} // namespace

int main(int argc, char** argv) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    char pattern[] = "/tmp/fanout-XXXXXX";
    const std::string folder = mkdtemp(pattern);

    std::printf("report every %.1f s (4 s compressed %gx), %d%% chatting, %g s measured\n", kReportSeconds,
                kTimeCompression, kChatterPercent, kMeasureSeconds);
    std::printf("%6s %-9s %7s %5s %12s %11s %13s %10s %9s\n", "N", "server", "joined", "lost", "positions/s",
                "messages/s", "deliveries/s", "CPU us/d", "peak MiB");
    std::vector<int> counts{50, 200, 1000};
    if (argc > 1)
        counts.assign(1, std::atoi(argv[1]));
    for (const int count : counts) {
        const Result corvane = Corvane(count, folder);
        const Result irc = Ngircd(count, folder);
        for (const auto& [name, result] : {std::pair{"corvaned", corvane}, {"ngircd", irc}}) {
            const double deliveries = result.positions + result.messages;
            std::printf("%6d %-9s %7d %5d %12.0f %11.0f %13.0f %10.3f %9.1f\n", count, name, result.joined,
                        result.lost, result.positions, result.messages, deliveries,
                        deliveries > 0 ? result.cpuSeconds * 1e6 / (deliveries * kMeasureSeconds) : 0.0,
                        result.peakKiB / 1024.0);
        }
        const double ircTotal = irc.positions + irc.messages;
        std::printf("%6d ratio corvaned/ngircd deliveries: %.2f\n", count,
                    ircTotal > 0 ? (corvane.positions + corvane.messages) / ircTotal : 0.0);
        std::fflush(stdout);
    }
    std::string cleanup = "rm -rf " + folder;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
