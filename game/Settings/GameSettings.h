#pragma once
// The player's preferences: named integer, real and text values, loaded from "settings.json" in
// the user folder with defaults for what the file lacks, and written back when something changed.
// Written only on the main thread outside the frame's parallel part; read from anywhere then.
#include <cstdint>
#include <map>
#include <string>

class GameSettings {
public:
    // Groups of setDefaults: the options pages reset their own group.
    enum DefaultGroup : int { All = 0, Controls = 1, Audio = 2, Graphics = 3, Display = 4 };

    GameSettings();
    ~GameSettings();
    GameSettings(const GameSettings&) = delete;
    GameSettings& operator=(const GameSettings&) = delete;

    // Reads g_settingsFilePath. A missing file, a value of the wrong JSON type and a missing key
    // all leave the default in place (with a warning for the keys that report it); load never
    // fails. Afterwards nothing counts as changed.
    void load();
    // Writes every value when something changed since the last load or save. True when the file
    // was replaced; on failure the old file stays, the player is told (tellUserFileWrite) and the
    // next save tries again. Nothing is written while no settings file is named.
    bool save();
    void setDefaults(int group);

    // False, with value untouched, when the key is not in that type's map.
    bool getInt(const std::string& key, std::int32_t& value) const;
    bool getBool(const std::string& key, bool& value) const;
    bool getFloat(const std::string& key, float& value) const;
    bool getString(const std::string& key, std::string& value) const;

    void setInt(const std::string& key, std::int32_t value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    void setChanged(bool changed) { m_bChanged = changed; }
    bool hasChanged() const { return m_bChanged; }

private:
    std::map<std::string, std::int32_t> m_mapInts;
    std::map<std::string, float> m_mapFloats;
    std::map<std::string, std::string> m_mapStrings;
    bool m_bChanged = false;
    // A failed save was shown to the player; cleared by the next save that lands.
    bool m_bWriteFailureTold = false;
};

extern GameSettings* g_vorlixGameSettings;
