#pragma once
// Shared by the per-user service tests: file helpers and a directory manager whose whole tree lies
// in a temp folder (the folder and the recording log sink come from support/TestSupport.h).
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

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
