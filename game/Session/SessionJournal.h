#pragma once
// A record of what the session's stand-in managers were asked to do, in order. Off by default;
// tests switch it on to check creation, phase and release orders.
#include <mutex>
#include <string>
#include <vector>

class SessionJournal {
public:
    static void setEnabled(bool enabled);
    static void note(const std::string& entry);
    static std::vector<std::string> entries();
    static void clear();
};
