/*
 * Builds a table from item uuid to title, description and keywords by laying JSON files over one
 * another, and answers look-ups from it. load names the files in order of rising priority, and
 * loadFile puts the language into each path, fills a copy of the table and swaps the copy in at
 * the end. A file that cannot be read or parsed is logged and leaves the table as it was.
 */
#include "game/Session/Managers/InventoryItemDescriptions.h"

#include <MyGUI_LanguageManager.h>

#include <json/value.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Content/UserGeneratedContentManager.h"

InventoryItemDescriptions* g_vorlixInventoryItemDescriptions = nullptr;

namespace {

constexpr const char* kLanguageTag = "#{LANGUAGE}";

// A language is a folder name: anything that could leave the language folder reads English.
std::string checkedLanguage(std::string language)
{
    if (language.empty() && MyGUI::LanguageManager::getInstancePtr() != nullptr) {
        language = MyGUI::LanguageManager::getInstance().replaceTags(kLanguageTag).asUTF8();
    }
    // Getting the tag back unchanged means the GUI has no language to put in its place. A name
    // such as "../x" holds a slash and reads English, while "German" passes as it is.
    if (language.empty() || language == kLanguageTag || language == "." || language == ".." ||
        language.find_first_of("/\\") != std::string::npos || hasControlCharacter(language)) {
        return "English";
    }
    return language;
}

std::string replaceLanguage(std::string path, const std::string& language)
{
    // The search goes on behind the inserted text, so a language is not itself searched for tags
    // and the loop ends. With "German", "x/#{LANGUAGE}/y" has its tag at 2, becomes "x/German/y",
    // and the next search starts at 8.
    for (std::size_t at = path.find(kLanguageTag); at != std::string::npos; at = path.find(kLanguageTag, at + language.size())) {
        path.replace(at, std::string(kLanguageTag).size(), language);
    }
    return path;
}

std::string textOf(const Json::Value& object, const char* key)
{
    // The const operator gives a null value for a missing key instead of adding it, so missing and
    // non-string texts both read as empty. The caller must pass a JSON object.
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

InventoryItemDescriptions::InventoryItemDescriptions(std::string language) : m_language(std::move(language)) {}

InventoryItemDescriptions::~InventoryItemDescriptions()
{
    if (g_vorlixInventoryItemDescriptions == this) g_vorlixInventoryItemDescriptions = nullptr;
}

void InventoryItemDescriptions::load()
{
    // The table is not emptied first: entries of an earlier load stay until a file replaces them
    // or clear is called.
    g_vorlixInventoryItemDescriptions = this;
    loadFile("$GAME_DATA/Gui/Language/English/InventoryItemDescriptions.json", "");
    loadFile("$GAME_DATA/Gui/Language/#{LANGUAGE}/InventoryItemDescriptions.json", "");
    if (g_vorlixUserGeneratedContentManager == nullptr) return;
    for (const auto& mod : g_vorlixUserGeneratedContentManager->getSessionBlockMods()) {
        // Without a language folder the path would start at the file system's root.
        if (mod->getLanguageFolder().empty()) continue;
        std::string name;
        try {
            // A name that cannot be had is no reason to lose the mod's texts; they load with an
            // empty source name, which adds no keyword.
            name = mod->getName();
        } catch (const std::exception&) {
        }
        loadFile(mod->getLanguageFolder() + "/#{LANGUAGE}/inventoryDescriptions.json", name);
    }
}

void InventoryItemDescriptions::loadFile(const std::string& path, const std::string& sourceName)
{
    const std::string text = readTextFile(replaceLanguage(path, checkedLanguage(m_language)));
    // A missing file and an empty one look the same here.
    if (text.empty()) {
        LOG_ERROR("Could not find '", printablePath(path), "'");
        return;
    }
    Json::Value root;
    std::string errors;
    if (!parseJsonText(text, root, errors) || !root.isObject()) {
        LOG_ERROR("Failed to parse '", printablePath(path), "'");
        return;
    }
    auto table = std::make_shared<ItemDescriptionMap>(*m_table);
    for (const std::string& name : root.getMemberNames()) {
        const Json::Value& member = root[name];
        const std::optional<Uuid> uuid = tryUuidFromString(name);
        if (!uuid) {
            LOG_ERROR("Invalid UUID: '", printablePath(name), "' in file '", printablePath(expandEnginePath(path)), "'; skipped");
            continue;
        }
        // Each entry starts blank and replaces an earlier one whole: a later file that gives only
        // a title leaves the description empty. A member that is not an object still makes an
        // entry, so its title is then empty rather than the not-found tag.
        ItemDescription entry;
        if (member.isObject()) {
            entry.title = textOf(member, "title");
            entry.description = textOf(member, "description");
            if (!sourceName.empty()) entry.keywords.push_back(sourceName);
            const Json::Value& keywords = member["keywords"];
            if (keywords.isArray()) {
                for (const Json::Value& keyword : keywords) {
                    if (keyword.isString()) entry.keywords.push_back(keyword.asString());
                }
            }
        } else if (!sourceName.empty()) {
            entry.keywords.push_back(sourceName);
        }
        (*table)[*uuid] = std::move(entry);
    }
    // Swapped in only when the whole file has been read, so no snapshot shows half a file.
    m_table = std::move(table);
}

void InventoryItemDescriptions::clear() { m_table = std::make_shared<ItemDescriptionMap>(); }

std::string InventoryItemDescriptions::getTitle(const Uuid& item) const
{
    auto found = m_table->find(item);
    return found != m_table->end() ? found->second.title : std::string("#{TOOL_TIP_IE_BLOCK_NOT_FOUND}");
}

std::string InventoryItemDescriptions::getDescription(const Uuid& item) const
{
    auto found = m_table->find(item);
    return found != m_table->end() ? found->second.description : item.toString() + " has no description yet.";
}
