#pragma once
// The save folder as the menus see it: its ".db" files newest first, and the checks a new save's
// name goes through on disk.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct SavedGameEntry {
    // The file name without its last "."-suffix.
    std::string name;
    // Full path, forward slashes.
    std::string path;
    std::int64_t modificationTime = 0;
    // Month 1-12, full year.
    std::tm localTime{};
};

// Every regular file of the folder (not recursive) whose extension is exactly ".db", newest
// first; of equal times the one listed first stays first. A missing folder gives an empty list;
// a name that is not UTF-8 is skipped with a warning.
std::vector<SavedGameEntry> scanSavedGames(const std::string& folder);

// A file of that name already exists in the folder, letter case ignored: the folder may be on a
// file system that ignores case, and a new game must never take over another save's file.
bool saveFileNameTaken(const std::string& folder, const std::string& fileName);

// Creates the empty file, failing when anything exists at the path; the new session's database
// fills it. False with the reason in error.
bool createSaveFileExclusively(const std::string& path, std::string& error);

// The text is well-formed UTF-8.
bool isUtf8(const std::string& text);
