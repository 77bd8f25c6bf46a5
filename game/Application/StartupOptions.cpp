/*
 * Turns command-line text into start-up options and join ids, and builds such text from program
 * arguments. Both parsers split at blanks and skip tokens they do not know. Quotes have a meaning
 * only in the -open branch, which puts a split path back together.
 */
#include "game/Application/StartupOptions.h"

#include <iostream>
#include <sstream>

#include "VorlixCommon/Framework/Console.h"

void parseCommandLine(StartupOptions& options, const std::string& commandLine)
{
    // Every field is set before parsing, so a reused object carries nothing over from an earlier
    // command line.
    options.m_bUseSteam = 1;
    options.m_commandLine = commandLine;
    options.m_connectAddress.clear();
    options.m_openPath.clear();
    options.m_port = "25590";
    options.m_bWindowed = 0;
    options.m_bDevMode = 0;

    std::istringstream stream(commandLine);
    std::string token;
    while (stream >> token) {
        if (token == "-w" || token == "-window") {
            options.m_bWindowed = 1;
        } else if (token == "-dev") {
            options.m_bDevMode = 1;
        } else if (token == "-connect") {
            std::string value;
            // The next token is taken as it stands, so the read fails only at the end of the text,
            // and the outer loop then ends too.
            if (stream >> value) {
                options.m_connectAddress = value;
            } else {
                std::cout << "Usage: -connect <address>" << std::flush;
            }
        } else if (token == "-port") {
            std::string value;
            if (stream >> value) {
                options.m_port = value;
            } else {
                std::cout << "Usage: -port <value>" << std::flush;
            }
        } else if (token == "-open") {
            std::string part;
            if (!(stream >> part)) {
                std::cout << "Usage: -open <path>" << std::flush;
                continue;
            }
            options.m_openPath += part;
            std::string& path = options.m_openPath;
            if (!path.empty() && path.front() == '"') {
                // A quoted path was split at its blanks: join the pieces with one space each
                // until a quote ends the path. A lone quote token counts as closed.
                auto closed = [&] { return path.find_last_of('"') == path.size() - 1; };
                while (!closed() && (stream >> part)) path += " " + part;
                // For "C:/My Maps/a.sav" the pieces "C:/My and Maps/a.sav" are joined again, then
                // the quotes at both ends are cut off. A path of nothing but quotes becomes empty.
                std::size_t first = path.find_first_not_of('"');
                if (first == std::string::npos) {
                    path.clear();
                } else {
                    std::size_t last = path.find_last_not_of('"');
                    path = path.substr(first, last - first + 1);
                }
            }
        } else if (token == "-raknet") {
            options.m_bUseSteam = 0;
        }
    }
}

std::string joinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i];
        if (!line.empty()) line += ' ';
        // The arguments -open and my map become -open "my map", the form that parseCommandLine
        // joins up again.
        if (argument.find_first_of(" \t") != std::string::npos) {
            line += '"' + argument + '"';
        } else {
            line += argument;
        }
    }
    return line;
}

// Both ids are reset first, but a false result can still leave one of them filled:
// "-friend_steam_id 5" alone sets friendId to 5 and returns false. Use the ids only after true.
bool parseJoinCommandLine(const std::string& text, std::uint64_t& connectId, std::uint64_t& friendId)
{
    connectId = 0;
    friendId = 0;
    std::istringstream stream(text);
    std::string token;
    // Read as text first: a stream read of "-5" into an unsigned value would wrap around.
    auto readId = [&](std::uint64_t& id) {
        std::string value;
        if (!(stream >> value) || value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
        try {
            std::size_t used = 0;
            // The value holds digits only at this point, but one above 18446744073709551615 makes
            // stoull throw, and the catch turns that into a refusal.
            id = std::stoull(value, &used);
            return used == value.size();
        } catch (const std::exception&) {
            return false;
        }
    };
    while (stream >> token) {
        if (token == "-connect_steam_id") {
            if (!readId(connectId)) {
                logErrorAt("Vorlix_event", 330, 0u, "Failed to parse -connect_steam_id <id>");
                return false;
            }
        } else if (token == "-friend_steam_id") {
            if (!readId(friendId)) {
                logErrorAt("Vorlix_event", 339, 0u, "Failed to parse -friend_steam_id <id>");
                return false;
            }
        }
    }
    // Zero stands for an absent id, so a text without both options gives false with no log entry.
    // If an option is repeated, its last value counts.
    return connectId != 0 && friendId != 0;
}
