#pragma once
// Installed mod content: loads the items a session names and tells listeners what came and went.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/Application/GameInfo.h"

class ContentManager {
public:
    // What the menus show and check of one installed item (kind 2 a block mod, 3 a tile, 4 a world).
    struct ItemInfo {
        ContentId id;
        std::int32_t kind = 0;
        std::string name;
        std::string previewTexture;
        bool workshopItem = false;
        std::vector<ContentId> dependencies;
    };

    virtual ~ContentManager() = default;
    virtual void start() = 0;
    virtual void cleanup() = 0;
    virtual void dispatchContentAdded() = 0;
    virtual void dispatchContentRemoved() = 0;
    // Non-zero on failure.
    virtual int loadContent(const std::vector<ContentId>& content) = 0;
    virtual void unloadContent(const std::vector<ContentId>& content) = 0;
    virtual std::size_t loadedCount() const = 0;
    // The menus' questions; none is known until content is registered.
    virtual std::vector<ItemInfo> blockModInfos() const { return {}; }
    virtual bool contentInfo(const ContentId& /*id*/, ItemInfo& /*info*/) const { return false; }
    // The item whose folder holds the path (path variables expanded).
    virtual bool contentInfoOfPath(const std::string& /*path*/, ItemInfo& /*info*/) const { return false; }
};
