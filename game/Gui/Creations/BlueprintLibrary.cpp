#include "game/Gui/Creations/BlueprintLibrary.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "game/Gui/Creations/BlueprintContent.h"
#include "game/Gui/Creations/PathText.h"

namespace fs = std::filesystem;

BlueprintLibrary::BlueprintLibrary(std::string folder) : m_folder(toForwardSlashes(expandEnginePath(folder))) {}

BlueprintLibrary::~BlueprintLibrary() = default;

void BlueprintLibrary::scan()
{
    std::error_code error;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(m_folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    for (const fs::path& path : folders) {
        const std::string text = path.generic_string();
        const bool known = std::any_of(m_blueprints.begin(), m_blueprints.end(),
                                       [&](const BlueprintPtr& b) { return b->getFolder() == text; });
        if (known) continue;
        auto blueprint = std::make_shared<BlueprintContent>(text, true);
        if (blueprint->readDescription()) addContent(blueprint);
    }
}

BlueprintLibrary::BlueprintPtr BlueprintLibrary::createLocalBlueprint()
{
    const std::string localId = Uuid::generateRandom().toString();
    const std::string folder = m_folder + "/" + localId;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) {
        LOG_ERROR("Could not make the blueprint folder '", folder, "': ", error.message());
        return nullptr;
    }
    auto blueprint = std::make_shared<BlueprintContent>(folder, true);
    blueprint->createDescription(localId);
    return blueprint;
}

void BlueprintLibrary::addContent(const BlueprintPtr& blueprint)
{
    if (!blueprint || std::find(m_blueprints.begin(), m_blueprints.end(), blueprint) != m_blueprints.end()) return;
    m_blueprints.push_back(blueprint);
    m_bChanged = true;
}

void BlueprintLibrary::removeContent(BlueprintPtr blueprint)
{
    const auto found = std::find(m_blueprints.begin(), m_blueprints.end(), blueprint);
    if (found == m_blueprints.end()) return;
    m_blueprints.erase(found);
    m_removed.push_back(blueprint);
    m_bChanged = true;
}

BlueprintLibrary::BlueprintPtr BlueprintLibrary::findLocalContentByName(const std::string& name, bool ignoreCase) const
{
    const std::string wanted = ignoreCase ? toLowerCase(name) : name;
    for (const BlueprintPtr& blueprint : m_blueprints) {
        const std::string own = ignoreCase ? toLowerCase(blueprint->getName()) : blueprint->getName();
        if (own == wanted) return blueprint;
    }
    return nullptr;
}

std::uint32_t BlueprintLibrary::addListener(Listener listener)
{
    const std::uint32_t token = m_uNextToken++;
    m_listeners.emplace(token, std::move(listener));
    return token;
}

void BlueprintLibrary::removeListener(std::uint32_t token) { m_listeners.erase(token); }

void BlueprintLibrary::dispatch()
{
    std::vector<BlueprintPtr> removed;
    removed.swap(m_removed);
    for (const BlueprintPtr& blueprint : removed) {
        if (!blueprint->isInUserFolder()) continue;
        // Only a real folder right inside the Blueprints folder goes: never the folder itself,
        // never one reached through a link, never anything outside it.
        std::error_code error;
        const fs::path folder = blueprint->getFolder();
        const fs::path root = fs::canonical(m_folder, error);
        if (error || fs::is_symlink(folder, error)) continue;
        const fs::path canonical = fs::canonical(folder, error);
        if (error || canonical.parent_path() != root || canonical == root) {
            LOG_WARNING("Blueprint folder '", blueprint->getFolder(), "' is not inside '", m_folder, "': kept");
            continue;
        }
        fs::remove_all(canonical, error);
        if (error)
            LOG_ERROR("Could not delete the blueprint folder '", canonical.generic_string(), "': ", error.message());
        else
            logInfo("Deleted the blueprint folder '", canonical.generic_string(), "'");
    }
    if (!m_bChanged) return;
    m_bChanged = false;
    const auto listeners = m_listeners;
    for (const auto& [token, listener] : listeners) listener();
}
