#pragma once
// A block and part mod: a folder of shape sets, rotation sets, effect sets, particles, audio
// banks, item icons and a preview. It checks every file its shape sets name before the mod is
// used and, for a play session, registers its definitions with the game's databases under names
// made unique by its local id.
#include <map>
#include <string>
#include <vector>

#include <json/value.h>

#include "game/Content/UserGeneratedContentBase.h"

class UserGeneratedContentBlockMod : public UserGeneratedContentBase {
public:
    using NameMap = std::map<std::string, std::string>;

    explicit UserGeneratedContentBlockMod(const std::string& folder);
    static const char* getTypeName() { return "Blocks and Parts"; }

    bool hasRequiredFiles() override;
    // The preview rescaled into the workshop icon folder, then the item list.
    void prepare() override;
    bool addDirectoryKey() override;
    // Checks the shape sets; the first problem is shown in a pop-up.
    bool load() override;
    bool addToSession() override;
    // Releases the audio banks; every other definition stays registered.
    bool removeFromSession() override;

    bool hasItem(const std::string& itemUuid) const;
    std::string findItemConflict(const UserGeneratedContentBlockMod& other) const;
    // The first item the game's own data defines already.
    std::string findCoreItemConflict() const;

    // The mod's folder + "/Gui/Language" when that folder exists, empty otherwise.
    const std::string& getLanguageFolder() const { return m_languageFolder; }
    const std::vector<std::string>& getItemUuids() const { return m_vecItemUuids; }
    const std::string& getPreviewPath() const { return m_previewFileName; }
    const std::string& getIconResourceName() const { return m_iconResourceName; }
    const std::string& getIconGroupName() const { return m_iconGroupName; }
    const std::string& getIconCacheFolder() const { return m_iconCacheFolder; }
    const std::vector<std::string>& getShapeSetFiles() const { return m_vecShapeSetFiles; }
    const std::vector<std::string>& getAudioBankFiles() const { return m_vecAudioBankFiles; }

    // The documents as their databases get them: names prefixed with the local id, "$MOD_DATA"
    // paths under the directory key.
    Json::Value rewriteAudioDatabase(const std::string& path, NameMap& audioMap) const;
    Json::Value rewriteEffectSets(const std::string& path, const NameMap& audioMap, NameMap& effectMap,
                                  const NameMap& particleMap) const;
    Json::Value rewriteRotationSets(const std::string& path, NameMap& rotationMap) const;
    Json::Value rewriteShapeSet(const std::string& path, const NameMap& rotationMap, const NameMap& effectMap,
                                const NameMap& audioMap) const;

private:
    bool validateShapeSet(const std::string& file, std::string& problem) const;
    bool validatePart(const Json::Value& part, std::string& problem) const;
    bool validateBlock(const Json::Value& block, std::string& problem) const;
    bool validateGuiResource(std::string& problem) const;
    void collectItemUuids();
    std::string localId() const;
    std::string rewritePath(const std::string& text) const;
    void rewritePart(Json::Value& part, const NameMap& rotationMap, const NameMap& effectMap, const NameMap& audioMap) const;
    void rewriteBlock(Json::Value& block) const;

    NameMap loadAudio();
    NameMap loadParticles();
    NameMap loadEffectSets(const NameMap& audioMap, const NameMap& particleMap);
    NameMap loadRotationSets();
    bool loadShapeSets(const NameMap& rotationMap, const NameMap& effectMap, const NameMap& audioMap);
    void loadGuiResources();

    std::string m_iconCacheFolder;
    std::string m_languageFolder;
    std::string m_previewSourcePath;
    std::string m_previewFileName;
    std::string m_guiResourcePath;
    std::string m_rotationSetsPath;
    std::string m_audioDatabasePath;
    std::string m_particlesPath;
    std::vector<std::string> m_vecShapeSetFiles;
    std::vector<std::string> m_vecEffectSetFiles;
    std::vector<std::string> m_vecAudioBankFiles;
    std::string m_iconResourceName;
    std::string m_iconGroupName;
    std::vector<std::string> m_vecItemUuids;
};

// Reads a JSON document of a mod (comments allowed); null for a missing file or text that does
// not parse.
Json::Value readModJson(const std::string& path, bool* parsed = nullptr);
