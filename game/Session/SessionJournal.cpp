/*
 * Keeps one process-wide list of notes behind a mutex; the switch is atomic, so notes made while
 * disabled return without locking.
 */
#include "game/Session/SessionJournal.h"

#include <atomic>

namespace {
std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
std::vector<std::string> g_entries;
}  // namespace

void SessionJournal::setEnabled(bool enabled) { g_enabled = enabled; }

void SessionJournal::note(const std::string& entry)
{
    if (!g_enabled) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.push_back(entry);
}

// Returns a copy taken under the lock, so callers can read it while others note.
std::vector<std::string> SessionJournal::entries()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_entries;
}

void SessionJournal::clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.clear();
}
