#pragma once
// Start-up options taken from the command line.
#include <cstdint>
#include <string>

struct StartupOptions {
    std::int32_t m_bUseSteam = 1;
    std::string m_commandLine;
    std::string m_connectAddress;
    std::string m_port = "25590";
    std::string m_openPath;
    std::uint8_t m_bWindowed = 0;
    std::uint8_t m_bDevMode = 0;
};

// Fills the options from the whole command line (UTF-8). Never fails; an option that lacks its
// value prints its usage line (without a line end) to standard output and keeps its default.
void parseCommandLine(StartupOptions& options, const std::string& commandLine);

// One command-line text from the program's arguments (without the program name). An argument
// holding blanks is put in double quotes, so "-open" can rebuild a path the shell split off.
std::string joinCommandLine(int argc, const char* const* argv);

// The join options of a command line or of a friend's connect text: "-connect_steam_id <id>" and
// "-friend_steam_id <id>". True when both ids are non-zero; a malformed id is logged and refused.
bool parseJoinCommandLine(const std::string& text, std::uint64_t& connectId, std::uint64_t& friendId);
