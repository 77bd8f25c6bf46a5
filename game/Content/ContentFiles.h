#pragma once
// File helpers of the content kinds: listings, the paths a mod's data files may name, copies into
// the workshop icon folder and preview images. Content comes from other players, so nothing here
// follows a link or reaches outside the folder it was given.
#include <string>
#include <system_error>
#include <vector>

#include "VorlixCommon/Framework/WriteResult.h"

// The regular files directly inside the folder whose name ends with the extension (".json",
// ".tile", "preview." takes any file whose name starts with "preview."), sorted by name, as
// folder + "/" + name. Links and folders are never listed.
std::vector<std::string> listContentFiles(const std::string& folder, const std::string& extension);

// How a path named in a mod's data file may be written.
enum class ModPathRule {
    // Only "$MOD_DATA/" and a relative path.
    ModOnly,
    // "$GAME_DATA/" and a relative path as well: the game's own meshes and textures, read only.
    ModOrGameData,
};

// A path of a mod's data file in the engine's form: "$MOD_DATA/<relative>" becomes
// directoryKey + "/<relative>", "$GAME_DATA/<relative>" stays where the rule allows it. Empty for
// every other text: absolute paths, other path variables (another mod's key), "." or ".."
// components, backslashes, empty components and control characters.
std::string resolveModPath(const std::string& text, const std::string& directoryKey, ModPathRule rule);

// A file name without folders: no '/', '\\', control character, "." or "..".
bool isBareFileName(const std::string& name);

// Registers key for the folder (expanded) with the directory manager; false when it is taken
// or there is no directory manager. The key text is kept either way.
bool registerDirectoryKey(std::string& member, const std::string& key, const std::string& folder);

// Copies one regular file over the destination (both engine paths). A source that is a link or
// not a regular file is not copied.
std::error_code copyFileOverwrite(const std::string& source, const std::string& destination);

// Copies a content's icon over its copy in the icon cache (below the temporary folder). An icon
// that is there but cannot be copied is logged; the content goes on without its cached icon. A
// missing icon is left to the content's own check to report.
bool copyToIconCache(const std::string& icon, const std::string& cached);

// Copies a folder tree: new folders are made, regular files are copied where the target does not
// exist yet, links are skipped. Failures are ignored.
void copyFolderRecursive(const std::string& source, const std::string& target);

// The image rescaled to 320 x 180 with the Catmull-Rom filter, saved in its own format over the
// destination (a failed write leaves the old preview whole); the file and reason of a failure.
WriteResult rescalePreviewImage(const std::string& source, const std::string& destination);

// The last component of a folder path ('/' or '\\' separated).
std::string folderNameOf(const std::string& folder);

// What is at a resolved mod path: a regular file (links resolved) inside the folder the path's
// variable names, nothing, or something that leads outside that folder.
enum class ModFileState { Present, Missing, Outside };
ModFileState modFileState(const std::string& resolvedPath);
