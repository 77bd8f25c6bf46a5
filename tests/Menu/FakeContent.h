#pragma once
// Installed content as the menus ask about it: a fixed list of items; a world's folder is
// "/worlds/<its name>/".
#include "game/Application/StandInServices.h"

class FakeContent : public StandInContentManager {
public:
    std::vector<ItemInfo> items;
    std::vector<ItemInfo> getBlockMods() const override
    {
        std::vector<ItemInfo> mods;
        for (const ItemInfo& item : items)
            if (item.kind == 2) mods.push_back(item);
        return mods;
    }
    bool getContent(const ContentId& id, ItemInfo& info) const override
    {
        for (const ItemInfo& item : items)
            if (item.id == id) return info = item, true;
        return false;
    }
    bool getContentOfPath(const std::string& path, ItemInfo& info) const override
    {
        for (const ItemInfo& item : items)
            if (item.kind == 4 && path.rfind("/worlds/" + item.name + "/", 0) == 0) return info = item, true;
        return false;
    }
};

