#pragma once
// A record of what the session's managers were asked to do, in order. Off by default; tests
// switch it on to check creation, phase and release orders. Stand-ins note themselves; the real
// managers are noted by the session when it makes and frees them (JournalRelease) and, for the
// object registry, when it runs its phases.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class SessionJournal {
public:
    static void setEnabled(bool enabled);
    static void note(const std::string& entry);
    static std::vector<std::string> entries();
    static void clear();
};

// Deleter of a real manager held by the session: frees it and notes "release <name>".
struct JournalRelease {
    const char* name = "";
    template <class T>
    void operator()(T* object) const
    {
        delete object;
        SessionJournal::note(std::string("release ") + name);
    }
};

template <class T>
using JournaledPtr = std::unique_ptr<T, JournalRelease>;

// Notes "create <name>" and makes the manager.
template <class T, class... Args>
JournaledPtr<T> makeJournaled(const char* name, Args&&... args)
{
    SessionJournal::note(std::string("create ") + name);
    return JournaledPtr<T>(new T(std::forward<Args>(args)...), JournalRelease{name});
}

template <class T, class... Args>
std::shared_ptr<T> makeJournaledShared(const char* name, Args&&... args)
{
    return std::shared_ptr<T>(makeJournaled<T>(name, std::forward<Args>(args)...));
}
