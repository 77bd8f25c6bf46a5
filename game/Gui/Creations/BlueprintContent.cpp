/*
 * Keeps one blueprint's description in memory as JSON, moves it to and from disk, and copies the
 * icon to where the GUI loads it. readDescription or createDescription fills the value, the
 * getters read it leniently, and setDescriptionString changes one member and writes the whole file
 * again. The file paths are built from the folder as the constructor normalised it.
 */
#include "game/Gui/Creations/BlueprintContent.h"

#include <json/writer.h>

#include <filesystem>
#include <system_error>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Gui/Creations/PathText.h"

// Slashes are unified before the trailing ones are cut, so "a/b//" becomes "a/b" and
// getCachedIconPath finds a last name to use; a lone "/" stays.
BlueprintContent::BlueprintContent(std::string folder, bool inUserFolder)
    : m_folder(toForwardSlashes(std::move(folder))), m_bInUserFolder(inUserFolder)
{
    while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
}

bool BlueprintContent::readDescription()
{
    const std::string text = readTextFile(getDescriptionPath());
    // Parsed into a local value, so a read that fails at any check leaves the earlier description
    // in place.
    Json::Value root;
    std::string errors;
    if (!parseUserJsonFile(text, root, errors)) {
        LOG_WARNING("Blueprint '", m_folder, "' has no readable description.json: ", errors);
        return false;
    }
    // Every member the screens read must have its type: a downloaded file is outside data.
    for (const char* key : {"type", "name", "description", "localId"}) {
        if (root.isMember(key) && !root[key].isString()) {
            LOG_WARNING("Blueprint '", m_folder, "' has an invalid description: \"", key, "\" is not a text");
            return false;
        }
    }
    if (root.isMember("fileId") && !root["fileId"].isUInt64()) {
        LOG_WARNING("Blueprint '", m_folder, "' has an invalid description: \"fileId\" is not a number");
        return false;
    }
    if (root.get("type", "").asString() != kTypeText) return false;
    // A version stored as text counts as 0 whatever it says, and the next save writes it as a
    // number. A missing version is accepted; a number other than 0 is refused below.
    if (root.isMember("version") && root["version"].isString()) root["version"] = 0u;
    if (root.isMember("version") && !(root["version"].isUInt() && root["version"].asUInt() == 0)) {
        LOG_WARNING("Blueprint '", m_folder, "' has a description version this program does not read");
        return false;
    }
    m_description = std::move(root);
    return true;
}

void BlueprintContent::createDescription(const std::string& localId)
{
    m_description = Json::Value(Json::objectValue);
    m_description["type"] = kTypeText;
    m_description["version"] = 0u;
    m_description["localId"] = localId;
}

bool BlueprintContent::saveDescription() const
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    const std::string text = writer.write(m_description);
#pragma GCC diagnostic pop
    if (!writeStringToFile(getDescriptionPath(), text)) {
        LOG_ERROR("Could not write '", getDescriptionPath(), "'");
        return false;
    }
    return true;
}

std::string BlueprintContent::getDescriptionString(const std::string& key) const
{
    // The lookup on a const value adds no member for a missing key, and the object check keeps it
    // off arrays and plain values, which jsoncpp does not let be indexed by name.
    const Json::Value& value = m_description.isObject() ? m_description[key] : Json::Value::nullSingleton();
    return value.isString() ? value.asString() : std::string();
}

std::uint64_t BlueprintContent::getDescriptionUInt64(const std::string& key) const
{
    const Json::Value& value = m_description.isObject() ? m_description[key] : Json::Value::nullSingleton();
    // A missing or mistyped member also gives 0, so a caller cannot tell it from a stored 0.
    return value.isUInt64() ? value.asUInt64() : 0;
}

bool BlueprintContent::setDescriptionString(const std::string& key, const std::string& value)
{
    if (!m_description.isObject()) m_description = Json::Value(Json::objectValue);
    // The change stays in memory even when the save fails and false is returned.
    m_description[key] = value;
    return saveDescription();
}

std::string BlueprintContent::getCachedIconPath() const
{
    return g_workshopIconsFolder + "/" + getFileName(m_folder) + ".png";
}

bool BlueprintContent::prepare() const
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path icon = expandEnginePath(getIconPath());
    if (!fs::is_regular_file(icon, error)) return false;
    const fs::path cached = expandEnginePath(getCachedIconPath());
    fs::create_directories(cached.parent_path(), error);
    // copy_file sets the error code anew, so the check below judges the copy alone; a folder that
    // could not be created shows up as a failed copy.
    fs::copy_file(icon, cached, fs::copy_options::overwrite_existing, error);
    if (error) {
        LOG_WARNING("Could not copy the icon of '", m_folder, "': ", error.message());
        return false;
    }
    return true;
}
