/*
 * Thin layer between the creation screens and the content registry: requests are passed on, and
 * the only state kept is the map from this object's listener tokens to the pairs of registry
 * tokens behind them. A blueprint from createLocalBlueprint reaches the registry's list only when
 * the caller hands it to addContent.
 */
#include "game/Gui/Creations/BlueprintLibrary.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"

BlueprintLibrary::BlueprintLibrary(UserGeneratedContentManager& registry) : m_registry(registry) {}

// Takes back the callbacks still held by the registry, which is only referenced here.
// removeListener erases the entry it handles, so begin() advances until the map is empty.
BlueprintLibrary::~BlueprintLibrary()
{
    while (!m_listeners.empty()) removeListener(m_listeners.begin()->first);
}

void BlueprintLibrary::scan()
{
    std::error_code error;
    std::vector<std::string> folders;
    const std::filesystem::path root = expandEnginePath(folder());
    // With the error_code forms a missing root gives an empty scan instead of an exception.
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        folders.push_back(it->path().generic_string());
    // Directory iteration has no specified order; sorting makes the loading order repeatable.
    std::sort(folders.begin(), folders.end());
    for (const std::string& path : folders)
        if (!m_registry.getContentOfPath(path + "/description.json")) m_registry.loadContentFolder(path);
}

BlueprintLibrary::BlueprintPtr BlueprintLibrary::createLocalBlueprint()
{
    BlueprintPtr blueprint = m_registry.createLocalBlueprint();
    std::error_code error;
    if (!std::filesystem::is_directory(expandEnginePath(blueprint->getFolder()), error)) {
        LOG_ERROR("Could not make the blueprint folder '", blueprint->getFolder(), "'");
        blueprint->removeDirectoryKey();
        return nullptr;
    }
    return blueprint;
}

void BlueprintLibrary::addContent(const BlueprintPtr& blueprint)
{
    if (blueprint && !m_registry.hasContent(blueprint)) m_registry.addContent(blueprint);
}

void BlueprintLibrary::removeContent(const BlueprintPtr& blueprint)
{
    if (blueprint) m_registry.removeContent(blueprint);
}

BlueprintLibrary::BlueprintPtr BlueprintLibrary::findLocalContentByName(const std::string& name, bool ignoreCase) const
{
    // The flag is inverted for the registry: ignoreCase true passes false.
    return std::dynamic_pointer_cast<UserGeneratedContentBlueprint>(
        m_registry.findLocalContentByName(EContentKind::Blueprint, "name", name, !ignoreCase));
}

std::uint32_t BlueprintLibrary::addListener(Listener listener)
{
    // One token stands for two registry listeners, one for additions and one for removals.
    const std::uint32_t token = m_uNextToken++;
    const auto changed = [listener](const UserGeneratedContentManager::ContentList&) { listener(); };
    m_listeners[token] = {m_registry.addContentAddedListener(EContentKind::Blueprint, changed),
                          m_registry.addContentRemovedListener(EContentKind::Blueprint, changed)};
    return token;
}

void BlueprintLibrary::removeListener(std::uint32_t token)
{
    // An unknown or already removed token does nothing.
    const auto found = m_listeners.find(token);
    if (found == m_listeners.end()) return;
    m_registry.removeContentAddedListener(EContentKind::Blueprint, found->second.first);
    m_registry.removeContentRemovedListener(EContentKind::Blueprint, found->second.second);
    m_listeners.erase(found);
}

std::string BlueprintLibrary::folder() const { return g_blueprintsFolder; }
