#pragma once
// Paths that asset files name (asset sets, collision meshes, renderables). Such files may come
// from content, so a path is accepted only when it starts with a data-folder variable its owner
// may use, holds no "..", and, with every link resolved, stays inside that variable's folder.
#include <string>

namespace terrain {

// The game's own data variables every asset file may name; ownerVariable (a content item's
// "$MOD_..." folder) is allowed besides them when it is not empty. Returns the expanded path, or
// empty after logging "<what> '<path>' is outside the data folders" (source `where`).
std::string resolveAssetDataPath(const std::string& path, const std::string& ownerVariable, const char* what);

}  // namespace terrain
