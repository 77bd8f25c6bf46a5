/*
 * Keeps settings in three maps, one per value type, and moves them to and from a JSON file. load
 * first fills in the defaults and then overwrites them with each listed key that the file holds in
 * a convertible form. save writes all three maps, but only while m_bChanged is set, a flag that
 * the setters and setDefaults raise and that load and a successful save clear. A new setting
 * therefore needs an entry in a key table to be read back, and a line in setDefaults if it must
 * exist without the file.
 */
#include "game/Settings/GameSettings.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "game/Services/PopUpManager.h"

#include <json/json.h>

#include <sstream>

GameSettings* g_vorlixGameSettings = nullptr;

namespace {

// Keys that load reads back. A reported key that the file lacks logs the missing-value warning.
struct LoadedKey {
    // Must match the name used by setDefaults and by callers exactly, as the lookups are by plain
    // text.
    const char* name;
    bool reported;
};

// Each reported key has a value in setDefaults, so its warning can name one. "DisplayMode",
// "Width" and "Height" have none there and may stay absent after a load.
constexpr LoadedKey kIntKeys[] = {
    {"ShadowResolution", true}, {"ShadowQuality", true}, {"SSAO", true}, {"FXAA", true},
    {"DOF", true}, {"Bloom", true}, {"Godrays", true}, {"Foliage", true}, {"Particles", true},
    {"DynamicLights", true}, {"TextureQuality", true}, {"Models", true}, {"DrawDistance", true},
    {"CameraShake", true}, {"DisplayMode", false}, {"Width", false}, {"Height", false},
    {"VerticalSync", true}, {"FOV", true}, {"InvYAxisState", true}, {"VehicleCameraMode", true},
    {"DevConsole", false},
};

constexpr LoadedKey kFloatKeys[] = {
    {"FrameRateCap", true}, {"MouseSpeed", true}, {"MasterVolume", true}, {"AmbientVolume", true},
    {"MusicVolume", true}, {"EffectVolume", true}, {"GUIVolume", true},
};

// "ConnectionPassword" must stay unreported, because the missing-value warning prints the default.
constexpr LoadedKey kStringKeys[] = {
    {"Language", false}, {"ConnectionPassword", false},
};

// jsoncpp's own conversions (null 0, booleans 1 and 0, reals truncated toward zero) for the
// values that convert; text, arrays, objects and reals beyond the 32-bit range do not.
bool readInt(const Json::Value& value, std::int32_t& out)
{
    // An explicit null counts as a value: it gives 0 and replaces the default without a warning.
    // The type is tested first because asInt throws on values it cannot convert.
    if (value.isNull() || value.isBool() || value.isInt()) {
        out = value.asInt();
        return true;
    }
    if (value.isDouble()) {
        const double real = value.asDouble();
        // The open bounds admit exactly the reals whose truncated value fits: 2147483647.9 gives
        // 2147483647, while 2147483648.0 is refused. Outside them the cast would be undefined. 2.7
        // gives 2 and -2.7 gives -2.
        if (real > -2147483649.0 && real < 2147483648.0) {
            out = static_cast<std::int32_t>(real);
            return true;
        }
    }
    return false;
}

bool readFloat(const Json::Value& value, float& out)
{
    if (value.isNull() || value.isBool() || value.isNumeric()) {
        out = value.asFloat();
        return true;
    }
    return false;
}

bool readString(const Json::Value& value, std::string& out)
{
    // asString would also turn numbers and booleans into text; they are refused here, so a 5 in
    // the file leaves the string's default in place.
    if (value.isNull() || value.isString()) {
        out = value.asString();
        return true;
    }
    return false;
}

template <typename T>
std::string defaultText(const std::map<std::string, T>& map, const std::string& key)
{
    std::ostringstream stream;
    // find adds no entry, so merely logging a key cannot create a value that save would write.
    const auto found = map.find(key);
    if (found != map.end()) stream << found->second;
    return stream.str();
}

template <typename T, std::size_t N, typename Reader>
void loadKeys(const Json::Value& root, const LoadedKey (&keys)[N], std::map<std::string, T>& map,
              Reader read)
{
    for (const LoadedKey& key : keys) {
        // find returns null for a missing key, which keeps it apart from a key whose value is
        // null; indexing would make both look like null and overwrite defaults with 0. It needs an
        // object as root, which load ensures.
        const Json::Value* member = root.find(key.name, key.name + std::char_traits<char>::length(key.name));
        T value{};
        if (member && read(*member, value)) {
            map[key.name] = value;
            continue;
        }
        // Missing, or of a type that cannot become the key's type: the default stays.
        if (key.reported)
            LOG_WARNING("Settings value missing! (", key.name, "). Defaulting to: ", defaultText(map, key.name));
    }
}

}  // namespace

GameSettings::GameSettings()
{
    VORLIX_ASSERT(g_vorlixGameSettings == nullptr);
    g_vorlixGameSettings = this;
}

GameSettings::~GameSettings()
{
    if (g_vorlixGameSettings == this) g_vorlixGameSettings = nullptr;
}

void GameSettings::load()
{
    const std::string& path = g_settingsFilePath;
    const std::string text = readTextFile(path);
    Json::Value root;
    // An empty file is treated like a missing one, without a parse or a damaged copy.
    if (text.empty()) {
        LOG_WARNING("Settings file not found: '", path, "'");
    } else {
        std::string errors;
        if (!parseUserJsonFile(text, root, errors)) {
            LOG_ERROR("Failed to parse '", path, "':\n", errors);
            keepDamagedUserFile(path, text);
        }
    }
    // Anything but an object reads as an empty document.
    if (!root.isObject()) root = Json::Value(Json::objectValue);

    // Defaults must come first: loadKeys replaces only what it can read, and its warnings print
    // the default already in the map.
    setDefaults(All);
    loadKeys(root, kIntKeys, m_mapInts, readInt);
    loadKeys(root, kFloatKeys, m_mapFloats, readFloat);
    loadKeys(root, kStringKeys, m_mapStrings, readString);
    // setDefaults has raised the flag, so it is cleared last; otherwise the next save would write
    // the file with nothing changed by the player.
    m_bChanged = false;
}

bool GameSettings::save()
{
    // A program run without a user folder (no settings file named) keeps its settings in memory.
    if (!m_bChanged || g_settingsFilePath.empty()) return false;
    Json::Value root(Json::objectValue);
    // The maps share one JSON object, so a name present in two of them would be written once, with
    // the later loop's value. Keys in the old file that are in no map are not carried over.
    for (const auto& [key, value] : m_mapInts) root[key] = Json::Int(value);
    for (const auto& [key, value] : m_mapFloats) root[key] = static_cast<double>(value);
    for (const auto& [key, value] : m_mapStrings) root[key] = value;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    const std::string text = writer.write(root);
#pragma GCC diagnostic pop
    // An early return leaves m_bChanged set, which is what makes the next save try again.
    if (!tellUserFileWrite("settings", writeStringToFile(g_settingsFilePath, text), m_bWriteFailureTold)) return false;
    m_bChanged = false;
    return true;
}

void GameSettings::setDefaults(int group)
{
    // A number outside the enum resets no value but still raises the changed flag.
    if (group == All || group == Controls) {
        m_mapInts["InvYAxisState"] = 0;
        m_mapFloats["MouseSpeed"] = 0.5f;
    }
    if (group == All || group == Audio) {
        m_mapFloats["MasterVolume"] = 1.0f;
        m_mapFloats["AmbientVolume"] = 0.8f;
        m_mapFloats["EffectVolume"] = 0.8f;
        m_mapFloats["GUIVolume"] = 0.8f;
        m_mapFloats["MusicVolume"] = 0.8f;
    }
    if (group == All || group == Graphics) {
        m_mapInts["ShadowResolution"] = 2;
        m_mapInts["ShadowQuality"] = 2;
        m_mapInts["SSAO"] = 2;
        m_mapInts["FXAA"] = 1;
        m_mapInts["DOF"] = 1;
        m_mapInts["Bloom"] = 1;
        m_mapInts["Godrays"] = 1;
        m_mapInts["Foliage"] = 1;
        m_mapInts["Particles"] = 1;
        m_mapInts["DynamicLights"] = 1;
        m_mapInts["TextureQuality"] = 1;
        m_mapInts["DrawDistance"] = 0;
        m_mapInts["Models"] = 0;
        m_mapInts["CameraShake"] = 1;
    }
    // Leaves "Width", "Height" and "DisplayMode" alone: they depend on the screen, and
    // DisplayOptions::chooseDefaultResolution sets them.
    if (group == All || group == Display) {
        m_mapInts["FOV"] = 1;
        m_mapInts["VerticalSync"] = 0;
        m_mapInts["VehicleCameraMode"] = 1;
        m_mapFloats["FrameRateCap"] = 0.0f;
    }
    if (group == All) {
        m_mapInts["DevConsole"] = 0;
        // The direct transport's join password; loaded quietly, never logged.
        m_mapStrings["ConnectionPassword"] = kDefaultConnectionPassword;
    }
    m_bChanged = true;
}

bool GameSettings::getInt(const std::string& key, std::int32_t& value) const
{
    const auto found = m_mapInts.find(key);
    if (found == m_mapInts.end()) return false;
    value = found->second;
    return true;
}

bool GameSettings::getBool(const std::string& key, bool& value) const
{
    // Booleans live in the integer map, so they are stored with setInt; 0 reads as false and any
    // other number, -1 included, as true.
    std::int32_t stored = 0;
    if (!getInt(key, stored)) return false;
    value = stored != 0;
    return true;
}

bool GameSettings::getFloat(const std::string& key, float& value) const
{
    const auto found = m_mapFloats.find(key);
    if (found == m_mapFloats.end()) return false;
    value = found->second;
    return true;
}

bool GameSettings::getString(const std::string& key, std::string& value) const
{
    const auto found = m_mapStrings.find(key);
    if (found == m_mapStrings.end()) return false;
    value = found->second;
    return true;
}

void GameSettings::setInt(const std::string& key, std::int32_t value)
{
    // Marks a change even when the value equals the old one. The maps are separate, so a key must
    // always be used with the same type: setFloat on an integer key would not alter what getInt
    // returns.
    m_mapInts[key] = value;
    m_bChanged = true;
}

void GameSettings::setFloat(const std::string& key, float value)
{
    m_mapFloats[key] = value;
    m_bChanged = true;
}

void GameSettings::setString(const std::string& key, const std::string& value)
{
    m_mapStrings[key] = value;
    m_bChanged = true;
}
