#include <csignal>

#include "app/Driver.h"

namespace {
std::atomic<bool> stopRequested{false};
extern "C" void OnSignal(int) { stopRequested.store(true); }
}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::vector<std::string> args(argv + 1, argv + argc);
    return app::Main(args, stopRequested);
}
