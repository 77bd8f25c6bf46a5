/*
 * Screens a layout name and then tries the folders in order, the first regular file winning.
 */
#include "game/Gui/ScriptLayoutNames.h"

#include <filesystem>
#include <system_error>

bool isPlainLayoutName(const std::string& name)
{
    if (name.empty() || name == ".") return false;
    if (name.find("..") != std::string::npos) return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == ':') return false;
        // The cast lets the bytes of UTF-8 names pass; where char is signed they would be negative
        // and count as below 0x20.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string findScriptLayout(const std::string& name, const std::vector<std::string>& folders)
{
    if (!isPlainLayoutName(name)) return {};
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code error;
        // With an error code passed in, a missing or unreadable folder is a miss instead of an
        // exception.
        if (std::filesystem::is_regular_file(path, error)) return path.string();
    }
    return {};
}
