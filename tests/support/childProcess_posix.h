// A child program with pipes on its standard streams, for tests that run the
// console tools against each other. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// Owns the child process and the parent's ends of both pipes. Copying is deleted because two
// owners would close the same descriptors and kill the same process twice.
class ChildProcess {
  public:
    // The first element must be the program's path, since execv does not search PATH.
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // If the child kept this write end, it would never see the end of its own standard
            // input.
            close(in[1]);
            close(out[0]);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            // _exit leaves without running the exit handlers or flushing the stream buffers copied
            // from the parent.
            _exit(127);
        }
        close(in[0]);
        // With the parent's copy closed, read reports the end of output once the child's side is
        // closed.
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~ChildProcess() {
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) {
            // Skipped after a successful wait(), which sets pid_ to -1. Otherwise the kill comes
            // first, so that waitpid returns soon and leaves no zombie.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) close(stdout_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void send(const std::string& line) {
        std::string l = line + "\n";
        if (write(stdin_, l.data(), l.size()) < 0) return;
    }

    // The next line, or false when none came within the time.
    bool readLine(std::string* line, std::chrono::milliseconds within) {
        auto until = std::chrono::steady_clock::now() + within;
        for (;;) {
            // The buffer is searched before the clock is looked at, so a line already received is
            // returned even with no time left.
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                *line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{stdout_, POLLIN, 0};
            // A timeout, a poll error and the end of the output all give false; an unfinished line
            // stays in buffer_ for the next call.
            if (poll(&p, 1, int(left.count())) <= 0) return false;
            char b[4096];
            ssize_t n = read(stdout_, b, sizeof b);
            if (n <= 0) return false;
            buffer_.append(b, size_t(n));
        }
    }

    // Reads lines until one contains text; false when time runs out first.
    bool waitFor(const std::string& text, std::chrono::milliseconds within,
                 std::string* found = nullptr) {
        auto until = std::chrono::steady_clock::now() + within;
        std::string line;
        while (std::chrono::steady_clock::now() < until) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            // Lines that do not match are consumed, so a later call cannot find them again.
            if (!readLine(&line, left)) return false;
            if (line.find(text) != std::string::npos) {
                if (found) *found = line;
                return true;
            }
        }
        return false;
    }

    // Exit code after a normal end within the time, else -1.
    int wait(std::chrono::milliseconds within) {
        auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // The child is reaped here and the system may reuse its id, so the destructor must
                // not signal it.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffer_;
};
