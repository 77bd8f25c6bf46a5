// Particle definitions as read from their files: quotas, name tables, sizes, ranges, materials,
// affectors and content paths; bad entries are logged and the rest still loads.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <json/json.h>

#include "VorlixCommon/Effects/ParticleSystemDefinition.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "support/JsonText.h"
#include "support/TestSupport.h"

namespace {

// Parses text as if it had been read from the folder "/content/", which is why the expected paths
// below begin with it.
ParticleSystemDesc parsedSystem(const std::string& text)
{
    ParticleSystemDesc system;
    parseSystem(system, "/content/", testsupport::parseJsonText(text), {});
    return system;
}

// The system keys are pasted directly before "emitters", so a text that is not empty must end with
// a comma, as in "scale": 0.5, followed by a space.
ParticleSystemDesc oneEmitter(const std::string& emitterText, const std::string& systemKeys = "")
{
    return parsedSystem(R"({"system": {)" + systemKeys + R"("emitters": [)" + emitterText + "]}}");
}

void writeParticleFile(const std::string& path, const std::string& text)
{
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete before anything reads it.
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(ParticleDefinition, QuotaIsBoundedByRateLifetimeAndThePool)
{
    testsupport::RecordingConsole console;
    const struct {
        const char* emitter;
        std::int32_t quota;
    } cases[] = {
        {"{}", 1},
        {R"({"visual_particle_quota": 10000, "emission_rate": 5000, "time_to_live": 2})", 4096},
        {R"({"visual_particle_quota": 100, "emission_rate": 10, "time_to_live": 2})", 22},
        {R"({"visual_particle_quota": 100, "emission_rate": 0})", 0},
        {R"({"visual_particle_quota": 100, "emission_rate": -50, "time_to_live": 2})", 0},
    };
    // At 10 particles a second living 2 seconds, about 20 are alive at once. The quota comes out
    // slightly above that, at 22, and not at the 100 asked for. The 10000 case has rate and
    // lifetime to match and is held at 4096. A rate of zero or below needs no particles at all.
    for (const auto& c : cases) {
        const ParticleSystemDesc system = oneEmitter(c.emitter);
        ASSERT_EQ(system.emitters.size(), 1u);
        EXPECT_EQ(system.emitters[0].quota, c.quota) << c.emitter;
    }
    // A rate of zero means there is never a next particle, which is stored as an infinite
    // interval.
    EXPECT_TRUE(std::isinf(oneEmitter(R"({"emission_rate": 0})").emitters[0].emissionInterval));
    // Only the rate of -50 is reported. Zero is a valid way to emit nothing.
    EXPECT_EQ(console.count("'emission_rate' is negative"), 1);
}

TEST(ParticleDefinition, NameTablesSizesAndRanges)
{
    // The system is kept in a variable because the emitter below is a reference into it. Taking
    // the reference from the temporary result would leave it dangling after the statement.
    const ParticleSystemDesc aSystem = oneEmitter(R"({"scene_blend": "additive", "particle": "sprite", "texture_coords_rows": 0,
                                             "texture_coords_columns": -3, "size": 2, "velocity_min": 1,
                                             "velocity_max": 3, "billboard_origin": "top_left"})",
                                         R"("scale": 0.5, "scale_velocity": 2, )");
    const ParticleEmitter& a = aSystem.emitters[0];
    EXPECT_EQ(a.material.sceneBlend, 1u) << "a blend name not in the table is alpha_blend";
    EXPECT_EQ(a.renderType, 0u);
    // Rows of 0 and columns of -3 are both raised to 1, so the texture grid has at least one cell.
    EXPECT_EQ(a.textureRows, 1);
    EXPECT_EQ(a.textureColumns, 1);
    // The size of 2 is multiplied by the system's scale of 0.5, and a single "size" sets both ends
    // of the range on all three axes.
    EXPECT_EQ(a.sizeMin, (Vec3f{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(a.sizeMax, (Vec3f{1.0f, 1.0f, 1.0f}));
    // Velocities follow scale_velocity alone: 1 and 3 become 2 and 6, untouched by the scale of
    // 0.5.
    EXPECT_FLOAT_EQ(a.velocity.min, 2.0f);
    EXPECT_FLOAT_EQ(a.velocity.max, 6.0f);
    EXPECT_EQ(a.billboardOrigin, 5u);
    // A sprite emitter that names no texture gets this one, so the path is not left empty.
    EXPECT_EQ(a.material.diffuse, "/content/Textures/missing_tex.tga");
    EXPECT_NEAR(a.material.softParticlesBias, 682.678f, 1e-3f);

    const ParticleSystemDesc bSystem = oneEmitter(R"({"type": "sphere", "width": 7,
                                             "emitter": [{"type": "box", "box_width": 1, "surface": true,
                                                          "width": 2, "glow": "yes", "glow_strength": 3}]})");
    const ParticleEmitter& b = bSystem.emitters[0];
    // The width is the 2 from the inner object, not the 7 beside it. Height and depth are not
    // given and stay at 1.
    EXPECT_EQ(b.sizeMin, (Vec3f{2.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(b.glowStrength, 0.0f) << "glow must be the boolean true";
    EXPECT_EQ(b.shape, 1u) << "emission keys come from the \"emitter\" object";
    EXPECT_TRUE(b.surface);
    // Only box_width is given, so the other two box sizes are 0.
    EXPECT_EQ(b.shapeParams, (Vec3f{1.0f, 0.0f, 0.0f}));

    const ParticleSystemDesc meshSystem = oneEmitter(R"({"particle": "mesh", "diffuse": "x.tga", "params": 3})");
    const ParticleEmitter& mesh = meshSystem.emitters[0];
    EXPECT_EQ(mesh.renderType, 1u);
    EXPECT_TRUE(mesh.material.diffuse.empty()) << "a mesh emitter ignores \"diffuse\"";
    // No mesh is named, so the cube stands in, just as the missing texture does for sprites.
    EXPECT_EQ(mesh.material.mesh, "/content/Mesh/cube.fbx");
}

TEST(ParticleDefinition, SystemShapesAndHiddenEmitters)
{
    // A file without a "system" key gives an empty system and not an error.
    EXPECT_TRUE(parsedSystem("{}").emitters.empty());
    EXPECT_EQ(parsedSystem(R"({"system": [{"technique": [{}, {}]}]})").emitters.size(), 2u)
        << "a system array uses its first element; \"technique\" stands in for \"emitters\"";
    const ParticleSystemDesc system = parsedSystem(R"({"system": {"emitters": [
        {"hidden": true, "emission_rate": 100, "params": 2},
        {"params": 1, "sub": [{"sub_emit": "birth"}, {"hidden": true}]}]}})");
    ASSERT_EQ(system.emitters.size(), 2u);
    // A hidden emitter keeps its place in the list, so the indices of the emitters after it still
    // match the file.
    EXPECT_TRUE(system.emitters[0].hidden);
    EXPECT_EQ(system.emitters[0].quota, 0) << "nothing else of a hidden emitter is read";
    // Comes from the second emitter alone. The params of 2 on the hidden one must not show up in
    // the system's mask.
    EXPECT_EQ(system.paramsMask, 1u);
    // The hidden sub-emitter counts here too, but only the one marked "birth" sets a flag.
    EXPECT_EQ(system.emitters[1].subEmitters.size(), 2u);
    EXPECT_TRUE(system.emitters[1].hasBirthSubEmitters);
    EXPECT_FALSE(system.emitters[1].hasDeathSubEmitters);
}

TEST(ParticleDefinition, AffectorsAndTheirLimits)
{
    testsupport::RecordingConsole console;
    const ParticleSystemDesc eSystem = oneEmitter(R"({"affector": [
        {"name": "Cutoff", "fade": -1, "length": 3},
        {"name": "RotationBySpeed", "speed": 180, "range": {"min": 1, "max": 1}},
        {"name": "RotationBySpeed", "range": {"min": 2, "max": 2}},
        {"name": "Wobble"},
        {},
        {"name": "Wobble", "enabled": false},
        {"name": "TextureAnimator", "texture_start_random": true, "mode": "over_time"},
        {"name": "Color", "control_point": [{"time": 0.5}]},
        {"name": "Scale", "axis": "sideways", "control_point": [{"time": 1, "scale": 2}, {"time": 0, "scale": 1}]}
    ]})");
    const ParticleEmitter& e = eSystem.emitters[0];
    // Nine entries are listed. The unknown name, the empty object and the disabled entry drop out,
    // and the other six move up, so the indices below are not those of the file.
    ASSERT_EQ(e.affectors.size(), 6u) << "unknown and disabled entries leave no gap";
    const auto* cutoff = dynamic_cast<const CutoffAffector*>(e.affectors[0].get());
    ASSERT_NE(cutoff, nullptr);
    // The fade of -1 is raised to a tiny positive number, so it can be neither negative nor zero.
    EXPECT_FLOAT_EQ(cutoff->fade, 0.00001f);
    // The emitter carries its own copy of the cutoff's length and fade, which can be read without
    // searching the affectors.
    EXPECT_FLOAT_EQ(e.cutoffLength, 3.0f);
    EXPECT_FLOAT_EQ(e.cutoffFade, 0.00001f);
    const auto* spin = dynamic_cast<const RotationBySpeedAffector*>(e.affectors[1].get());
    // The file gives degrees and the affector holds radians: 180 becomes pi.
    EXPECT_FLOAT_EQ(spin->speed, 3.1415927f);
    // An empty range from 1 to 1 is widened by the smallest step a float can take there, so its
    // width is not zero.
    EXPECT_EQ(spin->rangeMax, 1.0000001f);
    // Floats near 2 lie twice as far apart as those just above 1, so an addition that moves 1 by
    // one step rounds away here and the maximum stays exactly 2.
    EXPECT_EQ(dynamic_cast<const RotationBySpeedAffector*>(e.affectors[2].get())->rangeMax, 2.0f);
    EXPECT_EQ(dynamic_cast<const TextureAnimatorAffector*>(e.affectors[3].get())->mode, 2u);
    const auto* colour = dynamic_cast<const ColorAffector*>(e.affectors[4].get());
    // The control point gives a time and no colour, and its alpha reads as 0.
    EXPECT_EQ(colour->curve.front().a, 0.0f);
    const auto* scale = dynamic_cast<const ScaleAffector*>(e.affectors[5].get());
    // An axis name that is not known is not an error: the affector is kept with the value 3.
    EXPECT_EQ(scale->axis, 3u);
    EXPECT_FLOAT_EQ(scale->curve.front().time, 1.0f) << "keys stay in file order";
    // "Wobble" is listed twice but reported once, since a disabled entry is passed over before its
    // name matters.
    EXPECT_EQ(console.count("Failed to allocate affector : 'Wobble'"), 1);
    EXPECT_EQ(console.count("Failed to allocate affector : ''"), 1);
    EXPECT_FLOAT_EQ(oneEmitter("{}").emitters[0].cutoffLength, 10.0f);
}

TEST(ParticleDefinition, ContentPathsStayInTheirFolder)
{
    testsupport::RecordingConsole console;
    const struct {
        const char* text;
        bool kept;
    } cases[] = {
        {"Textures/a.tga", true},  {"a..b.tga", true},          {"../a.tga", false},   {"Textures/../../a.tga", false},
        {"/etc/passwd", false},    {"..\\x.tga", false},       {"$GAME_DATA/x", false}, {"C:/x.tga", false},
    };
    for (const auto& c : cases) {
        // What counts is a ".." that forms a whole path step, so "a..b.tga" is kept.
        // "Textures/../../a.tga" is refused although it starts inside the folder. A leading slash,
        // a backslash step, a $ name and a drive letter are refused as well.
        const std::string path = particleContentPath("/content/", c.text, "diffuse");
        EXPECT_EQ(!path.empty(), c.kept) << c.text;
        if (c.kept) {
            // An accepted path is the folder and the text simply joined, with nothing rewritten.
            EXPECT_EQ(path, std::string("/content/") + c.text);
        }
    }
    EXPECT_EQ(console.count("leaves the particle folder"), 6);
    // The same rule reached through a whole definition: a refused texture leaves the path empty
    // and is not replaced by the missing-texture file.
    const ParticleSystemDesc eSystem = oneEmitter(R"({"diffuse": "../../secret.tga"})");
    const ParticleEmitter& e = eSystem.emitters[0];
    EXPECT_TRUE(e.material.diffuse.empty());
}

TEST(ParticleDefinition, ListLoadsTheGoodDefinitionsAndReportsTheBad)
{
    testsupport::TempFolder folder;
    // The slash is needed because folder and file names are joined as plain text.
    const std::string root = folder.path() + "/";
    writeParticleFile(root + "particles.json", R"({"particleSystemList": ["good.json", "empty.json", "broken.json",
                                                   "missing.json", "../outside.json"]})");
    writeParticleFile(root + "good.json", R"({"system": {"emitters": [{"emission_rate": 5}, {"effects": [{"name": "?"}]}]}})");
    writeParticleFile(root + "empty.json", "");
    writeParticleFile(root + "broken.json", "{ nope");
    testsupport::RecordingConsole console;
    ParticleSystemManager manager;
    manager.loadParticleList(root, "mod:");
    // Of the five listed, only the one outside the folder gets no entry. The empty, broken and
    // missing files each keep a definition, so one bad file does not shift those after it.
    ASSERT_EQ(manager.definitions().size(), 4u) << "the escaping entry is refused";
    // The second emitter names an unknown affector. Only that affector is lost, and the emitter
    // itself still counts.
    EXPECT_EQ(manager.definitions()[0]->system.emitters.size(), 2u);
    // A definition is found under two names: the prefix with the file name less its extension, and
    // the full path. The bare "good" is not one of them once a prefix is given.
    EXPECT_TRUE(manager.hasParticleSystem("mod:good"));
    EXPECT_TRUE(manager.hasParticleSystem(root + "good.json"));
    EXPECT_FALSE(manager.hasParticleSystem("good"));
    // An empty file and a malformed one are told apart: the first is reported as unreadable, the
    // second as failing to parse.
    EXPECT_EQ(console.count("Failed to read file : '" + root + "empty.json'"), 1);
    EXPECT_EQ(console.count("Failed to parse : '" + root + "broken.json'"), 1);
    EXPECT_EQ(console.count("missing.json"), 0) << "a missing file is silent";
    EXPECT_EQ(console.count("Failed to allocate affector : '?'"), 1);
    EXPECT_EQ(console.count("leaves the particle folder"), 1);

    // A missing list is reported with its full path, unlike a missing definition named by a list,
    // which passes without a word.
    manager.loadParticleList(root + "nowhere/", "");
    EXPECT_EQ(console.count("Failed to load particles file does not exist: '" + root + "nowhere/particles.json'"), 1);
}
