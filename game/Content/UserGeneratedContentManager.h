#pragma once
// The registry of user content: the current user's blueprints, mods, tiles and worlds found at
// start-up, workshop items handed over by the workshop manager, and content the screens create.
// It tells listeners once per frame what was added and removed, loads and unloads the content of a
// play session, and keeps the names of all content it has seen in "ugccache.json".
//
// Changes happen on the main thread. Loader tasks may look content up at the same time (paths of
// textures, meshes and scripts): every look-up and every change of the item lists holds the
// registry's lock, shared or exclusive, and look-ups hand out copies of the shared pointers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "game/Content/UserGeneratedContentKinds.h"
#include "game/Services/ContentManager.h"

class UserGeneratedContentManager : public ContentManager {
public:
    using ContentPtr = std::shared_ptr<UserGeneratedContentBase>;
    using ContentList = std::vector<ContentPtr>;
    using ContentListener = std::function<void(const ContentList&)>;
    // Names one registration; removal goes by it, so two screens of one class keep their own.
    using ListenerToken = std::uint64_t;

    UserGeneratedContentManager();
    ~UserGeneratedContentManager() override;
    UserGeneratedContentManager(const UserGeneratedContentManager&) = delete;
    UserGeneratedContentManager& operator=(const UserGeneratedContentManager&) = delete;

    void start() override { initialize(); }
    void cleanup() override { shutdown(); }
    virtual void initialize();
    void shutdown();

    void scanContentFolder(const std::string& folder);
    // Empty on any failure; a refused folder is named in an error line (and a pop-up where the
    // player has to act).
    ContentPtr loadContentFolder(const std::string& folder);
    virtual ContentPtr createContent(const std::string& descriptionPath, const std::string& folder);
    // The content of the kind a parsed description names, or null.
    ContentPtr createContentOfDescription(const Json::Value& root, const std::string& folder);
    void addContent(ContentPtr content);
    void removeContent(ContentPtr content);
    bool hasContent(const ContentPtr& content) const;
    std::shared_ptr<UserGeneratedContentBlueprint> createLocalBlueprint();
    std::shared_ptr<UserGeneratedContentTile> createLocalTile();
    std::shared_ptr<UserGeneratedContentWorld> createLocalWorld();

    ContentPtr getContent(const ContentId& id) const;
    ContentPtr getContentOfPath(const std::string& path) const;
    std::shared_ptr<UserGeneratedContentBlockMod> getContentOfItem(const std::string& itemUuid) const;
    ContentPtr findLocalContentByName(std::int32_t kind, const std::string& key, const std::string& value, bool exact) const;
    ContentList getContentOfKind(std::int32_t kind) const;
    std::vector<std::shared_ptr<UserGeneratedContentBlueprint>> getBlueprints() const;
    std::vector<std::shared_ptr<UserGeneratedContentBlockMod>> getBlockMods() const;
    std::vector<std::shared_ptr<UserGeneratedContentTile>> getTiles() const;
    std::vector<std::shared_ptr<UserGeneratedContentWorld>> getWorlds() const;
    std::string getCachedName(const ContentId& id) const;
    bool collectContentIds(std::vector<ContentId>& ids) const;

    ListenerToken addContentAddedListener(std::int32_t kind, const ContentListener& listener);
    void removeContentAddedListener(std::int32_t kind, ListenerToken token);
    ListenerToken addContentRemovedListener(std::int32_t kind, const ContentListener& listener);
    void removeContentRemovedListener(std::int32_t kind, ListenerToken token);
    void dispatchContentAdded() override;
    void dispatchContentRemoved() override;

    // 0 loaded, 1 an item uuid conflict, 2 content missing, 3 an item failed to load.
    int loadContent(const std::vector<ContentId>& ids) override;
    void unloadContent(const std::vector<ContentId>& ids) override;
    std::size_t loadedCount() const override;
    ContentList getSessionContent() const;

    // The menus' view of the registry.
    std::vector<ItemInfo> blockModInfos() const override;
    bool contentInfo(const ContentId& id, ItemInfo& info) const override;
    bool contentInfoOfPath(const std::string& path, ItemInfo& info) const override;
    std::vector<std::shared_ptr<UserGeneratedContentBlockMod>> getSessionBlockMods() const;

private:
    struct Listener {
        ListenerToken token = 0;
        ContentListener callback;
    };
    using ListenerMap = std::map<std::int32_t, std::vector<Listener>>;
    using PendingMap = std::map<std::int32_t, ContentList>;

    ListenerToken addListener(ListenerMap& listeners, std::int32_t kind, const ContentListener& listener);
    static void removeListener(ListenerMap& listeners, std::int32_t kind, ListenerToken token);
    ContentList dispatch(std::uint32_t& count, PendingMap& pending, ListenerMap& listeners);
    ContentPtr findLocked(const ContentId& id) const;
    ContentPtr registeredWithKey(const std::string& key) const;
    template <typename Kind>
    std::vector<std::shared_ptr<Kind>> ofKind(std::int32_t kind) const;

    ContentList m_vecContent;
    std::uint32_t m_uAddedCount = 0;
    PendingMap m_mapAddedContent;
    ListenerMap m_mapAddedListeners;
    std::uint32_t m_uRemovedCount = 0;
    PendingMap m_mapRemovedContent;
    ListenerMap m_mapRemovedListeners;
    ContentList m_vecSessionContent;
    std::vector<std::shared_ptr<UserGeneratedContentBlockMod>> m_vecSessionBlockMods;
    Json::Value m_nameCache;
    ListenerToken m_nextToken = 1;
    mutable std::shared_mutex m_mutex;
};

extern UserGeneratedContentManager* g_vorlixUserGeneratedContentManager;

// The content id of an item, or the nil id when its description cannot give one.
ContentId contentIdOf(const UserGeneratedContentBase& content);
