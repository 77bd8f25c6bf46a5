/*
 * Compares the constant tables under Constants with values written out by hand, so a change to a
 * key, its spelling or its position fails here. Lists are compared by index or as whole vectors,
 * because a reordering counts as a change just as a missing entry does. Maps are checked for size
 * and then for each expected word, which together rule out extra keys. Lookups are also probed
 * with near misses such as another letter case or a stray space, to hold them to exact matching.
 * The tests read the tables without changing them, so they can run in any order.
 */
#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Constants/InteractableKindNames.h"
#include "VorlixCommon/Constants/MathConstants.h"
#include "VorlixCommon/Constants/ParticleVocabulary.h"
#include "VorlixCommon/Constants/ProjectileFiles.h"
#include "VorlixCommon/Constants/RagDollJointNames.h"
#include "VorlixCommon/Constants/TileEditorConstants.h"
#include "VorlixCommon/Constants/ToolRenderablePaths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

TEST(ErrorKinds, KeysInOrderAndCaseSensitive)
{
    const std::vector<std::string> expected = {"VERSION_MISMATCH", "CONNECTION_TIMEOUT", "CONNECTION_LOST",
        "CONNECTION_FAILED", "SERVER_SHUTDOWN", "KICKED_FROM_SERVER", "INVALID_SHAPE_ID", "DATABASE_ERROR_MESSAGE",
        "ERROR_MESSAGE", "UNLOAD_MOD", "LOAD_ERROR_UNPUBLISHED_CONTENT"};
    // The loop below indexes errorKindNames by the expected length, so a shorter table has to stop
    // the test here before it is read past its end.
    ASSERT_EQ(errorKindNames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(errorKindNames[i], expected[i]);
        EXPECT_TRUE(isErrorKindKey(expected[i]));
    }
    // Another letter case, a word that is no error kind, and a trailing space are all refused, so
    // the lookup neither folds case nor trims.
    EXPECT_FALSE(isErrorKindKey("connection_lost"));
    EXPECT_FALSE(isErrorKindKey("WARNING_TUNNELING"));
    EXPECT_FALSE(isErrorKindKey("ERROR_MESSAGE "));
    EXPECT_FALSE(isErrorKindKey(""));
}

TEST(ParticleVocabulary, WordsNumberedByPosition)
{
    // The map is held by reference, so a row looks at the real table and not at a copy.
    struct Case {
        const ParticleWordMap& map;
        std::vector<std::string> words;
    };
    // The position of a word in its row is the number expected for it: "cone" is the sixth shape
    // and must map to 5. Inserting a word in the middle of a row shifts the number of each word
    // after it.
    const std::vector<Case> cases = {
        {particleEmitterShapeMap, {"point", "box", "circle", "sphere", "mesh", "cone"}},
        {particleLifeEventMap, {"death", "birth"}},
        {particleBlendModeMap, {"addative", "alpha_blend", "opaque", "subtract", "multiply", "blend_add"}},
        {particleOrientationMap, {"world", "axial_self", "sprite"}},
        {particleRenderTypeMap, {"billboard", "mesh"}},
        {particleCollisionMap, {"none", "die", "bounce"}},
        {particleEmissionModeMap, {"default", "burst", "loop"}},
        {particleAnchorMap, {"center", "bottom_center", "bottom_left", "bottom_right", "top_center", "top_left",
                                "top_right", "left_center", "right_center"}},
        {particleScaleAxisMap, {"x-scale", "y-scale", "z-scale", "uniform-scale"}},
        {particleAxisMap, {"x", "y", "z", "uniform"}},
        {particleColorModeMap, {"solid", "random"}},
        {particleParameterSourceMap, {"shape", "object", "constant"}},
        {particleSpriteAnimationMap, {"over_life_time", "over_time", "random_still_frame"}},
        {particleSheetLayoutMap, {"sheet", "row", "column"}},
    };
    for (const Case& c : cases) {
        // Equal sizes matter because the loop looks up just the listed words; an additional key in
        // the map would otherwise go unnoticed. The first word of the row identifies the map in
        // the failure message.
        ASSERT_EQ(c.map.size(), c.words.size()) << c.words.front();
        // at() throws for a word the map lacks, so a missing key fails the test instead of reading
        // as number 0.
        for (std::size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(c.map.at(c.words[i]), std::int32_t(i)) << c.words[i];
    }
    // Keys match by their exact spelling: a capital letter or a different spelling finds nothing.
    EXPECT_EQ(particleRenderTypeMap.count("Billboard"), 0u);
    EXPECT_EQ(particleBlendModeMap.count("additive"), 0u);
    EXPECT_EQ(particlePathPrefix, "$GAME_DATA/Particles/");
    // The folder path keeps the trailing slash of the prefix, so a file name can be appended to
    // either one directly.
    EXPECT_EQ(particleFolderPath, particlePathPrefix);
}

TEST(ToolRenderablePaths, EachToolHasTwoFirstAndThreeThirdPersonFiles)
{
    struct Case {
        const ToolRenderablePaths& paths;
        std::string word;
    };
    // The word in each row is lower case without a separator, because it is pasted into both
    // folder and file names.
    const std::vector<Case> cases = {{toolAnimationPaths::connectTool, "connecttool"},
        {toolAnimationPaths::paintTool, "painttool"}, {toolAnimationPaths::handbook, "handbook"},
        {toolAnimationPaths::sledgehammer, "sledgehammer"}, {toolAnimationPaths::weldTool, "weldtool"}};
    for (const Case& c : cases) {
        // For "handbook" this gives "$GAME_DATA/Character/Char_Tools/Char_handbook/char_handbook",
        // to which the suffixes below are added. The folder part has a capital C and the file part
        // a small one.
        const std::string folder = "$GAME_DATA/Character/Char_Tools/Char_" + c.word + "/char_" + c.word;
        // Vector equality also fixes the order: the animation list comes first and the tool's own
        // model last.
        EXPECT_EQ(c.paths.firstPerson,
            (std::vector<std::string>{folder + "_fp_animlist.rend", folder + ".rend"}));
        EXPECT_EQ(c.paths.thirdPerson,
            (std::vector<std::string>{"$GAME_DATA/Character/Char_Male/Animations/char_male_tp_" + c.word + ".rend",
                folder + "_tp_animlist.rend", folder + ".rend"}));
    }
    // One path is spelled out in full, so a slip in how the loop assembles its expected strings
    // cannot hide behind a matching slip in the table.
    EXPECT_EQ(toolAnimationPaths::weldTool.firstPerson[0],
        "$GAME_DATA/Character/Char_Tools/Char_weldtool/char_weldtool_fp_animlist.rend");
}

TEST(RagDollJointNames, MapsHumanoidNamesAndPassesOthers)
{
    // The rows below sample a few names, so the size check is what notices an entry added to or
    // dropped from the rest of the table.
    EXPECT_EQ(ragDollJointNames.size(), 68u);
    // The first rows are translated. A name that is already a joint name, or "hips" in lower case,
    // comes back unchanged, so a caller gets a usable string for an unmapped bone and no error.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Hips", "jnt_hips"},
        {"Spine2", "jnt_spine3"},
        {"RightFoot", "jnt_right_foot"},
        {"RightForeRoll", "jnt_left_forearmroll"},  // kept as the rig data has it
        {"LeftHandMiddle3", "jnt_left_handindex3"},
        {"LeftHandPinky1", "jnt_left_handring1"},
        {"RightHandPinky4", "jnt_right_handpinky4"},
        {"jnt_head", "jnt_head"},
        {"hips", "hips"},
        {"", ""},
    };
    for (const auto& [name, joint] : cases)
        EXPECT_EQ(mapRagDollBoneName(name), joint) << name;
}

TEST(BuiltInUuids, ParsedTextsInLegacyOrder)
{
    const std::vector<std::string> texts = {"8c7efc37-cd7c-4262-976e-39585f8527bf",
        "ed185725-ea12-43fc-9cd7-4295d0dbf88b", "5cc12f03-275e-4c8e-b013-79fc0f913e1b",
        "c60b9627-fc2b-4319-97c5-05921cb976c6", "fdb8b8be-96e7-4de0-85c7-d2f42e4f33ce",
        "3384010e-bc1c-42bb-83ef-dbc78a1f9636"};
    const auto& all = builtInUuids();
    // Both loops of meaning here, text and named constant, rely on the position, so the length
    // must agree before indexing starts.
    ASSERT_EQ(all.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(all[i].toString(), texts[i]);
    // Ties two named constants to their positions, so the list cannot be reordered without the
    // names noticing.
    EXPECT_EQ(all[2], liftUuid);
    EXPECT_EQ(all[5], handbookUuid);
    // A set drops duplicates, so six remaining entries prove that no id appears twice. The nil id
    // must not be among them.
    const std::set<Uuid> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 6u);
    EXPECT_EQ(distinct.count(zeroConstant16), 0u);
    EXPECT_EQ(zeroConstant16, Uuid{});
    EXPECT_TRUE(zeroConstant16.isNil());
}

TEST(ProjectileFiles, AxisNamesAndDefinitionList)
{
    EXPECT_EQ(projectileDefinitionFiles, std::vector<std::string>{"$GAME_DATA/Projectiles/projectiles.json"});

    std::vector<std::string> order;
    for (const auto& entry : axisNameMap)
        order.push_back(entry.first);
    // Walking the map gives its keys in byte order: '+' sorts before '-', and both sort before the
    // letters.
    EXPECT_EQ(order, (std::vector<std::string>{"+X", "+Y", "+Z", "-X", "-Y", "-Z", "X", "Y", "Z"}));
    EXPECT_EQ(axisNameMap.at("X"), Vec3i(1, 0, 0));
    // A bare letter means the positive direction, so "X" and "+X" are two keys for one vector.
    EXPECT_EQ(axisNameMap.at("+X"), axisNameMap.at("X"));
    EXPECT_EQ(axisNameMap.at("-Y"), Vec3i(0, -1, 0));
    EXPECT_EQ(axisNameMap.at("-Z"), -axisNameMap.at("Z"));
    // Lower case and a leading space are not accepted, so a name has to be written exactly like
    // its key. The quotes in the message make blanks visible.
    for (const char* missing : {"x", " X", "", "+x"})
        EXPECT_EQ(axisNameMap.count(missing), 0u) << '"' << missing << '"';
}

TEST(InteractableKindNames, ExactListAndOrder)
{
    // Some kinds are listed in two spellings, such as "timedjoint" and "timedJoint". Both are
    // separate entries, and the whole-vector comparison keeps either from being dropped.
    const std::vector<std::string> expected = {"seat", "steering", "bearing", "spring", "piston", "engine",
        "electricEngine", "gasEngine", "thruster", "timedjoint", "timedJoint", "controller", "button", "sensor",
        "lever", "radio", "horn", "tone", "logic", "timer", "spotlight", "spotLight", "pointlight", "pointLight",
        "simpleInteractive", "scripted"};
    EXPECT_EQ(interactableKindNames, expected);
}

TEST(TileEditorConstants, PaletteAndFallbacks)
{
    // Each row is red, green, blue, alpha. The comparison is exact, with no tolerance, so even a
    // last-digit change to a colour shows.
    const float expected[4][4] = {{1.0f, 0.5f, 0.0f, 1.0f}, {0.585625f, 0.585625f, 0.585625f, 1.0f},
        {0.972656f, 0.869211f, 0.193771f, 1.0f}, {0.232644f, 0.210663f, 0.914063f, 1.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tileEditorColours[i].red, expected[i][0]) << i;
        EXPECT_EQ(tileEditorColours[i].green, expected[i][1]) << i;
        EXPECT_EQ(tileEditorColours[i].blue, expected[i][2]) << i;
        EXPECT_EQ(tileEditorColours[i].alpha, expected[i][3]) << i;
    }
    EXPECT_EQ(gridLayerName, "Grid");
    EXPECT_EQ(tileWorkshopIconName, "TileWorkshopIcon.jpg");
    EXPECT_TRUE(emptyAssetName.empty());
    EXPECT_TRUE(emptyAssetStringSet.empty());
}
