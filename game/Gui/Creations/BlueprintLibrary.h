#pragma once
// The player's blueprints as the creation screens see them: the local blueprint folders found
// under the user's Blueprints folder, in registration order, with creation, registration and
// removal, and listeners told once per dispatch that the list changed. A removed local
// blueprint's folder is deleted at the next dispatch, and only when it is a direct child of the
// Blueprints folder itself. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BlueprintContent;

class BlueprintLibrary {
public:
    using BlueprintPtr = std::shared_ptr<BlueprintContent>;
    using Listener = std::function<void()>;

    // folder: the local Blueprints folder (engine paths are expanded).
    explicit BlueprintLibrary(std::string folder);
    ~BlueprintLibrary();

    // Registers every subfolder holding a readable blueprint description, in name order.
    void scan();
    const std::vector<BlueprintPtr>& getBlueprints() const { return m_blueprints; }
    // A new folder named by a fresh random local id, with its description in memory; null
    // (logged) when the folder cannot be made. Not registered.
    BlueprintPtr createLocalBlueprint();
    void addContent(const BlueprintPtr& blueprint);
    // By value: the caller may pass an element of getBlueprints(), which the removal shifts.
    void removeContent(BlueprintPtr blueprint);
    // The first registered blueprint whose "name" equals name (case-insensitive on request).
    BlueprintPtr findLocalContentByName(const std::string& name, bool ignoreCase) const;

    std::uint32_t addListener(Listener listener);
    void removeListener(std::uint32_t token);
    // Tells the listeners once about every change since the last dispatch and deletes the
    // folders of removed local blueprints.
    void dispatch();

    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
    std::vector<BlueprintPtr> m_blueprints;
    std::vector<BlueprintPtr> m_removed;
    bool m_bChanged = false;
    std::uint32_t m_uNextToken = 1;
    std::map<std::uint32_t, Listener> m_listeners;
};
