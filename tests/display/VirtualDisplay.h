#pragma once
// A virtual X display (Xvfb) for the tests of the window: started on a free display number, stopped at the
// end of the test. Tests skip, saying why, when Xvfb is not installed.

#include <string>
#include <sys/types.h>

namespace test {

class VirtualDisplay {
public:
    // Screen size of the display: a 720 × 1280 desktop gives the default window 648 × 1152 pixels.
    static constexpr const char* kScreen = "720x1280x24";

    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    static bool Installed();
    bool running() const { return pid_ > 0 && !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    // "DISPLAY=:N ASAN_OPTIONS=...", for test::RunExecutable; DISPLAY is also set in this process's environment
    // while it runs. The executable's leak check is off in the window: stopping the world at exit can crash the
    // leak checker's tracer while the software renderer's threads run (a signal, not a leak). The headless runs
    // of the same code keep the check. For the same reason the software renderer draws in the calling thread, in
    // the test process and the executable alike (LP_NUM_THREADS=0).
    std::string env() const;
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace test

// In a test body: skips when Xvfb is missing, fails when it does not start.
#define REQUIRE_VIRTUAL_DISPLAY(display)                                                                   \
    if (!test::VirtualDisplay::Installed())                                                                \
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it): the window is not tested"; \
    test::VirtualDisplay display;                                                                          \
    ASSERT_TRUE(display.running()) << display.error()
