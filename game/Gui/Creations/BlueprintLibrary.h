#pragma once
// The blueprints of the content registry as the creation screens see them: the registry's
// blueprint items in registration order, new local blueprints, removal (the registry deletes a
// removed local blueprint's folder at its next dispatch, only inside the user's own folders), and
// listeners told at the registry's dispatch that blueprints came or went, workshop ones included.
// Keeps no list of its own. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/Content/UserGeneratedContentManager.h"

class BlueprintLibrary {
public:
    using BlueprintPtr = std::shared_ptr<UserGeneratedContentBlueprint>;
    using Listener = std::function<void()>;

    explicit BlueprintLibrary(UserGeneratedContentManager& registry);
    ~BlueprintLibrary();
    BlueprintLibrary(const BlueprintLibrary&) = delete;
    BlueprintLibrary& operator=(const BlueprintLibrary&) = delete;

    // Registers every blueprint folder under the user's Blueprints folder not yet known.
    void scan();
    std::vector<BlueprintPtr> getBlueprints() const { return m_registry.getBlueprints(); }
    // A new folder named by a fresh random local id, with its description in memory; null
    // (logged) when the folder cannot be made. Not registered.
    BlueprintPtr createLocalBlueprint();
    void addContent(const BlueprintPtr& blueprint);
    void removeContent(const BlueprintPtr& blueprint);
    // The first registered blueprint whose "name" equals name (case-insensitive on request).
    BlueprintPtr findLocalContentByName(const std::string& name, bool ignoreCase) const;

    std::uint32_t addListener(Listener listener);
    void removeListener(std::uint32_t token);

    std::string folder() const;
    UserGeneratedContentManager& registry() { return m_registry; }

private:
    using Tokens = std::pair<UserGeneratedContentManager::ListenerToken, UserGeneratedContentManager::ListenerToken>;

    UserGeneratedContentManager& m_registry;
    std::uint32_t m_uNextToken = 1;
    std::map<std::uint32_t, Tokens> m_listeners;
};
