#pragma once
// The tiles the world builder offers: the game's own tiles, the user's tiles that may be listed,
// and user tiles held back until their workshop item is installed. The list shows user tiles
// before the game's, filtered by size.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Application/ContentIdRef.h"
#include "game/WorldBuilder/WorldFile.h"

class UserGeneratedContentBase;
class UserGeneratedContentManager;

namespace worldbuilder {

struct TileData {
    std::string name = "NAME";
    // The tile file in path-variable form.
    std::string file = "FILE";
    std::string icon = "ICON";
    std::int32_t size = 1;
    ContentId contentId;
    std::uint32_t version = 0;
};

class TileCatalogue {
public:
    // Whether a content item is a workshop item the workshop manager has installed.
    using IsInstalled = std::function<bool(const std::shared_ptr<UserGeneratedContentBase>&)>;

    // Tile files of version 3 and above: older ones have no size or icon to show.
    static constexpr std::uint32_t kFirstListedVersion = 3;

    // The regular files of the folder named "<name>.tile" or "<name>.TILE".
    void collectFolderTiles(const std::string& folder);
    void collectUserTiles(const UserGeneratedContentManager& registry);
    static std::optional<TileData> makeTileData(const UserGeneratedContentBase& content);
    // The name the GUI shows a user tile's icon by: its path below the user's tile folder, else
    // the file name of its cached copy; empty without an icon.
    static std::string iconTextureName(const std::string& iconPath, const std::string& cachedIconPath);

    // The registry's listener calls.
    void onContentAdded(const std::vector<std::shared_ptr<UserGeneratedContentBase>>& added, const IsInstalled& installed);
    void onContentRemoved(const std::vector<std::shared_ptr<UserGeneratedContentBase>>& removed);
    void onWorkshopItemInstalled(const ContentId& id);

    // Listed user tiles, then game tiles; a size filter caption ("64" .. "512") keeps one size.
    std::vector<TileData> filtered(const std::string& filterCaption) const;
    // What a saved world may depend on: listed user tiles, then held-back ones.
    std::vector<TileCandidate> candidates() const;

    const std::vector<TileData>& gameTiles() const { return m_gameTiles; }
    const std::vector<TileData>& userTiles() const { return m_userTiles; }
    const std::vector<TileData>& heldBackTiles() const { return m_heldBackTiles; }

private:
    std::vector<TileData> m_gameTiles;
    std::vector<TileData> m_userTiles;
    std::vector<TileData> m_heldBackTiles;
};

}  // namespace worldbuilder
