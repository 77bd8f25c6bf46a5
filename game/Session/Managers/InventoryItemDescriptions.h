#pragma once
// The player-facing title, description and search keywords of every inventory item, from the
// game's description file in English, the same file in the current language, and the file each
// block mod of the session brings in that language; later files win per item.
//
// Readers on other threads (the inventory search) take the table as an immutable snapshot, so a
// reload on a language change never changes a table a search is reading.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"

struct ItemDescription {
    std::string title;
    std::string description;
    std::vector<std::string> keywords;
};
using ItemDescriptionMap = std::map<Uuid, ItemDescription>;

class InventoryItemDescriptions {
public:
    // Empty: the GUI's "LANGUAGE" tag, else "English".
    explicit InventoryItemDescriptions(std::string language = {});
    ~InventoryItemDescriptions();

    // Reads the game's files and the session's mods' files, and becomes the current object.
    void load();
    void loadFile(const std::string& path, const std::string& sourceName);
    void clear();
    std::string getTitle(const Uuid& item) const;
    std::string getDescription(const Uuid& item) const;
    std::shared_ptr<const ItemDescriptionMap> snapshot() const { return m_table; }

private:
    std::string m_language;
    std::shared_ptr<const ItemDescriptionMap> m_table = std::make_shared<ItemDescriptionMap>();
};

// The session's descriptions while a play session runs; null otherwise.
extern InventoryItemDescriptions* g_vorlixInventoryItemDescriptions;
