#pragma once
// Path variables ("$GAME_DATA/...") and the per-user folder tree.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <utility>

class DirectoryManager {
public:
    // Where the folder tree goes. Every field has the running game's value by default; tests and
    // the application object override them.
    struct Environment {
        // Per-user data (the "roaming" folder): empty means $XDG_DATA_HOME, else ~/.local/share.
        std::string roamingFolder;
        // Temporary files (the "local" folder): empty means $XDG_CACHE_HOME, else ~/.cache.
        std::string localFolder;
        std::string gameFolder = "..";
        std::string screenshotsFolder = "../Screenshots";
        // The store platform's user id; without one the user folder is "DefaultUser".
        std::optional<std::uint64_t> platformUserId;
        // Creates one folder with its parents; replaceable so that tests can make it fail.
        std::function<std::error_code(const std::string&)> createFolder;
    };

    DirectoryManager();
    explicit DirectoryManager(Environment environment);
    ~DirectoryManager();
    DirectoryManager(const DirectoryManager&) = delete;
    DirectoryManager& operator=(const DirectoryManager&) = delete;

    // Locates the base folders, registers "$GAME_DATA" and "$SURVIVAL_DATA", creates the folder
    // tree and fills the directory globals. 0 success, 1 a folder could not be created,
    // 3 permission denied, 4 no per-user data folder.
    int initialize();

    // False, with the table unchanged, when the name is already registered.
    bool addPathVariable(const std::string& name, const std::string& folder);
    // Content folder keys go when their content is released.
    void removePathVariable(const std::string& name);
    std::string getPathVariable(const std::string& name) const;

    // A path that starts with a registered variable followed by '/' (or nothing) gets the
    // variable's folder in its place, with forward slashes, lexically normalised (no "." or ".."
    // components; a trailing slash stays). Such a path must stay inside that folder: one that leaves
    // it through ".." is refused with an error line and comes back empty. A path starting with
    // '$' that holds a NUL or another control character is refused the same way. A path not
    // starting with '$' comes back untouched; an unknown variable is left in place.
    std::string expandPath(const std::string& path) const;
    std::string expandPathCStr(const char* path) const;
    std::u16string expandPathWide(const std::string& path) const;
    // Expanded, absolute and lexically normalised; the input unchanged when that fails.
    std::string getAbsolutePath(const std::string& path) const;
    // The inverse of expansion: a path that starts with a registered folder (whole components)
    // gets the variable's name in its place; the first variable in name order that fits wins.
    std::string collapsePath(const std::string& path) const;
    // The first variable, in name order, whose folder contains the path (compared as whole
    // components of the normalised absolute path). Empty pair and found = false otherwise.
    std::pair<std::string, std::string> findVariableForPath(const std::string& path, bool& found) const;

    // Builds g_logFolder, g_logFilePath ("<folder>/<name>-YYYYmmdd-HHMMSS.log", with a "-N"
    // suffix when a file of that name exists) and g_guiLogFilePath. 0 success, 3 permission
    // denied, 1 any other failure.
    static int openLogFile(const std::string& name, const std::string& folder = "../Logs");

private:
    enum class Refusal { None, LeavesFolder, ControlCharacter };
    std::string expandLocked(const std::string& path, Refusal& refused) const;
    int createChecked(const std::string& folder);

    Environment m_environment;
    std::map<std::string, std::string> m_pathVariables;
    // Content is registered on the main thread while loaders expand paths on other threads.
    mutable std::shared_mutex m_mutex;
};

extern DirectoryManager* g_vorlixDirectoryManager;

// Expands through g_vorlixDirectoryManager; the path unchanged when there is none.
std::string expandEnginePath(const std::string& path);

// "$MOD_DATA/x" with variable "$MOD_DATA" and replacement "$MOD_<id>" gives "$MOD_<id>/x"; a path
// whose first component is not exactly the variable (or that has no '/') is returned unchanged.
std::string replacePathVariable(const std::string& path, const std::string& variable,
                                const std::string& replacement);

// Creates the folder and every missing parent; the path is not expanded. An existing folder is
// success.
std::error_code createDirectories(const std::string& folder);

// The nine permission bits of the expanded path; all nine when its status cannot be read.
std::uint32_t getPathPermissions(const std::string& path);
// Names of the set bits in ascending order joined by " | " ("Others search/execute" ... "Owner read").
std::string permissionsToText(std::uint32_t bits);
// Logs "Operating system: " with the kernel's name and release.
void logOperatingSystem();

// Directory globals: written by initialize and openLogFile before other threads start.
extern std::string g_gameFolder;
extern std::string g_gameDataFolder;
extern std::string g_survivalDataFolder;
extern std::string g_localBlueprintsFolder;
// Shader, texture, mesh and font caches live below it ("/Shaders/Release", "/Textures", "/Mesh",
// "/Fonts"), in the per-user cache folder so the game folder may be read-only.
extern std::string g_cacheFolder;
extern std::string g_fontCacheFolder;
extern std::string g_tempFolder;
extern std::string g_workshopIconsFolder;
extern std::string g_userFolder;
extern std::string g_saveFolder;
extern std::string g_worldsFolder;
extern std::string g_tilesFolder;
extern std::string g_blueprintsFolder;
extern std::string g_modsFolder;
extern std::string g_keyBindingsFilePath;
extern std::string g_settingsFilePath;
extern std::string g_characterFilePath;
extern std::string g_contentCacheFilePath;
