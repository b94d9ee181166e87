/*
 * Runs a private mosquitto as a child process: the constructor picks a free loopback port, writes
 * a configuration file naming it, spawns the broker and polls by TCP connect until it answers or
 * ten seconds pass. pid_ and port_ record how far that got, and a failure at any step leaves one
 * of them unset so that ok() is false. The destructor ends whatever child was spawned and removes
 * the file. CPU use is read from the child's stat file under /proc.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "benchBroker.h"

extern char** environ;

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return a;
}

// Binding port 0 makes the system choose a port, which getsockname then reads back. The socket is
// closed before returning so that the broker can bind the port itself; 0 means failure.
int freeTcpPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t n = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) close(s);
    return port;
}

// A connect is refused until the broker listens, so success means it is up. Each try uses a fresh
// socket.
bool takesConnections(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    const bool ok = s >= 0 && connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) close(s);
    return ok;
}

}  // namespace

BenchBroker::BenchBroker(const std::string& dir) : conf_(dir + "/bench-mosquitto.conf") {
    port_ = freeTcpPort();
    if (port_ == 0) return;
    // Started as root it would become the mosquitto user.
    const passwd* me = getpwuid(getuid());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the broker reads it.
    std::ofstream(conf_) << "persistence false\nlog_dest none\nuser " << (me ? me->pw_name : "root")
                         << "\nlistener " << port_
                         << " 127.0.0.1\nallow_anonymous true\nmax_queued_messages 100000\n";
    const char* argv[] = {"mosquitto", "-c", conf_.c_str(), nullptr};
    pid_t pid = -1;
    // Its own words (a warning when run as root) would mix with the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawnp(&pid, "mosquitto", &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        port_ = 0;
        return;
    }
    // Stored before the wait: on a timeout only port_ is cleared, and the destructor still has the
    // child to end and reap.
    pid_ = pid;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!takesConnections(port_)) {
        if (std::chrono::steady_clock::now() > until) {
            port_ = 0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

BenchBroker::~BenchBroker() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::remove(conf_.c_str());
}

double BenchBroker::cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold spaces.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // Skipping the parenthesis and the space makes the state, field 3, the first one read; fields
    // 14 and 15 are user and system time in clock ticks. At 100 ticks a second, 120 + 30 ticks
    // give 1.5 s.
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}
