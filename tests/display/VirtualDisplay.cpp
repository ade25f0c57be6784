#include "display/VirtualDisplay.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

namespace {
constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr int kStartMilliseconds = 20000;
}  // namespace

bool VirtualDisplay::Installed() { return std::filesystem::exists(kXvfb); }

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe for Xvfb";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(kXvfb, kXvfb, "-displayfd", fd.c_str(), "-screen", "0", kScreen, "-nolisten", "tcp", "-noreset",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        error_ = "cannot start Xvfb";
        return;
    }
    // Xvfb writes the display number it took, then a newline, once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, kStartMilliseconds) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start";
        return;
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    // The software renderer draws in the calling thread: the leak checker's thread tracer, run at exit, can crash
    // on the renderer's idle worker threads and fail a test that passed.
    setenv("LP_NUM_THREADS", "0", 0);
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (!name_.empty()) unsetenv("DISPLAY");
}

std::string VirtualDisplay::env() const {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = (asan && *asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0";
    return "DISPLAY=" + name_ + " LP_NUM_THREADS=0 ASAN_OPTIONS='" + options + "'";
}

}  // namespace test
