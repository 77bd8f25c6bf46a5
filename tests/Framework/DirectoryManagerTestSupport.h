#pragma once
// Shared by the per-user service tests: a temp folder that is removed afterwards, a log sink that
// records every line, and a directory manager whose whole tree lies in such a folder.
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlix-test-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) m_path = made;
    }
    ~TempFolder()
    {
        std::error_code error;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Becomes g_pConsole for its lifetime and keeps every line written through it.
class RecordingConsole : public UTILS::Console {
public:
    struct Line {
        std::string text;
        std::uint32_t flags;
    };

    RecordingConsole() : UTILS::Console(0, 0, 0) {}

    void write(const std::string& text, int colour, std::uint32_t flags) override
    {
        (void)colour;
        m_lines.push_back({text, flags});
    }

    const std::vector<Line>& lines() const { return m_lines; }
    int count(const std::string& fragment) const
    {
        int found = 0;
        for (const Line& line : m_lines) found += line.text.find(fragment) != std::string::npos;
        return found;
    }
    void clear() { m_lines.clear(); }

private:
    std::vector<Line> m_lines;
};

// A directory manager whose per-user, cache and game folders all lie below root.
inline DirectoryManager::Environment environmentIn(const std::string& root)
{
    DirectoryManager::Environment environment;
    environment.roamingFolder = root + "/data";
    environment.localFolder = root + "/cache";
    environment.gameFolder = root + "/game";
    environment.screenshotsFolder = root + "/game/Screenshots";
    return environment;
}

}  // namespace testsupport
