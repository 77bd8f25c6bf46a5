// A block mod's definitions entering a play session. Every name the mod defines (audio event,
// particle system, effect set, rotation set) is registered as local id + name, so that mods and
// the game share the databases without clashes, and every reference to such a name in the mod's
// own documents is rewritten before the document reaches its database. The files on disk are
// never changed.
#include <MyGUI.h>

#include <filesystem>

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Constants/InteractableKindNames.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Content/ContentFiles.h"
#include "game/Content/UserGeneratedContentBlockMod.h"
#include "VorlixCommon/Gui/Platform/GuiDataManager.h"
#include "game/Services/PopUpManager.h"

namespace fs = std::filesystem;

namespace {

// Replaces a name by its registered form when the mod defined it. A name that is not in the map
// stays as it is, which lets a mod refer to the game's own definitions.
void remapMember(Json::Value& object, const char* member, const UserGeneratedContentBlockMod::NameMap& names)
{
    // The isMember test keeps the lookups that follow from adding an absent member as null.
    if (!object.isObject() || !object.isMember(member) || !object[member].isString()) return;
    const auto found = names.find(object[member].asString());
    if (found != names.end()) object[member] = found->second;
}

// The file name without its folder and last extension: "a/smoke.json" gives "smoke".
std::string fileStem(const std::string& path)
{
    return fs::path(path).stem().string();
}

}  // namespace

// Puts the directory key in place of the variable, so "$MOD_DATA/Objects/a.png" becomes the key
// followed by "/Objects/a.png". The key must be registered before this is used.
std::string UserGeneratedContentBlockMod::rewritePath(const std::string& text) const
{
    return replacePathVariable(text, "$MOD_DATA", m_directoryKey);
}

// Needs the paths found by hasRequiredFiles and documents that load has accepted. The item count
// in the log comes from prepare.
bool UserGeneratedContentBlockMod::addToSession()
{
    // The order follows the references: effect sets name audio events and particles, and parts
    // name rotation sets, effects and audio events. A map must be filled before a document that
    // uses its names is rewritten, or those names would stay without their prefix.
    const NameMap audio = loadAudio();
    const NameMap particles = loadParticles();
    const NameMap effects = loadEffectSets(audio, particles);
    const NameMap rotations = loadRotationSets();
    const bool ok = loadShapeSets(rotations, effects, audio);
    // A failed shape set ends the loading before the GUI resources are touched.
    if (!ok) return false;
    loadGuiResources();
    logInfo("Loaded block mod ", getName(), ": ", m_vecItemUuids.size(), " items");
    return true;
}

// Returns the changed document and fills the map from old to new names on the way. With local id
// "ab", the event "horn" becomes "abhorn", and the map then leads from "horn" to "abhorn".
Json::Value UserGeneratedContentBlockMod::rewriteAudioDatabase(const std::string& path, NameMap& audioMap) const
{
    Json::Value root = readModJson(path);
    if (!root.isObject() || !root["events"].isArray()) return root;
    for (Json::Value& event : root["events"]) {
        // An entry without a name in text form stays in the document unchanged and gets no place
        // in the map.
        if (!event.isObject() || !event["game event"].isString()) continue;
        // The old name is copied before the member is overwritten, because the map needs it as its
        // key.
        const std::string old = event["game event"].asString();
        event["game event"] = localId() + old;
        audioMap.emplace(old, localId() + old);
    }
    return root;
}

// Without an audio manager the map stays empty, so later documents keep the audio names as the mod
// wrote them.
UserGeneratedContentBlockMod::NameMap UserGeneratedContentBlockMod::loadAudio()
{
    NameMap audioMap;
    AudioManagerInterface* audio = g_vorlixAudioManagerInterface;
    if (audio == nullptr) return audioMap;
    if (!m_audioDatabasePath.empty()) {
        const Json::Value database = rewriteAudioDatabase(m_audioDatabasePath, audioMap);
        audio->loadEvents(database);
    }
    for (const std::string& bank : m_vecAudioBankFiles) audio->loadBank(bank);
    return audioMap;
}

// Builds the name map here, but hands the manager a folder and a prefix instead of a rewritten
// document. The prefix has to be the same local id in both places for the references to match.
UserGeneratedContentBlockMod::NameMap UserGeneratedContentBlockMod::loadParticles()
{
    NameMap particleMap;
    if (m_particlesPath.empty()) return particleMap;
    const Json::Value root = readModJson(m_particlesPath);
    if (root.isObject() && root["particleSystemList"].isArray()) {
        for (const Json::Value& entry : root["particleSystemList"]) {
            // A particle system goes by the stem of its file: "fire/smoke.json" is referred to as
            // "smoke" and mapped to the local id followed by "smoke".
            if (entry.isString()) particleMap.emplace(fileStem(entry.asString()), localId() + fileStem(entry.asString()));
        }
    }
    if (g_vorlixParticleSystemManager != nullptr) {
        g_vorlixParticleSystemManager->loadParticleList(m_directoryKey + "/Effects/Particles/", localId());
    }
    return particleMap;
}

// Builds a new object with prefixed keys, because here the names are the member names of the
// document. Gives an empty object when the document is not an object.
Json::Value UserGeneratedContentBlockMod::rewriteEffectSets(const std::string& path, const NameMap& audioMap, NameMap& effectMap,
                                                             const NameMap& particleMap) const
{
    const Json::Value root = readModJson(path);
    Json::Value sets(Json::objectValue);
    if (!root.isObject()) return sets;
    // The member names in sorted order: the JSON library keeps them so.
    for (const std::string& name : root.getMemberNames()) {
        // Works on a copy, since the document read from the file is const.
        Json::Value set = root[name];
        if (set.isObject() && set["effectList"].isArray()) {
            for (Json::Value& effect : set["effectList"]) {
                if (!effect.isObject() || !effect["type"].isString()) continue;
                const std::string type = effect["type"].asString();
                // The effect's type decides which map applies, so an audio event and a particle
                // system of the same name are not mixed up. Effects of other types keep their
                // name.
                if (type == "audio") remapMember(effect, "name", audioMap);
                if (type == "particle") remapMember(effect, "name", particleMap);
            }
        }
        sets[localId() + name] = set;
        effectMap.emplace(name, localId() + name);
    }
    return sets;
}

// One map collects the names from all effect set files, so a part can refer to a set from
// whichever file defines it. Without an effect manager the map stays empty and the parts keep
// their effect names as written.
UserGeneratedContentBlockMod::NameMap UserGeneratedContentBlockMod::loadEffectSets(const NameMap& audioMap, const NameMap& particleMap)
{
    NameMap effectMap;
    if (g_vorlixEffectManager == nullptr) return effectMap;
    for (const std::string& file : m_vecEffectSetFiles) {
        g_vorlixEffectManager->addEffectSets(rewriteEffectSets(file, audioMap, effectMap, particleMap));
    }
    return effectMap;
}

// Follows the pattern of rewriteAudioDatabase: named sets get the prefix and enter the map,
// unnamed ones stay as they are, and a document without the list comes back without renaming.
Json::Value UserGeneratedContentBlockMod::rewriteRotationSets(const std::string& path, NameMap& rotationMap) const
{
    Json::Value root = readModJson(path);
    if (!root.isObject() || !root["rotationSet"].isArray()) return root;
    for (Json::Value& set : root["rotationSet"]) {
        if (!set.isObject() || !set["name"].isString()) continue;
        const std::string old = set["name"].asString();
        set["name"] = localId() + old;
        rotationMap.emplace(old, localId() + old);
    }
    return root;
}

UserGeneratedContentBlockMod::NameMap UserGeneratedContentBlockMod::loadRotationSets()
{
    NameMap rotationMap;
    if (m_rotationSetsPath.empty()) return rotationMap;
    const Json::Value root = rewriteRotationSets(m_rotationSetsPath, rotationMap);
    // The map is returned even when nothing is handed to the manager, so the parts' references are
    // still rewritten.
    if (root.isNull() || root.empty() || g_vorlixShapeManager == nullptr) return rotationMap;
    // A failed parse is logged and the session goes on loading.
    if (!g_vorlixShapeManager->parseRotationSets(root)) LOG_ERROR("Failed to parse rotation set for mod: ", getName());
    return rotationMap;
}

// Changes the part in place: its rotation set, the paths of its lods, and the files, sounds and
// effect of its interactable definition. Members of an unexpected type are passed over, so this
// does not throw on them.
void UserGeneratedContentBlockMod::rewritePart(Json::Value& part, const NameMap& rotationMap, const NameMap& effectMap,
                                               const NameMap& audioMap) const
{
    remapMember(part, "rotationSet", rotationMap);
    // Only members the mod wrote are rewritten: a lookup through a non-const value would add the
    // member as null, and the renderable's reader takes a present pose key as a pose to load.
    const bool hasLevels = part.isObject() && part.isMember("renderable") && part["renderable"].isObject() &&
                           part["renderable"].isMember("lodList") && part["renderable"]["lodList"].isArray();
    if (hasLevels) {
        for (Json::Value& lod : part["renderable"]["lodList"]) {
            if (!lod.isObject()) continue;
            for (const char* key : {"mesh", "pose0", "pose1", "pose2"}) {
                if (lod.isMember(key) && lod[key].isString()) lod[key] = rewritePath(lod[key].asString());
            }
            // A lod without submeshes is done at this point; its mesh and poses have been
            // rewritten already.
            if (!lod.isMember("subMeshList") || !lod["subMeshList"].isArray()) continue;
            for (Json::Value& subMesh : lod["subMeshList"]) {
                if (!subMesh.isObject() || !subMesh["textureList"].isArray()) continue;
                for (Json::Value& texture : subMesh["textureList"]) {
                    if (texture.isString()) texture = rewritePath(texture.asString());
                }
            }
        }
    }
    for (const std::string& kind : interactableKindNames) {
        if (!part.isMember(kind) || !part[kind].isObject()) continue;
        Json::Value& definition = part[kind];
        for (const char* key : {"ragdollFile", "filename"}) {
            if (definition[key].isString()) definition[key] = rewritePath(definition[key].asString());
        }
        // Sounds and effects are names and go through the maps, while the two files above are
        // paths and get the directory key.
        for (const char* key : {"enterAudio", "exitAudio", "sustainedAudio"}) remapMember(definition, key, audioMap);
        remapMember(definition, "effect", effectMap);
    }
}

void UserGeneratedContentBlockMod::rewriteBlock(Json::Value& block) const
{
    for (const char* key : {"dif", "asg", "nor"}) {
        // Each of the three keys holds a text afterwards; a value that is absent or not text
        // becomes an empty one.
        block[key] = block[key].isString() ? rewritePath(block[key].asString()) : std::string();
    }
}

// Both lists are optional, and entries that are not objects are left as they are. The file is read
// anew, so the changes apply to this copy of the document.
Json::Value UserGeneratedContentBlockMod::rewriteShapeSet(const std::string& path, const NameMap& rotationMap, const NameMap& effectMap,
                                                           const NameMap& audioMap) const
{
    bool parsed = false;
    Json::Value root = readModJson(path, &parsed);
    // load has parsed the same file before, so a failure here means that it was skipped or that
    // the file changed since.
    VORLIX_ASSERT(parsed);
    if (!root.isObject()) return root;
    if (root["partList"].isArray()) {
        for (Json::Value& part : root["partList"]) {
            if (part.isObject()) rewritePart(part, rotationMap, effectMap, audioMap);
        }
    }
    if (root["blockList"].isArray()) {
        for (Json::Value& block : root["blockList"]) {
            if (block.isObject()) rewriteBlock(block);
        }
    }
    return root;
}

// Works in two passes: first the files are read and rewritten, then the documents are handed over.
// The shape manager therefore gets nothing until the whole set has been rewritten.
bool UserGeneratedContentBlockMod::loadShapeSets(const NameMap& rotationMap, const NameMap& effectMap, const NameMap& audioMap)
{
    std::vector<Json::Value> documents;
    documents.reserve(m_vecShapeSetFiles.size());
    for (const std::string& file : m_vecShapeSetFiles) documents.push_back(rewriteShapeSet(file, rotationMap, effectMap, audioMap));
    // Without a shape manager the documents are dropped and the result still counts as success.
    if (g_vorlixShapeManager == nullptr) return true;
    for (const Json::Value& document : documents) {
        // Blocks are parsed before the parts of the same document, and a failure with the blocks
        // skips the parts. The first failing document ends the loop, so the error text shown
        // belongs to it.
        if (g_vorlixShapeManager->parseBlockList(document, ShapeSource_BlockMod) &&
            g_vorlixShapeManager->parsePartList(document, ShapeSource_BlockMod)) {
            continue;
        }
        pushErrorPopUp(std::string(ErrorKind::ErrorMessage), g_vorlixShapeManager->getLastError());
        return false;
    }
    return true;
}

// Copies the icon texture into the mod's cache folder, edits the GUI document in memory to match,
// and registers the result. The cache folder is created first because the copy goes into it.
// Problems with the document are logged and leave the mod loaded.
void UserGeneratedContentBlockMod::loadGuiResources()
{
    const std::string folderName = folderNameOf(m_folder);
    if (!m_iconCacheFolder.empty()) {
        createDirectories(m_iconCacheFolder);
        // The cast gives null when there is no data manager or it is of another type; the folder
        // is then not registered.
        if (auto* data = dynamic_cast<GuiDataManager*>(MyGUI::DataManager::getInstancePtr())) {
            data->addResourceLocation(m_iconCacheFolder, false);
        }
    }
    if (m_guiResourcePath.empty()) return;
    const std::string expanded = expandEnginePath(m_guiResourcePath);
    MyGUI::xml::Document document;
    if (!document.open(expanded)) {
        LOG_ERROR("Unable to open file: '", printablePath(expanded), "'");
        return;
    }
    MyGUI::xml::ElementPtr root = document.getRoot();
    if (root == nullptr) {
        LOG_ERROR("Unable to open file: '", printablePath(expanded), "'");
        return;
    }
    MyGUI::xml::ElementEnumerator resources = root->getElementEnumerator();
    if (resources.next("Resource")) {
        MyGUI::xml::ElementPtr resource = resources.current();
        // The resource takes the mod's folder name instead of the name in the file, so mods that
        // use the same resource name do not replace each other's icons. The getter reports this
        // new name.
        m_iconResourceName = folderName;
        resource->setAttribute("name", folderName);
        MyGUI::xml::ElementEnumerator groups = resource->getElementEnumerator();
        if (groups.next("Group")) {
            MyGUI::xml::ElementPtr group = groups.current();
            // The attributes are copied because setAttribute changes the group's own list while
            // the loop runs.
            const MyGUI::xml::VectorAttributes attributes = group->getAttributes();
            for (const auto& [key, value] : attributes) {
                // The group keeps the name the mod gave it; it is recorded so that the icons can
                // be looked up.
                if (key == "name") m_iconGroupName = value;
                if (key != "texture") continue;
                // Validation let only a bare file name of the Gui folder through.
                if (!isBareFileName(value)) {
                    group->setAttribute("texture", "");
                    continue;
                }
                // The copy is named after the folder and keeps the extension: "icons.png" of a mod
                // in folder "123" becomes "123.png". A name without a dot gives just "123".
                const std::size_t dot = value.rfind('.');
                const std::string copyName = folderName + (dot == std::string::npos ? std::string() : value.substr(dot));
                copyToIconCache(m_folder + "/Gui/" + value, m_iconCacheFolder + "/" + copyName);
                // The attribute must name the copy, since the GUI finds the texture by its file
                // name in the registered folder.
                group->setAttribute("texture", copyName);
            }
        }
    }
    MyGUI::ResourceManager* manager = MyGUI::ResourceManager::getInstancePtr();
    if (manager == nullptr) return;
    // removeFromSession leaves the resource registered, so a later session would meet its own
    // earlier one. Removing it first lets the new one take its place.
    if (manager->isExist(folderName)) manager->removeByName(folderName);
    std::string versionText;
    root->findAttribute("version", versionText);
    // The edited tree is handed over, not the file, because the new resource and texture names
    // exist only in memory.
    manager->loadFromXmlNode(root, m_guiResourcePath, MyGUI::Version::parse(versionText));
}
