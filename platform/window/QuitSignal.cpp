#include "platform/window/QuitSignal.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

// Lock-free, so the handler may touch it.
std::atomic<bool> g_bQuitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onQuitSignal(int) { g_bQuitSignalled.store(true); }

}  // namespace

void installQuitSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps other threads' system calls from failing with EINTR because of it.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool isQuitSignalled() { return g_bQuitSignalled.load(); }

bool takeQuitSignal() { return g_bQuitSignalled.exchange(false); }

}  // namespace platform
