// Files a hostile mod or a broken disk could hand the readers: JSON nested deeper than the parser
// allows, set lists naming folders or paths with control characters, part shapes of sizes no
// world can hold. Each is refused with an error naming the file or the part, and the load goes
// on with what it could read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Framework/DirectoryManagerTestSupport.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"

namespace fs = std::filesystem;
using testsupport::RecordingConsole;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

// Builds well-formed JSON, so depth alone can be the reason for a refusal: nested("[", "]", 2)
// gives [[1]]. A depth of 0 gives a bare 1.
std::string nested(const std::string& open, const std::string& close, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// Arrays and objects are both tried, since a parser can descend into each by its own path.
const std::string kDeepArrays = nested("[", "]", 5000);
const std::string kDeepObjects = nested("{\"a\":", "}", 5000);

TEST(HostileFiles, JsonNestedBeyondTheParsersLimitIsAnErrorNotAnException)
{
    for (const std::string* text : {&kDeepArrays, &kDeepObjects}) {
        Json::Value root;
        std::string errors;
        // Starts as true, so a call that throws before assigning cannot pass for a refusal.
        bool parsed = true;
        EXPECT_NO_THROW(parsed = parseJsonText(*text, root, errors));
        EXPECT_FALSE(parsed);
        EXPECT_NE(errors, "");
        // A refused text leaves no half-built tree behind for a caller to use.
        EXPECT_TRUE(root.isNull());
    }
    // Nesting the parser takes is still read.
    Json::Value root;
    std::string errors;
    EXPECT_TRUE(parseJsonText(nested("[", "]", 50), root, errors)) << errors;
}

TEST(HostileFiles, DeeplyNestedUserAndMaterialFilesLeaveTheDefaults)
{
    TempFolder temp;
    for (const std::string* text : {&kDeepArrays, &kDeepObjects}) {
        writeFile(temp / "physicsmaterials.json", *text);
        // A new manager for each text, so the empty name list speaks for this load alone.
        PhysicsMaterialManager materials;
        EXPECT_NO_THROW(materials.loadFile(temp / "physicsmaterials.json"));
        EXPECT_TRUE(materials.getMaterialNames().empty());

        // The path is a global that other tests share, so it is put back at the end of each round.
        // The EXPECT checks do not leave the loop body, so a failed one still reaches that line.
        const std::string saved = g_characterFilePath;
        g_characterFilePath = temp / "character.json";
        writeFile(g_characterFilePath, *text);
        // A marker value: a failed load must return false without writing to its output.
        std::string character = "untouched";
        EXPECT_FALSE(loadCharacterJson(character));
        EXPECT_EQ(character, "untouched");
        g_characterFilePath = saved;
    }
}

TEST(HostileFiles, TextReadsRefuseFoldersAndNamesWithANul)
{
    TempFolder temp;
    writeFile(temp / "real.json", "secret");
    fs::create_directories(temp / "folder");
    EXPECT_EQ(readTextFile(temp / "folder"), "");
    // The system would open "real.json" if the name were handed over as it is.
    EXPECT_EQ(readTextFile(temp / std::string("real.json\0/x", 12)), "");
    // The explicit lengths keep the NUL inside the string: 12 is the 9 characters of the name, the
    // NUL and "/x", and 10 is the name and the NUL. Without a length the string would end at the
    // NUL and the plain name would be tested.
    EXPECT_FALSE(readFileToMemory(temp / std::string("real.json\0", 10))->data);
    // The plain name still reads, so the empty results above are refusals and not a missing file.
    EXPECT_EQ(readTextFile(temp / "real.json"), "secret");
}

// A content folder with the real rotation sets and part materials, and the given set list.
class ShapeContent {
public:
    // The folders are made first because copy_file does not create them. It throws when a source
    // is missing, so a wrong data folder stops the test here. The set list and the set files are
    // left for each test to write.
    ShapeContent()
    {
        const std::string real = std::string(VORLIX_DATA_DIR) + "/Data/Objects";
        fs::create_directories(m_temp / "Objects/Database/ShapeSets");
        fs::create_directories(m_temp / "Objects/Materials");
        fs::copy_file(real + "/Database/rotationsets.json", m_temp / "Objects/Database/rotationsets.json");
        fs::copy_file(real + "/Materials/partmaterials.json", m_temp / "Objects/Materials/partmaterials.json");
    }
    std::string path() const { return m_temp.path(); }
    std::string operator/(const std::string& relative) const { return m_temp / relative; }

private:
    TempFolder m_temp;
};

// The shape text is spliced in as it stands, so it must be a whole member with its key, such as
// "box": {...}. The result is one object holding uuid, an empty renderable and that shape.
std::string part(const std::string& uuid, const std::string& shape)
{
    return R"({"uuid": ")" + uuid + R"(", "renderable": {}, )" + shape + "}";
}

// Two different ids, so the log and the list of loaded shapes show which part was refused.
const std::string kGoodUuid = "11111111-2222-4333-8444-555555555555";
const std::string kBadUuid = "66666666-7777-4888-8999-aaaaaaaaaaaa";

TEST(HostileFiles, PartShapesOfSizesNoWorldHoldsAreRefused)
{
    struct Case {
        const char* name;
        std::string shape;
        const char* logged;
    };
    // Each row breaks one rule. 5633 is one more than the 5632 the good part uses. 2000000 cubed
    // is 8e18, far past 32 bits. 1e39 fits a double but not a float, whose largest value is about
    // 3.4e38.
    const Case cases[] = {
        {"box past the world", R"("box": {"x": 1, "y": 5633, "z": 1})", "Invalid box definition"},
        {"box whose volume overflows", R"("box": {"x": 2000000, "y": 2000000, "z": 2000000})", "Invalid box definition"},
        {"cylinder past the world", R"("cylinder": {"diameter": 2147483647, "depth": 4})", "Invalid cylinder definition"},
        {"hull past the world", R"("hull": {"x": 2, "y": 2, "z": 100000, "pointList": [{"x": 0, "y": 0, "z": 0}]})",
         "Invalid hull bounds"},
        {"hull point beyond a float", R"("hull": {"x": 2, "y": 2, "z": 2, "pointList": [{"x": 1e39, "y": 0, "z": 0}]})",
         "'pointList' holds a number out of range"},
    };
    ShapeContent content;
    for (const Case& c : cases) {
        // Console and manager are new for each case, so an earlier message or shape cannot satisfy
        // a later check.
        RecordingConsole log;
        ShapeManager shapes(content.path());
        Json::Value root;
        std::string errors;
        // The good part sits exactly on the limit and comes before the bad one, so the case also
        // shows that 5632 is accepted.
        ASSERT_TRUE(parseJsonText(R"({"partList": [)" + part(kGoodUuid, R"("box": {"x": 5632, "y": 1, "z": 2})") + ", " +
                                      part(kBadUuid, c.shape) + "]}",
                                  root, errors))
            << c.name << errors;
        // False means that some part was refused, not that nothing was loaded: the good part is
        // still there below.
        EXPECT_FALSE(shapes.parsePartList(root, ShapeSource_BlockMod)) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name << "\n" << log.dump();
        EXPECT_TRUE(log.contains(kBadUuid)) << c.name;
        // Fatal on a wrong count, since the next line reads element 0.
        ASSERT_EQ(shapes.getShapeUuids().size(), 1u) << c.name;
        EXPECT_EQ(shapes.getShapeUuids()[0].toString(), kGoodUuid) << c.name;
    }
}

TEST(HostileFiles, ABadShapeSetListEntryIsReportedAndTheRestLoads)
{
    ShapeContent content;
    writeFile(content / "Objects/Database/ShapeSets/first.json",
              R"({"partList": [)" + part(kGoodUuid, R"("box": {"x": 1, "y": 1, "z": 1})") + "]}");
    writeFile(content / "Objects/Database/ShapeSets/last.json",
              R"({"partList": [)" + part(kBadUuid, R"("box": {"x": 1, "y": 1, "z": 1})") + "]}");
    writeFile(content / "Objects/Database/ShapeSets/deep.json", kDeepObjects);
    // A folder whose name ends like a set file, so it is only found out when it is opened.
    fs::create_directories(content / "Objects/Database/ShapeSets/folder.json");
    writeFile(content / "secret.json", "{}");
    writeFile(content / "Objects/Database/shapesets.json", R"({"shapeSetList": [
        "$GAME_DATA/Objects/Database/ShapeSets/first.json",
        "$GAME_DATA/Objects/Database/ShapeSets/folder.json",
        "$GAME_DATA/Objects/Database/ShapeSets/deep.json",
        "$GAME_DATA/../secret.json\u0000/../Objects/x.json",
        "Objects/Database/ShapeSets/line\nbreak.json",
        "$GAME_DATA/Objects/Database/ShapeSets/last.json"
    ]})");

    RecordingConsole log;
    ShapeManager shapes(content.path());
    EXPECT_NO_THROW(shapes.loadShapeSets());

    ASSERT_EQ(shapes.getShapeUuids().size(), 2u) << log.dump();
    EXPECT_EQ(log.count("Failed to read set file '" + content.path() + "/Objects/Database/ShapeSets/folder.json': it is a folder"),
              1)
        << log.dump();
    EXPECT_EQ(log.count("Failed to parse file '" + content.path() + "/Objects/Database/ShapeSets/deep.json'"), 1);
    // The log spells a control character as \x and two hex digits, a NUL as \x00 and a line feed
    // as \x0A, so the message stays on one line.
    EXPECT_EQ(log.count("Path holds a control character: '$GAME_DATA/../secret.json\\x00/../Objects/x.json'"), 1);
    EXPECT_EQ(log.count("Path holds a control character: 'Objects/Database/ShapeSets/line\\x0Abreak.json'"), 1);
    // One error for each bad entry and no follow-up errors.
    EXPECT_EQ(log.errorCount(), 4) << log.dump();
}

}  // namespace
