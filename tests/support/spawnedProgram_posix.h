// Other programs run from a test: started with pipes, read with a bound,
// stopped by their own pid.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

class SpawnedProgram {
  public:
    // argv[0] is looked up on PATH when it has no slash. extraEnv entries are
    // NAME=VALUE, added to this process's environment.
    SpawnedProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& extraEnv = {}, bool pipeStdin = false) {
        int out[2], err[2], in[2] = {-1, -1};
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        if (pipeStdin && pipe2(in, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        if (pipeStdin)
            posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        else
            posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) envText.push_back(*e);
        envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> env;
        for (auto& e : envText) env.push_back(&e[0]);
        env.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), env.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (pipeStdin) {
            close(in[0]);
            in_ = in[1];
        }
    }
    ~SpawnedProgram() {
        stop();
        for (int fd : {out_, err_, in_})
            if (fd >= 0) close(fd);
    }
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes text to the child's stdin and closes it.
    void giveInput(const std::string& text) {
        if (in_ < 0) return;
        const ssize_t n = write(in_, text.data(), text.size());
        (void)n;  // a child that ended early shows in its own result
        close(in_);
        in_ = -1;
    }

    // Writes one line to the child's stdin and keeps it open.
    void sendLine(const std::string& line) {
        if (in_ < 0) return;
        const std::string text = line + "\n";
        const ssize_t n = write(in_, text.data(), text.size());
        (void)n;  // a child that ended early shows in its own result
    }

    // The next stdout line not yet looked at, waiting at most bound.
    bool nextLine(std::string* line, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (checked_ >= lines_.size()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump(int(left.count()))) return false;
        }
        *line = lines_[checked_++];
        return true;
    }

    // Waits, at most bound, for a stdout line that contains part; the lines
    // read so far stay in lines().
    bool waitForLine(const std::string& part, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        for (;;) {
            while (checked_ < lines_.size())
                if (lines_[checked_++].find(part) != std::string::npos) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump(int(left.count()))) return false;
        }
    }
    const std::vector<std::string>& lines() const { return lines_; }
    // The line the last wait or read stopped at.
    const std::string& lastLine() const { return lines_[checked_ - 1]; }
    // Takes every line written so far, waiting at most bound for more.
    void drain(std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end && pump(10)) {
        }
    }

    // Runs to its end within bound (killed otherwise); -1 when it did not end
    // by itself.
    int finish(std::chrono::milliseconds bound, std::string* out, std::string* err) {
        const auto end = std::chrono::steady_clock::now() + bound;
        bool outOpen = true, errOpen = true;
        while ((outOpen || errOpen) && std::chrono::steady_clock::now() < end) {
            pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0) continue;
            outOpen = outOpen && readInto(p[0], out);
            errOpen = errOpen && readInto(p[1], err);
        }
        int status = 0;
        if (outOpen || errOpen || !reap(end - std::chrono::steady_clock::now(), &status)) {
            signal(SIGKILL, std::chrono::seconds(5));
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Ends it at once, as a crash or a kill -9 would.
    void killNow() { signal(SIGKILL, std::chrono::seconds(5)); }

    // SIGTERM, then SIGKILL when it has not ended within two seconds.
    void stop() {
        if (!signal(SIGTERM, std::chrono::seconds(2))) signal(SIGKILL, std::chrono::seconds(5));
    }

  private:
    // Appends what is ready on one pipe; false at its end.
    static bool readInto(const pollfd& p, std::string* to) {
        if (!(p.revents & (POLLIN | POLLHUP))) return true;
        char buf[4096];
        const ssize_t n = read(p.fd, buf, sizeof buf);
        if (n <= 0) return false;
        if (to) to->append(buf, size_t(n));
        return true;
    }
    // Reads stdout for at most waitMs; false when nothing more can come.
    bool pump(int waitMs) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return true;
        char buf[4096];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        partial_.append(buf, size_t(n));
        for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
        }
        return true;
    }
    // Sends sig to the child (only ever to its own pid) and waits for its end.
    template <class Duration>
    bool signal(int sig, Duration bound) {
        if (pid_ <= 0) return true;
        kill(pid_, sig);
        int status = 0;
        return reap(bound, &status);
    }
    // True once the child has ended (or cannot be waited for), within bound.
    template <class Duration>
    bool reap(Duration bound, int* status) {
        const auto end = std::chrono::steady_clock::now() + bound;
        for (;;) {
            if (pid_ <= 0) return true;
            const pid_t r = waitpid(pid_, status, WNOHANG);
            if (r == pid_ || r < 0) {
                if (r < 0) *status = -1;
                pid_ = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) return false;
            poll(nullptr, 0, 5);
        }
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1, in_ = -1;
    std::vector<std::string> lines_;
    size_t checked_ = 0;
    std::string partial_;
};
