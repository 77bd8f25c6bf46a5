/*
 * Builds the game's folder tree and translates between real paths and paths that start with a
 * variable such as "$GAME_DATA". initialize derives the directory globals from the base folders,
 * registers two variables and creates the folders; openLogFile is static and sets up the log paths
 * without needing an instance. Expansion looks up the first component in m_pathVariables,
 * normalises the result and refuses it if it ends up outside the variable's folder. Lookups take
 * the table's lock shared and changes take it exclusively. Stored folders are absolute and
 * normalised, which collapsePath and findVariableForPath rely on when they compare prefixes.
 */
#include "VorlixCommon/Framework/DirectoryManager.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/TextConversion.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace fs = std::filesystem;

// Set by the constructor and cleared by the destructor. expandEnginePath, and through it
// getPathPermissions, goes through this pointer and leaves paths as they are while it is null.
DirectoryManager* g_vorlixDirectoryManager = nullptr;

// These are empty until initialize has run. They are built by appending to the base folders, so
// with the default game folder ".." those below it are relative to the working directory, while
// the registered variables hold absolute paths.
std::string g_gameFolder;
std::string g_gameDataFolder;
std::string g_survivalDataFolder;
std::string g_localBlueprintsFolder;
std::string g_cacheFolder;
std::string g_fontCacheFolder;
std::string g_tempFolder;
std::string g_workshopIconsFolder;
std::string g_userFolder;
std::string g_saveFolder;
std::string g_worldsFolder;
std::string g_tilesFolder;
std::string g_blueprintsFolder;
std::string g_modsFolder;
std::string g_keyBindingsFilePath;
std::string g_settingsFilePath;
std::string g_characterFilePath;
std::string g_contentCacheFilePath;

namespace {

// Maker and product folder below each per-user base folder.
constexpr const char* kProductFolders = "/Osterik/Vandrel";

// An XDG base folder: the variable when it holds an absolute path, else $HOME + fallback; empty
// when neither is available.
std::string xdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    // A variable that is set but empty fails this test too, since its first character is the
    // terminator, and so falls through to HOME.
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + homeRelative;
    return {};
}

// Strips every trailing slash but leaves a lone "/" alone, so the root folder does not turn into
// an empty path.
std::string stripTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// True when path equals folder or lies below it, compared as whole components.
bool isWithin(const std::string& path, const std::string& folder)
{
    // An empty folder would match as a prefix of any path, and back() below must not be called on
    // an empty string.
    if (folder.empty()) return false;
    if (path.compare(0, folder.size(), folder) != 0) return false;
    // The character after the prefix must end a component: for folder "/g/Data", "/g/Data/x" is
    // inside but "/g/Database" is not. The last test covers the root "/", whose own slash already
    // ends the component.
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

// True when the lexically normal form is the path itself: no empty component inside it (a
// doubled slash) and none that is "." or "..". A trailing slash, which that form keeps, is fine.
bool isLexicallyNormal(const std::string& path)
{
    if (path.empty()) return false;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string_view part(path.data() + start, end - start);
        // An empty part is accepted at the start, where it comes from the leading slash, and at
        // the end, where it comes from a trailing one. "/a/b/" therefore passes, while "/a//b"
        // fails at the empty part between the two slashes.
        if ((part.empty() && start != 0 && slash != std::string::npos) || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

std::string normalised(const std::string& path)
{
    // Paths that are normal already, as nearly all are, are not taken apart into components.
    if (isLexicallyNormal(path)) return stripTrailingSlash(path);
    return stripTrailingSlash(fs::path(path).lexically_normal().generic_string());
}

}  // namespace

DirectoryManager::DirectoryManager() : DirectoryManager(Environment{}) {}

// Registers the new object as the global instance, so path expansion through expandEnginePath
// works as soon as construction ends, though no variable is known before initialize or
// addPathVariable.
DirectoryManager::DirectoryManager(Environment environment) : m_environment(std::move(environment))
{
    // After this line createFolder can always be called, so createChecked needs no test for an
    // empty function.
    if (!m_environment.createFolder) m_environment.createFolder = &createDirectories;
    VORLIX_ASSERT(g_vorlixDirectoryManager == nullptr);
    g_vorlixDirectoryManager = this;
}

DirectoryManager::~DirectoryManager()
{
    // Leaves the pointer alone when another instance has taken it over.
    if (g_vorlixDirectoryManager == this) g_vorlixDirectoryManager = nullptr;
}

// Turns the error of one folder into initialize's return code, after logging the system's message:
// 0 for success, 3 for denied permission, 1 for anything else.
int DirectoryManager::createChecked(const std::string& folder)
{
    const std::error_code error = m_environment.createFolder(folder);
    if (!error) return 0;
    LOG_ERROR(error.message());
    return error == std::errc::permission_denied ? 3 : 1;
}

int DirectoryManager::initialize()
{
    // A folder given in the environment wins over the XDG lookup and is not checked for being
    // absolute.
    std::string roaming = m_environment.roamingFolder.empty()
        ? xdgFolder("XDG_DATA_HOME", "/.local/share")
        : m_environment.roamingFolder;
    if (roaming.empty()) return 4;
    std::string local = m_environment.localFolder.empty()
        ? xdgFolder("XDG_CACHE_HOME", "/.cache")
        : m_environment.localFolder;
    if (local.empty()) return 4;
    roaming = stripTrailingSlash(toForwardSlashes(roaming));
    local = stripTrailingSlash(toForwardSlashes(local));

    // Permissions are logged for the base folders, before the product folders are appended,
    // because those may not exist until the loop below creates them. A base folder that does not
    // exist is reported with all nine permissions.
    logChannel(LogFlag::System, "Permissions for ", roaming, " - ",
               permissionsToText(getPathPermissions(roaming)));
    logChannel(LogFlag::System, "Permissions for ", local, " - ",
               permissionsToText(getPathPermissions(local)));

    roaming.append(kProductFolders);
    local.append(kProductFolders);

    g_gameFolder = stripTrailingSlash(toForwardSlashes(m_environment.gameFolder));
    logChannel(LogFlag::System, "Permissions for ", g_gameFolder, " - ",
               permissionsToText(getPathPermissions(g_gameFolder)));

    g_gameDataFolder = g_gameFolder + "/Data";
    // The variable stores the absolute form of the folder, so later changes of the working
    // directory do not affect it. A second initialize does not replace it, because addPathVariable
    // keeps an existing entry.
    addPathVariable("$GAME_DATA", g_gameDataFolder);
    g_survivalDataFolder = g_gameFolder + "/Survival";
    addPathVariable("$SURVIVAL_DATA", g_survivalDataFolder);

    // The shader, texture, mesh and font caches live beside the game data they were built from.
    g_cacheFolder = g_gameFolder + "/Cache";
    g_localBlueprintsFolder = g_survivalDataFolder + "/LocalBlueprints";
    g_tempFolder = local + "/Temp";
    g_fontCacheFolder = g_cacheFolder + "/Fonts";
    g_workshopIconsFolder = g_tempFolder + "/WorkshopIcons";
    g_userFolder = roaming + "/User";
    // A user id of 42 gives ".../User/User_42", which keeps the saves, worlds and settings of
    // different accounts on one machine apart.
    if (m_environment.platformUserId)
        g_userFolder += "/User_" + std::to_string(*m_environment.platformUserId);
    else
        g_userFolder += "/DefaultUser";
    g_saveFolder = g_userFolder + "/Save";
    g_worldsFolder = g_userFolder + "/Worlds";
    g_tilesFolder = g_userFolder + "/Tiles";
    g_blueprintsFolder = g_userFolder + "/Blueprints";
    g_modsFolder = g_userFolder + "/Mods";

    // The list is created in order, and each entry also gets its missing parents.
    // g_gameDataFolder, g_survivalDataFolder and g_localBlueprintsFolder are only named, not
    // created here.
    const std::string folders[] = {
        g_cacheFolder,
        g_cacheFolder + "/Shaders",
        g_cacheFolder + "/Shaders/Release",
        g_cacheFolder + "/Textures",
        g_cacheFolder + "/Mesh",
        g_tempFolder,
        g_fontCacheFolder,
        g_workshopIconsFolder,
        g_userFolder,
        g_saveFolder,
        g_worldsFolder,
        g_tilesFolder,
        g_blueprintsFolder,
        g_modsFolder,
        m_environment.screenshotsFolder,
    };
    for (const std::string& folder : folders) {
        // The first failure ends initialize. Folders created so far stay on disk, the directory
        // globals and variables are already set, but the four file paths below are not assigned.
        if (const int code = createChecked(folder)) return code;
    }

    g_keyBindingsFilePath = g_userFolder + "/keybinds.json";
    g_settingsFilePath = g_userFolder + "/settings.json";
    g_characterFilePath = g_userFolder + "/character.json";
    g_contentCacheFilePath = g_userFolder + "/ugccache.json";
    return 0;
}

bool DirectoryManager::addPathVariable(const std::string& name, const std::string& folder)
{
    // Resolved before the lock is taken: getAbsolutePath locks m_mutex itself through expandPath,
    // and a std::shared_mutex must not be locked twice by one thread. It also means the folder may
    // itself start with a registered variable.
    const std::string absolute = getAbsolutePath(folder);
    std::unique_lock lock(m_mutex);
    return m_pathVariables.emplace(name, absolute).second;
}

void DirectoryManager::removePathVariable(const std::string& name)
{
    std::unique_lock lock(m_mutex);
    // Erasing an unknown name does nothing.
    m_pathVariables.erase(name);
}

std::string DirectoryManager::getPathVariable(const std::string& name) const
{
    std::shared_lock lock(m_mutex);
    const auto found = m_pathVariables.find(name);
    // Returns a copy, which stays valid after the lock is released even if the variable is
    // removed. An unknown name gives an empty string.
    return found == m_pathVariables.end() ? std::string() : found->second;
}

// The caller must hold m_mutex, shared at least. The reason for a refusal goes out through refused
// instead of being logged here, since an empty result alone does not tell a refusal from an empty
// input.
std::string DirectoryManager::expandLocked(const std::string& path, Refusal& refused) const
{
    refused = Refusal::None;
    if (path.empty() || path[0] != '$') return path;
    // A NUL would end the name the system opens early, after the check below saw the whole of
    // it; no other control character belongs in a file name either.
    if (hasControlCharacter(path)) {
        refused = Refusal::ControlCharacter;
        return {};
    }
    // Backslashes are converted before the first component is cut off, so "$GAME_DATA\x" finds its
    // variable as well.
    std::string result = toForwardSlashes(path);
    const std::size_t slash = result.find('/');
    // Without a slash, substr receives npos and the whole path is the name, so a bare "$GAME_DATA"
    // expands to the folder itself.
    const std::string head = result.substr(0, slash);
    const auto found = m_pathVariables.find(head);
    if (found == m_pathVariables.end()) return result;

    // A reference into the table, valid only while the caller's lock is held.
    const std::string& folder = found->second;
    // The normalised form is both what is checked and what is returned, so the name the system
    // opens is exactly the one that was found to lie inside the folder.
    std::string expanded = normalised(folder + result.substr(head.size()));
    // With the folder "/g/Data", "$GAME_DATA/a/../b" becomes "/g/Data/b" and passes, while
    // "$GAME_DATA/../x" becomes "/g/x" and is refused. Checking before normalising would miss
    // this, because the raw text still begins with the folder.
    if (!isWithin(expanded, normalised(folder))) {
        refused = Refusal::LeavesFolder;
        return {};
    }
    // Callers append names to a folder path that ends in '/'.
    if (result.back() == '/' && expanded.back() != '/') expanded.push_back('/');
    return expanded;
}

std::string DirectoryManager::expandPath(const std::string& path) const
{
    Refusal refused = Refusal::None;
    std::string expanded;
    {
        // The inner scope releases the shared lock before anything is logged; only the copied
        // result and the refusal reason leave it.
        std::shared_lock lock(m_mutex);
        expanded = expandLocked(path, refused);
    }
    // Logged outside the table's lock: a log listener may expand paths itself.
    if (refused == Refusal::LeavesFolder)
        LOG_ERROR("Path leaves the folder of its variable, refused: ", printablePath(path));
    else if (refused == Refusal::ControlCharacter)
        LOG_ERROR("Path holds a control character, refused: ", printablePath(path));
    return expanded;
}

std::string DirectoryManager::expandPathCStr(const char* path) const
{
    // A null pointer is treated as an empty path, which expands to an empty string.
    return expandPath(path ? std::string(path) : std::string());
}

std::u16string DirectoryManager::expandPathWide(const std::string& path) const
{
    return narrowToWide(expandPath(path));
}

std::string DirectoryManager::getAbsolutePath(const std::string& path) const
{
    const std::string expanded = expandPath(path);
    // An empty result means that the input was empty or that expansion refused it. Both hand back
    // the input as it came, so a refused path still starts with its variable here.
    if (expanded.empty()) return path;
    // An absolute path in normal form is its own absolute form.
    if (expanded[0] == '/' && isLexicallyNormal(expanded)) return stripTrailingSlash(expanded);
    std::error_code error;
    // A relative path is resolved against the current working directory. The overload with an
    // error code reports failure through it instead of throwing a filesystem error.
    const fs::path absolute = fs::absolute(fs::path(expanded), error);
    if (error) return path;
    return stripTrailingSlash(absolute.lexically_normal().generic_string());
}

std::string DirectoryManager::collapsePath(const std::string& path) const
{
    // Only the slashes are unified. The path is neither made absolute nor normalised, so a
    // relative path or one with ".." in front of the folder finds no match and comes back with
    // forward slashes.
    const std::string result = toForwardSlashes(path);
    std::shared_lock lock(m_mutex);
    for (const auto& [name, folder] : m_pathVariables) {
        if (isWithin(result, folder))
            return name + result.substr(folder.back() == '/' ? folder.size() - 1 : folder.size());
    }
    return result;
}

std::pair<std::string, std::string> DirectoryManager::findVariableForPath(const std::string& path,
                                                                          bool& found) const
{
    found = false;
    std::error_code error;
    // Variables are not expanded here: a path starting with '$' is taken as an ordinary relative
    // name. Making the path absolute and normal gives it the same form as the stored folders, so
    // the prefix comparison is meaningful.
    const fs::path absolute = fs::absolute(fs::path(toForwardSlashes(path)), error);
    if (error) return {};
    const std::string candidate = stripTrailingSlash(absolute.lexically_normal().generic_string());
    std::shared_lock lock(m_mutex);
    for (const auto& [name, folder] : m_pathVariables) {
        // With nested folders the first name in the map's order wins, not the deepest folder.
        if (isWithin(candidate, folder)) {
            found = true;
            return {name, folder};
        }
    }
    return {};
}

// Needs no instance and writes only the log globals. It has to run before the Console is
// constructed, whose constructor opens g_logFilePath.
int DirectoryManager::openLogFile(const std::string& name, const std::string& folder)
{
    g_logFolder = folder;
    // The folder must exist first, since makeUniqueLogPath creates a file but no folders and would
    // give up at the first missing one.
    const std::error_code error = createDirectories(g_logFolder);
    if (error) return error == std::errc::permission_denied ? 3 : 1;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {};
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);

    const std::string base = g_logFolder + "/" + name + stamp;
    const std::string path = makeUniqueLogPath(base, ".log");
    // An empty path means no file was created, and errno still tells why the last open failed. It
    // is read at once, before another call can change it.
    if (path.empty()) return errno == EACCES ? 3 : 1;
    g_logFilePath = path;
    // The GUI library's log shares the stamp and any suffix the game's log needed.
    const std::string suffix = path.substr(base.size(), path.size() - base.size() - 4);
    // Only the name is built; unlike the game's log, no file is created for it here.
    g_guiLogFilePath = g_logFolder + "/mygui" + stamp + suffix + ".log";
    return 0;
}

std::string expandEnginePath(const std::string& path)
{
    return g_vorlixDirectoryManager ? g_vorlixDirectoryManager->expandPath(path) : path;
}

std::string replacePathVariable(const std::string& path, const std::string& variable,
                                const std::string& replacement)
{
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos) return path;
    if (path.compare(0, slash, variable) != 0 || slash != variable.size()) return path;
    return replacement + path.substr(slash);
}

std::error_code createDirectories(const std::string& folder)
{
    std::error_code error;
    fs::create_directories(fs::path(folder), error);
    if (error) {
        std::error_code statusError;
        // An error does not matter if the folder is there in the end, for example because another
        // process made it meanwhile. The second error code keeps the first one intact for the
        // return below.
        if (fs::is_directory(fs::path(folder), statusError)) return {};
    }
    return error;
}

std::uint32_t getPathPermissions(const std::string& path)
{
    std::error_code error;
    // fs::status follows symbolic links, so the bits are those of the target.
    const fs::file_status status = fs::status(fs::path(expandEnginePath(path)), error);
    if (error || status.type() == fs::file_type::not_found) return 0x1FF;
    // The mask keeps the read, write and execute bits for owner, group and others, and drops the
    // set-id and sticky bits, which permissionsToText has no names for.
    return static_cast<std::uint32_t>(status.permissions()) & 0x1FF;
}

std::string permissionsToText(std::uint32_t bits)
{
    // Indexed by bit number, lowest bit first, so the order must match the layout of the
    // permission bits. Mode 0644 has bits 2, 5, 7 and 8 set and reads "Others read | Group read |
    // Owner write | Owner read".
    static const char* const kNames[9] = {
        "Others search/execute", "Others write", "Others read",
        "Group search/execute",  "Group write",  "Group read",
        "Owner search/execute",  "Owner write",  "Owner read",
    };
    std::string text;
    for (int bit = 0; bit < 9; ++bit) {
        if (!(bits & (1u << bit))) continue;
        if (!text.empty()) text += " | ";
        text += kNames[bit];
    }
    return text;
}

void logOperatingSystem()
{
    std::string name;
    struct utsname info {};
    // If uname fails the name stays empty and the line is still logged.
    if (::uname(&info) == 0) name = std::string(info.sysname) + " " + info.release;
    logChannel(LogFlag::System, "Operating system: ", name);
}
