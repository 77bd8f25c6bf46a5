// Block and part mods: what discovery finds, the first problem of a broken or hostile mod in its
// pop-up, the cached preview and the item list.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include "ModContentSupport.h"

using namespace contenttest;

namespace {

// Every expected pop-up below starts with this, so the folders under BrokenMods have to carry the
// same mod name as the fixture mod. The details follow it, each on a line that brings its own
// leading newline.
const std::string kPrefix = "ERROR_MESSAGE|Blocks and Parts: Fixture Mod";

// One row of the refusal table. A null breakIt means the name is a folder below BrokenMods to
// install as it stands. Otherwise the fixture mod is installed and breakIt damages the copy, and
// the name only labels the trace.
struct BrokenMod {
    // The fixture folder below BrokenMods, or what the case is when it is made here.
    const char* name;
    // Empty for a fixture folder.
    std::function<void(const fs::path& mod, const fs::path& canary)> breakIt;
    // Compared whole, not as a part of the message. Empty stands for a text that holds the
    // canary's path, which is known only while the test runs, so the loop puts it together there.
    std::string popUp;
};

fs::path shapeSet(const fs::path& mod) { return mod / "Objects/Database/ShapeSets/fixture.json"; }

// The edit gets a reference into the parsed document, so what it changes is changed in place. Only
// the first part of the set is reached.
void editPart(const fs::path& mod, const std::function<void(Json::Value&)>& edit)
{
    editJson(shapeSet(mod), [&](Json::Value& root) { edit(root["partList"][0]); });
}

// The string goes in as given, with no key or folder put before it, which is what lets a case
// plant an absolute path.
void setMesh(const fs::path& mod, const std::string& mesh)
{
    editPart(mod, [&](Json::Value& part) { part["renderable"]["lodList"][0]["mesh"] = mesh; });
}

void setIconTexture(const fs::path& mod, const std::string& texture)
{
    std::string xml = readFile(mod / "Gui/FixtureIcons.xml");
    // The icon file must hold exactly this attribute. If it did not, find would give npos and
    // replace would throw std::out_of_range, so a changed fixture cannot pass as an edited one.
    const std::string from = "texture=\"FixtureIcons.png\"";
    xml.replace(xml.find(from), from.size(), "texture=\"" + texture + "\"");
    writeFile(mod / "Gui/FixtureIcons.xml", xml);
}

// Closes the messages about a part whose uuid could be read. PartWithoutUuid and UuidThatIsNoUuid
// fail before that, so their texts end without it.
const std::string kPart = std::string("\nShape: ") + kFixturePart;

}  // namespace

class BlockModContent : public ModFixtures {};

TEST_F(BlockModContent, TheFixtureModIsFoundCheckedAndItsPreviewCached)
{
    install("FixtureMod", g_modsFolder);
    const auto content = m_registry.loadContentFolder(g_modsFolder + "/FixtureMod");
    ASSERT_TRUE(content) << m_console.dump();
    // The cast checks nothing at run time: it relies on the fixture being a block mod.
    const auto mod = std::static_pointer_cast<UserGeneratedContentBlockMod>(content);
    EXPECT_TRUE(m_popUps.messages.empty());
    // The key is built from the local id, not the folder name. Shape set and bank files are listed
    // below this key, while the language folder is a path on disk.
    EXPECT_EQ(mod->getDirectoryKey(), std::string("$MOD_") + kFixtureModId);
    EXPECT_EQ(mod->getShapeSetFiles(), std::vector<std::string>{mod->getDirectoryKey() + "/Objects/Database/ShapeSets/fixture.json"});
    EXPECT_EQ(mod->getAudioBankFiles(), std::vector<std::string>{mod->getDirectoryKey() + "/Effects/Audio/Banks/Fixture.bank"});
    EXPECT_EQ(mod->getLanguageFolder(), g_modsFolder + "/FixtureMod/Gui/Language");
    EXPECT_EQ(mod->getItemUuids(), (std::vector<std::string>{kFixturePart, kFixtureBlock})) << "parts come before blocks";
    EXPECT_TRUE(mod->hasItem(kFixtureBlock));
    // This needs at least one letter among the uuid's hex digits, or the upper case copy would
    // equal the original and be found.
    std::string upper = kFixtureBlock;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(mod->hasItem(upper)) << "item uuids compare exactly";

    EXPECT_EQ(mod->getPreviewPath(), "FixtureMod_preview.png");
    const std::string cached = g_workshopIconsFolder + "/FixtureMod_preview.png";
    // FreeImage gives null for a file that is missing or no PNG, so the assertion has to come
    // before the size calls. The size checks only EXPECT, so the bitmap is unloaded even when they
    // fail.
    FIBITMAP* preview = FreeImage_Load(FIF_PNG, cached.c_str(), 0);
    ASSERT_NE(preview, nullptr) << cached;
    EXPECT_EQ(FreeImage_GetWidth(preview), 320u);
    EXPECT_EQ(FreeImage_GetHeight(preview), 180u);
    FreeImage_Unload(preview);
    // The new game's mod list shows that copy, by the name the GUI serves it under.
    const auto infos = m_registry.blockModInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].previewTexture, cached);
}

// Each row is installed, loaded and refused in turn within one registry. A row passes when the
// load gives null, exactly one pop-up appears with the expected text, and the canary was not
// copied.
TEST_F(BlockModContent, BrokenAndHostileModsAreRefusedWithTheirFirstProblem)
{
    // Stands in the expected text only. The mesh path in the MeshOfAnotherMod folder has to name
    // this same key.
    const std::string otherKey = "$MOD_6d6f6400-0000-4000-8000-00000000ffff";
    // Most faults are fixture folders of their own (BrokenMods/<name>); the ones that name this
    // test's files are made here from the fixture mod.
    const std::vector<BrokenMod> cases = {
        {"UnparsableShapeSet", nullptr, kPrefix + "\nUnable to parse shape database:\nObjects/Database/ShapeSets/fixture.json"},
        {"PartWithoutUuid", nullptr, kPrefix + "\nShape without uuid"},
        {"UuidThatIsNoUuid", nullptr, kPrefix + "\nInvalid uuid: 1234"},
        {"LodWithoutMesh", nullptr, kPrefix + "\nRenderable without mesh" + kPart},
        {"MissingMesh", nullptr, kPrefix + "\nUnable to locate mesh:\n$MOD_DATA/Objects/Mesh/lamp.obj" + kPart + ", Lod: 0"},
        {"MissingTexture", nullptr,
         kPrefix + "\nUnable to locate texture:\n$MOD_DATA/Objects/Textures/crate_nor.png" + kPart + ", Lod: 0, Submesh: 0"},
        {"TwoInteractables", nullptr, kPrefix + "\nMore than one interactable definition found!" + kPart},
        {"InteractableNotAnObject", nullptr, kPrefix + "\nWrong value type!\nlever is not an object!" + kPart},
        {"LodListOfTheWrongType", nullptr, kPrefix + "\nWrong value type!\nlodList is not an array!" + kPart},
        {"BlockWithoutNor", nullptr, kPrefix + "\nUnable to locate texture:\n\nBasic material: " + kFixtureBlock},
        {"MeshThroughParent", nullptr, kPrefix + "\nPath outside the mod:\n$MOD_DATA/../../../../Canary/canary.png" + kPart},
        {"absolute mesh", [](const fs::path& mod, const fs::path& canary) { setMesh(mod, canary.string()); }, ""},
        {"MeshOfAnotherMod", nullptr, kPrefix + "\nPath outside the mod:\n" + otherKey + "/Objects/Mesh/lamp.obj" + kPart},
        {"mesh that links outside",
         [](const fs::path& mod, const fs::path& canary) {
             // The real mesh has to go first, since create_symlink fails on a name that exists.
             // The part still names a path inside the mod, so the refusal shows that the link's
             // target counts, not just the spelling.
             fs::remove(mod / "Objects/Mesh/lamp.obj");
             fs::create_symlink(canary, mod / "Objects/Mesh/lamp.obj");
         },
         kPrefix + "\nPath outside the mod:\n$MOD_DATA/Objects/Mesh/lamp.obj" + kPart},
        {"ScriptThroughParent", nullptr, kPrefix + "\nPath outside the mod:\n$MOD_DATA/../x.lua" + kPart},
        {"IconTextureThroughParent", nullptr, kPrefix + "\nPath outside the mod:\n../../x"},
        {"icon texture that links outside",
         [](const fs::path& mod, const fs::path& canary) {
             // The link has a new name, so nothing is removed first, but the icon file must then
             // be pointed at it.
             fs::create_symlink(canary, mod / "Gui/Linked.png");
             setIconTexture(mod, "Linked.png");
         },
         kPrefix + "\nPath outside the mod:\nLinked.png"},
        {"MissingIconTexture", nullptr, kPrefix + "\nUnable to locate texture:\nFixtureIcons.png"},
    };
    int index = 0;
    for (const BrokenMod& broken : cases) {
        SCOPED_TRACE(broken.name);
        // The number keeps the installed folders apart, as none is removed between rows: the first
        // row lands in Broken0 and "absolute mesh", the twelfth, in Broken11.
        const std::string name = "Broken" + std::to_string(index++);
        fs::path mod;
        if (broken.breakIt) {
            mod = install("FixtureMod", g_modsFolder, name);
            // Each case has an id of its own, so the copies do not clash by their keys.
            editJson(mod / "description.json", [&](Json::Value& d) { d["localId"] = Uuid::generateRandom().toString(); });
            // Runs last, on a copy that is complete and has its own id, so the damage is the only
            // problem left to report.
            broken.breakIt(mod, m_canary);
        } else {
            mod = install(std::string("BrokenMods/") + broken.name, g_modsFolder, name);
        }
        // Without this the count below would include the pop-ups of earlier rows.
        m_popUps.messages.clear();
        EXPECT_FALSE(m_registry.loadContentFolder(mod.string()));
        ASSERT_EQ(m_popUps.messages.size(), 1u);
        // For "absolute mesh" the message repeats the path as the mod wrote it, which is the
        // canary's full path.
        const std::string expected = broken.popUp.empty() ? kPrefix + "\nPath outside the mod:\n" + m_canary.string() + kPart : broken.popUp;
        EXPECT_EQ(m_popUps.messages[0], expected);
        EXPECT_FALSE(canaryCopied());
    }
    // A refused mod leaves no entry behind, whichever check stopped it.
    EXPECT_TRUE(m_registry.getBlockMods().empty());
}

TEST_F(BlockModContent, ASecondModWithTheSameLocalIdIsRefused)
{
    install("FixtureMod", g_modsFolder, "A");
    install("FixtureMod", g_modsFolder, "B");
    // Finds both folders by itself, with no loadContentFolder call. A is kept and B, which has the
    // same id, is refused with a pop-up.
    m_registry.initialize();
    ASSERT_EQ(m_registry.getBlockMods().size(), 1u);
    EXPECT_EQ(m_registry.getBlockMods()[0]->getFolder(), g_modsFolder + "/A");
    ASSERT_EQ(m_popUps.messages.size(), 1u);
    EXPECT_NE(m_popUps.messages[0].find("has the same id as"), std::string::npos) << m_popUps.messages[0];
}

TEST_F(BlockModContent, ATemplateLocalIdIsReplacedOnceForTheUsersOwnMod)
{
    const fs::path mod = install("FixtureMod", g_modsFolder);
    editJson(mod / "description.json", [](Json::Value& d) { d["localId"] = "cdcdcdcd-cdcd-cdcd-cdcd-cdcdcdcdcdcd"; });
    const auto first = m_registry.loadContentFolder(mod.string());
    ASSERT_TRUE(first);
    // Read again from disk, because the new id must be saved in the mod's description as well as
    // used for the key of the loaded mod.
    const std::string written = readJson(mod / "description.json")["localId"].asString();
    EXPECT_NE(written, "cdcdcdcd-cdcd-cdcd-cdcd-cdcdcdcdcdcd");
    EXPECT_EQ(first->getDirectoryKey(), "$MOD_" + written);
}

TEST_F(BlockModContent, ItemsAreCheckedAgainstOtherModsAndTheGameData)
{
    install("FixtureMod", g_modsFolder, "A");
    const fs::path second = install("FixtureMod", g_modsFolder, "B");
    // With the shared id B would be refused, as in the test above, and there would be no second
    // mod to compare. The items keep their uuids, so the clash remains.
    editJson(second / "description.json", [](Json::Value& d) { d["localId"] = Uuid::generateRandom().toString(); });
    m_registry.initialize();
    const auto mods = m_registry.getBlockMods();
    ASSERT_EQ(mods.size(), 2u);
    // Both items clash, but one uuid is returned: the part's, which comes first in the item list.
    // An empty string means no clash.
    EXPECT_EQ(mods[0]->findItemConflict(*mods[1]), kFixturePart);
    EXPECT_EQ(mods[0]->findCoreItemConflict(), "") << "no shape database, nothing to clash with";
}
