// Fan-out benchmark: N clients in one channel, each sending messages at a fixed rate (nine
// positions to one chat line), against corvaned and against ngircd (PRIVMSG in one channel).
// Prints per server the deliveries per second and per CPU-second of the server, the ratio of
// the per-CPU figures, the memory per client ((RSS with all joined - RSS before) / N, and the
// same of anonymous memory alone) and whether every message reached every other member.
//
//   bench_fanout [--corvaned-port P] [--ngircd-port P] [--corvaned PROGRAM] [--runs R] [N:RATE ...]
//
// Defaults: free ports, the corvaned built beside it, one run, 200:2 and 1000:0.5.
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
#include <string_view>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChatEvery = 10; // every tenth message of a client is chat, the others positions
constexpr double kWarmupSeconds = 2;
constexpr double kMeasureSeconds = 8;
constexpr double kDrainSeconds = 3;    // after the last message, for late deliveries
constexpr double kSetupSeconds = 60;   // connecting and joining, before the load starts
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
    double nextSend = 0;
    int sent = 0;
};

struct Result {
    double deliveriesPerSecond = 0;
    double cpuSeconds = 0; // the server's, while measured
    double bytesPerClient = 0;
    double heapBytesPerClient = 0; // the same from anonymous memory only, without code and data
                                   // pages of libraries that the first client's login touches
    long expected = 0; // deliveries owed for every message sent
    long received = 0;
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

// The resident set, or with field "RssAnon:" its anonymous part, in KiB.
long RssKiB(pid_t pid, const char* field = "VmRSS:") {
    FILE* status = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return 0;
    char line[256];
    long rss = 0;
    const size_t length = std::strlen(field);
    while (fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0)
            rss = std::atol(line + length);
    }
    fclose(status);
    return rss;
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
    Run(Kind kind, int count, double rate, int port, pid_t server)
        : kind(kind), clients(size_t(count)), rate(rate), port(port), server(server) {
        epoll = epoll_create1(0);
    }
    ~Run() {
        for (Client& client : clients)
            close(client.fd);
        close(epoll);
    }

    Result Measure() {
        const auto start = Clock::now();
        // The server answers its first client once it listens; RSS is read after that.
        const auto [rssBefore, heapBefore] = Connect(start);
        while (Joined() < int(clients.size()) && Seconds(start) < kSetupSeconds)
            Pump(0.05, false);
        Pump(0.5, false); // the last joins' events
        Result result;
        result.joined = Joined();
        result.bytesPerClient = double(RssKiB(server) - rssBefore) * 1024 / double(clients.size());
        result.heapBytesPerClient =
            double(RssKiB(server, "RssAnon:") - heapBefore) * 1024 / double(clients.size());
        const auto load = Clock::now();
        for (size_t i = 0; i < clients.size(); ++i)
            clients[i].nextSend = double(i) / double(clients.size()) / rate;
        while (Seconds(load) < kWarmupSeconds)
            Pump(0.002, true, load);
        received = 0;
        const auto measure = Clock::now();
        const double cpuBefore = CpuSeconds(server);
        while (Seconds(measure) < kMeasureSeconds)
            Pump(0.002, true, load);
        result.cpuSeconds = CpuSeconds(server) - cpuBefore;
        result.deliveriesPerSecond = double(received) / kMeasureSeconds;
        const auto drain = Clock::now();
        while (Seconds(drain) < kDrainSeconds)
            Pump(0.01, false);
        for (const Client& client : clients) {
            result.lost += client.lost;
            result.expected += long(client.sent) * (result.joined - 1);
        }
        result.received = receivedAll;
        return result;
    }

private:
    // Connects every client and starts its login; returns the server's RSS and its anonymous
    // part before the first.
    std::pair<long, long> Connect(Clock::time_point start) {
        long rssBefore = 0;
        long heapBefore = 0;
        for (size_t i = 0; i < clients.size(); ++i) {
            // A connect beyond the server's listen backlog waits a second for the SYN to be sent
            // again, which would time the backlog instead of the server: keep few unanswered.
            while (int(i) - Answered() >= kUnansweredConnects && Seconds(start) < kSetupSeconds)
                Pump(0.005, false);
            Client& client = clients[i];
            client.fd = ConnectTo(port);
            if (client.fd < 0)
                break;
            if (i == 0) {
                rssBefore = RssKiB(server);
                heapBefore = RssKiB(server, "RssAnon:");
            }
            epoll_event event{EPOLLIN, {.u64 = i}};
            epoll_ctl(epoll, EPOLL_CTL_ADD, client.fd, &event);
            Login(client, int(i));
        }
        return {rssBefore, heapBefore};
    }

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

    void Received() {
        ++received;
        ++receivedAll;
    }

    void HandleLine(Client& client, const char* line, size_t length) {
        const std::string_view text(line, length);
        if (kind == Kind::Corvane) {
            const bool position = text.starts_with("#bench pos ");
            if (position || text.starts_with("#bench t ")) {
                // corvaned echoes events to their sender and ngircd does not: count the others'.
                if (!text.substr(position ? 11 : 9).starts_with(client.nickBlank))
                    Received();
            } else if (text.starts_with("$menuconsole")) {
                // Logged in: corvaned checks one password per address at a time, so the next
                // connects wait for logins rather than for the first line.
                client.answered = true;
                Write(client, "1\r/join #bench\r");
            } else if (text.starts_with("#bench openmap"))
                client.joined = true;
            return;
        }
        client.answered = true;
        if (text.find(" PRIVMSG #bench :") != std::string_view::npos) {
            Received();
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
            client.nextSend += 1 / rate;
            ++client.sent;
            const std::string position = std::to_string(1000 + client.sent % 500) + " 2000 0";
            const bool chat = client.sent % kChatEvery == 0;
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
    double rate; // messages per second per client
    int port;
    pid_t server;
    int epoll;
    long received = 0;    // while measured
    long receivedAll = 0; // since the load started
};

// Starts the server, loads it and stops it.
Result Measure(Kind kind, int count, double rate, int port, const std::vector<std::string>& command) {
    const pid_t pid = Spawn(command);
    Result result;
    {
        Run run(kind, count, rate, port, pid);
        result = run.Measure();
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return result;
}

bool Offers(const std::string& program, const char* option) {
    FILE* help = popen((program + " --help").c_str(), "r");
    if (!help)
        return false;
    std::string text;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, help)) > 0;)
        text.append(buffer, got);
    pclose(help);
    return text.find(option) != std::string::npos;
}

Result Corvane(const std::string& program, int count, double rate, int port, const std::string& folder) {
    const std::string database = folder + "/bench-" + std::to_string(count) + ".db";
    unlink(database.c_str());
    std::vector<std::string> command{program,      "--listen", "127.0.0.1", "--port", std::to_string(port),
                                     "--database", database,   "--pwhash",  "min",    "--log-level",
                                     "warning"};
    // All clients log in from one address at once.
    if (Offers(program, "--max-logins"))
        command.insert(command.end(), {"--max-logins", "100000"});
    return Measure(Kind::Corvane, count, rate, port, command);
}

Result Ngircd(int count, double rate, int port, const std::string& folder) {
    const std::string config = folder + "/ngircd.conf";
    FILE* file = fopen(config.c_str(), "w");
    std::fprintf(file,
                 "[Global]\nName = bench.invalid\nInfo = bench\nListen = 127.0.0.1\nPorts = %d\n"
                 "[Limits]\nMaxConnectionsIP = 0\nMaxJoins = 0\nMaxPenaltyTime = 0\n"
                 "PingTimeout = 600\nPongTimeout = 600\n"
                 "[Options]\nDNS = no\nIdent = no\nPAM = no\n",
                 port);
    fclose(file);
    return Measure(Kind::Irc, count, rate, port, {"ngircd", "--nodaemon", "--config", config});
}

double PerCpu(const Result& result) {
    return result.cpuSeconds > 0 ? result.deliveriesPerSecond * kMeasureSeconds / result.cpuSeconds : 0;
}

void Print(int count, double rate, const char* name, const Result& result) {
    std::printf("%6d %5.1f %-9s %7d %5d %13.0f %13.0f %12.1f %10.1f %s (%ld of %ld)\n", count, rate, name,
                result.joined, result.lost, result.deliveriesPerSecond, PerCpu(result),
                result.bytesPerClient / 1024, result.heapBytesPerClient / 1024,
                result.received == result.expected ? "yes" : "no", result.received, result.expected);
}

} // namespace

int main(int argc, char** argv) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    int corvanePort = 0;
    int ircPort = 0;
    int runs = 1;
    std::string program = CORVANED_PATH;
    std::vector<std::pair<int, double>> loads;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--corvaned-port" && hasValue)
            corvanePort = std::atoi(argv[++i]);
        else if (argument == "--ngircd-port" && hasValue)
            ircPort = std::atoi(argv[++i]);
        else if (argument == "--corvaned" && hasValue)
            program = argv[++i];
        else if (argument == "--runs" && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (const size_t colon = argument.find(':'); colon != std::string_view::npos)
            loads.emplace_back(std::atoi(argv[i]), std::atof(argv[i] + colon + 1));
        else {
            std::fprintf(stderr,
                         "usage: bench_fanout [--corvaned-port P] [--ngircd-port P] [--corvaned PROGRAM]"
                         " [--runs R] [N:RATE ...]\n");
            return 2;
        }
    }
    if (loads.empty())
        loads = {{200, 2}, {1000, 0.5}};
    char pattern[] = "/tmp/fanout-XXXXXX";
    const std::string folder = mkdtemp(pattern);

    std::printf("%d%% chat, %g s measured; memory per client = (RSS with all joined - RSS before) / N,\n"
                "and the same of anonymous memory only (heap: no library pages the first login touches)\n",
                100 / kChatEvery, kMeasureSeconds);
    std::printf("%6s %5s %-9s %7s %5s %13s %13s %12s %10s %s\n", "N", "msg/s", "server", "joined", "lost",
                "deliveries/s", "per CPU-s", "KiB/client", "heap KiB", "all arrived");
    for (int run = 0; run < runs; ++run) {
        for (const auto& [count, rate] : loads) {
            const Result corvane =
                Corvane(program, count, rate, corvanePort ? corvanePort : FreePort(), folder);
            const Result irc = Ngircd(count, rate, ircPort ? ircPort : FreePort(), folder);
            Print(count, rate, "corvaned", corvane);
            Print(count, rate, "ngircd", irc);
            std::printf("%6d %5.1f ratio corvaned/ngircd deliveries per CPU-second: %.2f\n", count, rate,
                        PerCpu(irc) > 0 ? PerCpu(corvane) / PerCpu(irc) : 0.0);
            std::fflush(stdout);
        }
    }
    std::string cleanup = "rm -rf " + folder;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
