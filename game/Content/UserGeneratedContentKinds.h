#pragma once
// The five content kinds. Each names its folder key and checks the files it needs; the block mod
// also knows the uuids of the items its shape sets define. Their definitions do not yet enter a
// play session: addToSession and removeFromSession only succeed.
#include <set>
#include <string>

#include "game/Content/UserGeneratedContentBase.h"

class UserGeneratedContentBlueprint : public UserGeneratedContentBase {
public:
    explicit UserGeneratedContentBlueprint(const std::string& folder);
    UserGeneratedContentBlueprint(const std::string& folder, const Uuid& localId);
    static const char* getTypeName() { return "Blueprint"; }

    bool hasRequiredFiles() override;
    void prepare() override;
    bool addDirectoryKey() override;
    bool load() override;

    const std::string& getBlueprintPath() const { return m_blueprintPath; }
    const std::string& getIconPath() const { return m_iconPath; }
    const std::string& getCachedIconPath() const { return m_cachedIconPath; }

private:
    std::string m_blueprintPath;
    std::string m_iconPath;
    std::string m_cachedIconPath;
};

class UserGeneratedContentBlockMod : public UserGeneratedContentBase {
public:
    explicit UserGeneratedContentBlockMod(const std::string& folder);
    static const char* getTypeName() { return "Blocks and Parts"; }

    bool hasRequiredFiles() override;
    void prepare() override;
    bool addDirectoryKey() override;
    bool load() override;

    bool hasItem(const std::string& itemUuid) const { return m_itemUuids.count(itemUuid) != 0; }
    std::string findItemConflict(const UserGeneratedContentBlockMod& other) const;
    std::string findCoreItemConflict() const;
    // The mod's folder + "/Gui/Language" when that folder exists, empty otherwise.
    const std::string& getLanguageFolder() const { return m_languageFolder; }
    const std::set<std::string>& getItemUuids() const { return m_itemUuids; }

private:
    void collectItemUuids();

    std::string m_languageFolder;
    std::set<std::string> m_itemUuids;
};

class UserGeneratedContentTile : public UserGeneratedContentBase {
public:
    explicit UserGeneratedContentTile(const std::string& folder);
    UserGeneratedContentTile(const std::string& folder, const Uuid& localId);
    static const char* getTypeName() { return "Tile"; }

    bool hasRequiredFiles() override;
    bool addDirectoryKey() override;
    bool load() override;
};

class UserGeneratedContentWorld : public UserGeneratedContentBase {
public:
    explicit UserGeneratedContentWorld(const std::string& folder);
    UserGeneratedContentWorld(const std::string& folder, const Uuid& localId);
    static const char* getTypeName() { return "World"; }

    bool hasRequiredFiles() override;
    bool addDirectoryKey() override;
    bool load() override;
    const std::string& getWorldPath() const { return m_worldPath; }

private:
    std::string m_worldPath;
};

class UserGeneratedContentAssetMod : public UserGeneratedContentBase {
public:
    explicit UserGeneratedContentAssetMod(const std::string& folder);
    static const char* getTypeName() { return "Terrain Assets"; }

    bool hasRequiredFiles() override;
    bool addDirectoryKey() override;
    bool load() override;
};

// "Blueprint", "Blocks and Parts", "Tile", "World", "Terrain Assets" for kinds 1 to 5, else "Unknown".
const char* contentKindTypeName(std::int32_t kind);
