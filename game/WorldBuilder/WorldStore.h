#pragma once
// Where the world builder's worlds live and how they are saved, listed and deleted.
//
// A world the builder saves is a world content item: a folder in the user's Worlds folder named
// by its local id, holding "description.json" and "<name>.json". Older folder worlds (a
// sub-folder holding exactly one ".json" file) are listed and loaded but never written. Nothing
// outside the user's Worlds folder is ever removed: a folder world is removed only when it is
// one, and a content world only when it lies there.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/WriteResult.h"
#include "game/Application/ContentIdRef.h"
#include "game/WorldBuilder/WorldFile.h"

class UserGeneratedContentManager;
class UserGeneratedContentWorld;

namespace worldbuilder {

struct WorldEntry {
    std::string name;
    // The world file in path-variable form.
    std::string path;
    std::vector<ContentId> dependencies;
};

class WorldStore {
public:
    enum class NameCheck { Invalid, Exists, Free };

    WorldStore(UserGeneratedContentManager& registry, std::string worldsFolder);

    // Invalid names are never saved; an existing one needs the player's confirmation first.
    NameCheck checkName(const std::string& name) const;

    // Saves the world under the name: writeWorld gets the world file's path (path-variable form)
    // and writes it; the description then lists the candidates' ids that the file's tiles name.
    // A failure names its reason: an invalid name or no world content (nothing written), the
    // world file or the description; either way the old world file and description stay as they
    // were. A new world whose file or description could not be written is not kept.
    WriteResult save(const std::string& name, const std::function<WriteResult(const std::string&)>& writeWorld,
                     const std::vector<TileCandidate>& candidates);

    // Content worlds in the registry's order, then folder worlds in name order.
    std::vector<WorldEntry> listWorlds() const;

    // Removes the world the entry's file belongs to, only inside the user's Worlds folder: a
    // content world leaves the registry and loses its folder; a folder world loses its file.
    bool remove(const WorldEntry& entry);

    // The sub-folders of the Worlds folder holding exactly one regular ".json" file.
    std::vector<WorldEntry> listFolderWorlds() const;

private:
    std::shared_ptr<UserGeneratedContentWorld> findWorld(const std::string& name) const;
    bool isDirectWorldFolder(const std::string& folder) const;
    void forgetNewWorld(const std::shared_ptr<UserGeneratedContentWorld>& world);

    UserGeneratedContentManager& m_registry;
    std::string m_worldsFolder;
};

}  // namespace worldbuilder
