#pragma once
// A terrain tile made with the tile editor: one ".tile" file, a preview image and the
// description. Its folder key is "$TILE_" + its local id.
#include <string>

#include "game/Content/UserGeneratedContentBase.h"

class UserGeneratedContentTile : public UserGeneratedContentBase {
public:
    explicit UserGeneratedContentTile(const std::string& folder);
    UserGeneratedContentTile(const std::string& folder, const Uuid& localId);
    static const char* getTypeName() { return "Tile"; }

    bool hasRequiredFiles() override;
    void prepare() override;
    bool addDirectoryKey() override;
    // Whether the tile file is there.
    bool load() override;

    const std::string& getTilePath() const { return m_tilePath; }
    const std::string& getIconPath() const { return m_iconPath; }
    const std::string& getCachedIconPath() const { return m_cachedIconPath; }

private:
    std::string m_tilePath;
    std::string m_iconPath;
    std::string m_cachedIconPath;
};
