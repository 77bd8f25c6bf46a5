#pragma once
// One blueprint folder: "description.json" (name, description and identity), "blueprint.json"
// (the creation as the host wrote it) and "icon.png", plus the icon's copy in the workshop icon
// folder that the GUI loads it from. Held by shared pointer; main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

class BlueprintContent {
public:
    static constexpr const char* kTypeText = "Blueprint";

    // folder: the blueprint's folder; inUserFolder: a local blueprint (its texts may be edited
    // and it may be deleted), else one installed from the workshop.
    BlueprintContent(std::string folder, bool inUserFolder);

    // Reads description.json; false (logged) when it is missing, not an object or of another
    // type, or its members have the wrong types.
    bool readDescription();
    // A fresh description: type, version 0 and the local id.
    void createDescription(const std::string& localId);
    // Writes description.json (styled, members in key order) atomically; false when it failed.
    bool saveDescription() const;

    std::string getName() const { return getDescriptionString("name"); }
    std::string getDescriptionString(const std::string& key) const;
    std::uint64_t getDescriptionUInt64(const std::string& key) const;
    // Sets the member and saves the file at once.
    bool setDescriptionString(const std::string& key, const std::string& value);
    // Copies icon.png over the cached copy the GUI shows; false when there is no icon.
    bool prepare() const;

    bool isInUserFolder() const { return m_bInUserFolder; }
    const std::string& getFolder() const { return m_folder; }
    std::string getDescriptionPath() const { return m_folder + "/description.json"; }
    std::string getBlueprintPath() const { return m_folder + "/blueprint.json"; }
    std::string getIconPath() const { return m_folder + "/icon.png"; }
    // "<workshop icon folder>/<folder name>.png".
    std::string getCachedIconPath() const;
    const Json::Value& description() const { return m_description; }

private:
    std::string m_folder;
    bool m_bInUserFolder = false;
    Json::Value m_description;
};
