/*
 * Turns the paths that content data names into engine paths and does the file work on them:
 * listing, copying, scaling previews and telling whether a file is there. The text checks
 * (resolveModPath, isBareFileName) look only at the spelling and never touch the disk;
 * modFileState then looks at what really lies at a resolved path. The copy functions expand engine
 * paths themselves and test the source with symlink_status, which sees a link as a link, before
 * they read it. Failures come back as return values or are dropped, and a few are logged as well.
 */
#include "game/Content/ContentFiles.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include <sys/stat.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileNameUtils.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/ImageFile.h"
#include "game/Content/UserGeneratedContentBase.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 180;

struct FreeImageBitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using PreviewBitmap = std::unique_ptr<FIBITMAP, FreeImageBitmapDeleter>;

}  // namespace

std::vector<std::string> listContentFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> paths;
    for (const std::string& name : listFileNamesWithExtension(folder, extension)) paths.push_back(folder + "/" + name);
    return paths;
}

bool isBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           !hasControlCharacter(name);
}

// Works on the text alone. With the key "$KEY", "$MOD_DATA/a/b.png" becomes "$KEY/a/b.png"; with
// ModOnly, "$GAME_DATA/a.png" gives an empty string.
std::string resolveModPath(const std::string& text, const std::string& directoryKey, ModPathRule rule)
{
    static const std::string kModData = "$MOD_DATA/";
    static const std::string kGameData = "$GAME_DATA/";
    std::string head;
    std::string rest;
    if (text.rfind(kModData, 0) == 0) {
        head = directoryKey;
        rest = text.substr(kModData.size());
    } else if (rule == ModPathRule::ModOrGameData && text.rfind(kGameData, 0) == 0) {
        head = "$GAME_DATA";
        rest = text.substr(kGameData.size());
    } else {
        return {};
    }
    // An empty key must be refused here, since "" + "/" + rest would be an absolute path.
    if (head.empty() || rest.empty() || hasControlCharacter(rest) || rest.find('\\') != std::string::npos) return {};
    std::size_t start = 0;
    // The bound includes rest.size() so that a trailing slash is caught: for "a/" the second round
    // starts at 2, finds an empty component and refuses the path. For "a" start becomes 2, past
    // the size of 1, and the loop ends.
    while (start <= rest.size()) {
        const std::size_t slash = std::min(rest.find('/', start), rest.size());
        const std::string component = rest.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") return {};
        start = slash + 1;
    }
    return head + "/" + rest;
}

bool registerDirectoryKey(std::string& member, const std::string& key, const std::string& folder)
{
    // Assigned before the checks, so the caller has the key even when the registration returns
    // false.
    member = key;
    if (g_vorlixDirectoryManager == nullptr) return false;
    return g_vorlixDirectoryManager->addPathVariable(key, expandEnginePath(folder));
}

std::error_code copyFileOverwrite(const std::string& source, const std::string& destination)
{
    std::error_code error;
    const fs::path from = expandEnginePath(source);
    // symlink_status does not follow a link, so a link fails the regular-file test even when it
    // points to a file. A link or folder can be refused with no system error set; the substitute
    // code below keeps that from looking like success.
    if (source.empty() || !fs::is_regular_file(fs::symlink_status(from, error))) {
        return error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
    }
    fs::copy_file(from, expandEnginePath(destination), fs::copy_options::overwrite_existing, error);
    return error;
}

bool copyToIconCache(const std::string& icon, const std::string& cached)
{
    std::error_code error;
    // Nothing at the path returns quietly. A link does count as present here, is then refused by
    // copyFileOverwrite and ends in the warning.
    if (icon.empty() || !fs::exists(fs::symlink_status(expandEnginePath(icon), error))) return false;
    error = copyFileOverwrite(icon, cached);
    if (!error) return true;
    LOG_WARNING("Failed to write the icon cache '", printablePath(cached), "': ", error.message());
    return false;
}

// Calls itself for each entry of a folder, so a file, a folder and a link are told apart in one
// place, at the top of the call.
void copyFolderRecursive(const std::string& source, const std::string& target)
{
    const fs::path from = expandEnginePath(source);
    const fs::path to = expandEnginePath(target);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    if (error) return;
    if (fs::is_regular_file(status)) {
        // The target is tested without following links, so even a link that leads nowhere counts
        // as present and is not written through.
        if (!fs::exists(fs::symlink_status(to, error))) fs::copy_file(from, to, fs::copy_options::skip_existing, error);
        return;
    }
    // A link (to a file or a folder) in downloaded content could name anything on the machine.
    if (!fs::is_directory(status)) return;
    // A folder that already exists is no error, which lets a tree be merged into an earlier copy.
    // The next check stops when the target is a file or a link, so nothing is copied through it.
    fs::create_directory(to, error);
    if (!fs::is_directory(fs::symlink_status(to, error))) return;
    // The names are collected first, so no directory iterator stays open while the recursion goes
    // deeper. If the listing breaks off with an error, the names read up to then are still copied.
    std::vector<std::string> names;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    for (const std::string& name : names) {
        if (hasControlCharacter(name)) continue;
        copyFolderRecursive((from / name).generic_string(), (to / name).generic_string());
    }
}

WriteResult rescalePreviewImage(const std::string& source, const std::string& destination)
{
    const std::string from = expandEnginePath(source);
    std::error_code error;
    // Only a regular file: the preview of a downloaded mod may be a link to anything.
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    if (!source.empty() && fs::is_regular_file(fs::symlink_status(from, error))) {
        // The file's leading bytes decide the format; the name's extension is asked only when they
        // are not recognised.
        format = FreeImage_GetFileType(from.c_str(), 0);
        if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(from.c_str());
    }
    PreviewBitmap image(format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format) ? nullptr : FreeImage_Load(format, from.c_str(), 0));
    if (!image) {
        LOG_ERROR("Unknown file format! '", printablePath(source), "'");
        return WriteResult::failure(source, "the picture is in no format the game reads");
    }
    // Both sides are forced to the fixed size, so a picture that is not 16:9 comes out stretched
    // rather than cropped.
    PreviewBitmap scaled(FreeImage_Rescale(image.get(), kPreviewWidth, kPreviewHeight, FILTER_CATMULLROM));
    // Frees the full-size bitmap before encoding, so only the small one is held during the write.
    image.reset();
    if (!scaled) return WriteResult::failure(destination, "the picture could not be scaled");
    return writeImageFile(destination, scaled.get(), format);
}

// Trailing separators are dropped first: "Mods/Foo//" gives "Foo". A lone "/" is kept by the loop
// and gives an empty name.
std::string folderNameOf(const std::string& folder)
{
    std::string trimmed = folder;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    const std::size_t slash = trimmed.find_last_of("/\\");
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

namespace {

// The state of a path below the folder found part by part without resolving links: no part below
// the folder is a link, "." or "..", so the path is inside the folder as it stands. Nothing when
// a part is a link or the path is not plainly below the folder: the full check decides.
std::optional<ModFileState> plainModFileState(const std::string& root, const std::string& expanded)
{
    // The character after the root must be a slash; otherwise "/data/Mod2/x" would pass as lying
    // below "/data/Mod".
    if (expanded.size() <= root.size() + 1 || expanded.compare(0, root.size(), root) != 0 || expanded[root.size()] != '/')
        return std::nullopt;
    // Each round tests a prefix one component longer: for root "/m" and "/m/a/b.png" first "/m/a",
    // then "/m/a/b.png". Every folder on the way is thus known not to be a link before the part
    // below it is looked at.
    for (std::size_t at = root.size() + 1;;) {
        const std::size_t slash = expanded.find('/', at);
        const std::size_t end = slash == std::string::npos ? expanded.size() : slash;
        const std::string_view part(expanded.data() + at, end - at);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        struct stat info {};
        if (::lstat(expanded.substr(0, end).c_str(), &info) != 0)
            return errno == ENOENT || errno == ENOTDIR ? std::optional(ModFileState::Missing) : std::nullopt;
        if (S_ISLNK(info.st_mode)) return std::nullopt;
        // The last component decides between Present and Missing; a folder there counts as
        // Missing.
        if (slash == std::string::npos) return S_ISREG(info.st_mode) ? ModFileState::Present : ModFileState::Missing;
        if (!S_ISDIR(info.st_mode)) return ModFileState::Missing;
        at = slash + 1;
    }
}

}  // namespace

// Tries the cheap walk first and resolves links only when that walk gives no answer. Missing also
// covers paths that cannot be resolved, while Outside is kept for an empty path and for a target
// beyond the folder.
ModFileState modFileState(const std::string& resolvedPath)
{
    if (resolvedPath.empty()) return ModFileState::Outside;
    const std::size_t slash = resolvedPath.find('/');
    const std::string variable = resolvedPath.substr(0, slash);
    const std::string root = expandEnginePath(variable);
    const std::string expanded = expandEnginePath(resolvedPath);
    // A variable that expands to itself has no folder registered, so there is nothing to look in.
    if (expanded.empty() || root.empty() || root == variable) return ModFileState::Missing;
    if (const std::optional<ModFileState> plain = plainModFileState(root, expanded)) return *plain;
    std::error_code error;
    // canonical needs the file to exist, so a link that leads nowhere ends as Missing, not
    // Outside.
    const fs::path file = fs::canonical(expanded, error);
    if (error) return ModFileState::Missing;
    const fs::path folder = fs::canonical(root, error);
    if (error) return ModFileState::Missing;
    // A link inside the mod that names a file elsewhere is as far outside as "../".
    if (!pathIsWithin(file.generic_string(), folder.generic_string())) return ModFileState::Outside;
    return fs::is_regular_file(file, error) ? ModFileState::Present : ModFileState::Missing;
}
