#pragma once
// Installed content as the menus ask about it: a fixed list of items; a world's folder is
// "/worlds/<its name>/".
#include "support/FakeContentServices.h"

class FakeContent : public testsupport::FakeContentManager {
public:
    std::vector<ItemInfo> items;
    std::vector<ItemInfo> blockModInfos() const override
    {
        std::vector<ItemInfo> mods;
        for (const ItemInfo& item : items)
            if (item.kind == 2) mods.push_back(item);
        return mods;
    }
    bool contentInfo(const ContentId& id, ItemInfo& info) const override
    {
        for (const ItemInfo& item : items)
            if (item.id == id) return info = item, true;
        return false;
    }
    bool contentInfoOfPath(const std::string& path, ItemInfo& info) const override
    {
        for (const ItemInfo& item : items)
            if (item.kind == 4 && path.rfind("/worlds/" + item.name + "/", 0) == 0) return info = item, true;
        return false;
    }
};

