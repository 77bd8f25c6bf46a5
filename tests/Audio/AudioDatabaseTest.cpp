// The audio database and its sound banks: every sound the game's code and its part definitions
// name resolves to a sound the device loaded, parameters change the playing voice as the bank
// says, and bad entries are logged and skipped without losing the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "VorlixCommon/Audio/AudioDatabase.h"
#include "VorlixCommon/Audio/AudioEventFactory.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "platform/audio/AudioDevice.h"
#include "support/TestSupport.h"

using platform::audio::SilentAudioDevice;

namespace {

const std::string kDataAudio = std::string(VORLIX_SOURCE_DIR) + "/data/Data/Audio";

// The names the engine's parts and joints ask the audio layer for.
const char* const kCodeEvents[] = {
    "ElectricEngine", "GasEngine", "Brake",      "Horn",       "Radio",     "SequenceController",
    "Piston",         "Suspension", "Lift usage", "Sensor on",  "Sensor off", "Lever on",
    "Lever off",      "Button on", "Button off",
    // The windows' own.
    "GUI Item clicked", "GUI Item released", "GUI Inventory highlight", "GUI Inventory opened", "GUI Inventory closed",
    "Handbook - Open", "Handbook - Close", "Handbook - Turn page", "Handbook - Highlight",
};

// Every sound name a part definition gives: seat, simple part and tone sounds.
std::set<std::string> partDefinitionEvents()
{
    std::set<std::string> names;
    const auto folder = std::filesystem::path(VORLIX_SOURCE_DIR) / "data/Data/Objects/Database/ShapeSets";
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        Json::Value root;
        std::string errors;
        EXPECT_TRUE(parseJsonText(readTextFile(file.path().string()), root, errors)) << file.path() << errors;
        std::vector<const Json::Value*> pending{&root};
        while (!pending.empty()) {
            const Json::Value& value = *pending.back();
            pending.pop_back();
            if (value.isObject()) {
                for (const char* key : {"enterAudio", "exitAudio", "enableAudio", "disableAudio", "sustainedAudio"}) {
                    if (value[key].isString()) names.insert(value[key].asString());
                }
                if (value["audio"].isArray()) {
                    for (const Json::Value& entry : value["audio"]) {
                        if (entry.isObject() && entry["event"].isString()) names.insert(entry["event"].asString());
                    }
                }
            }
            if (value.isObject() || value.isArray()) {
                for (const Json::Value& child : value) pending.push_back(&child);
            }
        }
    }
    return names;
}

struct Loaded {
    SilentAudioDevice device;
    std::unique_ptr<AudioEventFactory> factory;
    bool result = false;

    explicit Loaded(const std::string& folder)
    {
        device.open("");
        factory = std::make_unique<AudioEventFactory>(&device);
        result = AudioDatabase::load(*factory, &device, folder);
    }

    // What the device was asked to play when an instance of the name starts.
    platform::audio::PlayRequest started(const std::string& name)
    {
        auto event = factory->create(name);
        event->start();
        return device.getPlayed().back().request;
    }
};

void writeFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A folder with one good sound (copied from the game's data) and the given database and bank.
struct AudioFolder {
    testsupport::TempFolder folder;

    AudioFolder(const std::string& database, const std::string& bank)
    {
        std::filesystem::create_directories(folder / "Sounds");
        std::filesystem::copy_file(kDataAudio + "/Sounds/horn.wav", folder / "Sounds/good.wav");
        writeFile(folder / "Sounds/bad.wav", "not a sound");
        writeFile(folder / "Database/audio_database.json", database);
        writeFile(folder / "Banks/Test.bank", bank);
    }
};

const char* const kDatabase = R"({"banks": [{"file": "Test.bank"}],
    "events": [{"game event": "Beep", "audio event": "test/beep"}, {"game event": "Hum", "audio event": "test/old"},
               {"game event": "Hum", "audio event": "test/hum"}]})";

}  // namespace

TEST(AudioDatabase, EverySoundTheGameNamesPlaysALoadedSound)
{
    testsupport::RecordingConsole log;
    Loaded loaded(kDataAudio);
    ASSERT_TRUE(loaded.result);
    EXPECT_EQ(log.errorCount(), 0) << log.dump();

    std::set<std::string> names(std::begin(kCodeEvents), std::end(kCodeEvents));
    const std::set<std::string> parts = partDefinitionEvents();
    EXPECT_FALSE(parts.empty());
    names.insert(parts.begin(), parts.end());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto request = loaded.started(name);
        EXPECT_NE(request.sound, name) << "no alias";
        EXPECT_TRUE(loaded.device.hasSound(request.sound));
    }
    // Sustained sounds loop, switch sounds play once.
    EXPECT_TRUE(loaded.started("Horn").looping);
    EXPECT_TRUE(loaded.started("ElectricEngine").looping);
    EXPECT_FALSE(loaded.started("Lever on").looping);
    EXPECT_FALSE(loaded.started("Seat - Enter").looping);
}

TEST(AudioDatabase, ParametersChangeThePlayingVoiceAsTheBankSays)
{
    AudioFolder folder(kDatabase, R"({"events": [
        {"path": "test/hum", "sound": "Sounds/good.wav", "looping": true, "length": 0.5,
         "parameters": {"rpm": {"pitch": [0.5, 2.0]}, "load": {"volume": [0.2, 1.0]}}}]})");
    Loaded loaded(folder.folder.path());
    ASSERT_TRUE(loaded.result);
    auto hum = loaded.factory->create("Hum");
    hum->setParameter("rpm", 0.0f);
    hum->setParameter("load", 1.0f);
    hum->start();
    const auto voice = loaded.device.getPlayed().back().voice;
    EXPECT_EQ(loaded.device.getPlayed().back().request.pitch, 0.5f);

    struct Case {
        const char* parameter;
        float value;
        float pitch;
        float volume;
    };
    // The parameter's value is held to 0..1 (a non-number counts as 0); the event's own volume
    // multiplies the parameter's.
    const Case cases[] = {
        {"rpm", 1.0f, 2.0f, 1.0f},  {"rpm", 0.5f, 1.25f, 1.0f}, {"rpm", 7.0f, 2.0f, 1.0f},
        {"rpm", -3.0f, 0.5f, 1.0f}, {"load", 0.0f, 0.5f, 0.2f}, {"load", NAN, 0.5f, 0.2f},
        {"load", 0.5f, 0.5f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " " + std::to_string(c.value));
        hum->setParameter(c.parameter, c.value);
        EXPECT_FLOAT_EQ(loaded.device.getSettings(voice).pitch, c.pitch);
        EXPECT_FLOAT_EQ(loaded.device.getSettings(voice).volume, c.volume);
    }
    hum->setVolume(0.5f);
    EXPECT_FLOAT_EQ(loaded.device.getSettings(voice).volume, 0.3f);
    // A parameter the bank gives no effect leaves the voice alone.
    EXPECT_FLOAT_EQ(loaded.device.getSettings(voice).pitch, 0.5f);
}

TEST(AudioDatabase, BadEntriesAreLoggedAndSkippedAndTheRestLoads)
{
    struct Case {
        const char* what;
        const char* event;  // one bank entry, beside a good "test/beep"
        bool described;      // the event's description (looping false) reached the factory
    };
    const Case cases[] = {
        {"sound outside the folder", R"({"path": "test/x", "sound": "../good.wav", "looping": false})", true},
        {"absolute sound path", R"({"path": "test/x", "sound": "/etc/hostname", "looping": false})", true},
        {"undecodable sound", R"({"path": "test/x", "sound": "Sounds/bad.wav", "looping": false})", true},
        {"missing sound file", R"({"path": "test/x", "sound": "Sounds/none.wav", "looping": false})", true},
        {"no path", R"({"sound": "Sounds/good.wav", "looping": false})", false},
        {"pitch of zero", R"({"path": "test/x", "sound": "Sounds/good.wav", "looping": false,
                              "parameters": {"rpm": {"pitch": [0, 1]}}})", false},
        {"volume above one", R"({"path": "test/x", "sound": "Sounds/good.wav", "looping": false,
                                 "parameters": {"rpm": {"volume": [0, 3]}}})", false},
        {"unknown effect", R"({"path": "test/x", "sound": "Sounds/good.wav", "looping": false,
                               "parameters": {"rpm": {"echo": [0, 1]}}})", false},
        {"looping not a flag", R"({"path": "test/x", "sound": "Sounds/good.wav", "looping": "no"})", false},
        {"negative length", R"({"path": "test/x", "sound": "Sounds/good.wav", "looping": false, "length": -1})", false},
        {"not an object", R"(17)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RecordingConsole log;
        AudioFolder folder(kDatabase, std::string(R"({"events": [)") + c.event +
                                          R"(, {"path": "test/beep", "sound": "Sounds/good.wav", "looping": false}]})");
        Loaded loaded(folder.folder.path());
        ASSERT_TRUE(loaded.result);
        EXPECT_EQ(log.errorCount(), 1) << log.dump();
        EXPECT_FALSE(loaded.device.hasSound("test/x"));
        EXPECT_EQ(!loaded.factory->descriptionOf("test/x").looping, c.described);
        // The good entry after the bad one still loads and plays.
        EXPECT_TRUE(loaded.device.hasSound(loaded.started("Beep").sound));
    }
}

TEST(AudioDatabase, DatabaseFormsAndBankNames)
{
    {
        testsupport::RecordingConsole log;
        testsupport::TempFolder empty;
        Loaded missing(empty.path());
        EXPECT_FALSE(missing.result);
        EXPECT_EQ(log.errorCount(), 1);
    }
    {
        AudioFolder broken("{\"banks\": [", "{}");
        Loaded loaded(broken.folder.path());
        EXPECT_FALSE(loaded.result);
    }
    {
        // A bank name that is not a plain file name never leaves the bank folder; an entry
        // without a name is logged too; the good bank still loads.
        testsupport::RecordingConsole log;
        AudioFolder folder(R"({"banks": [{"file": "../Banks/Test.bank"}, {}, {"file": "Test.bank"}],
                              "events": [{"game event": "Beep", "audio event": "test/beep"}, {"game event": "Hum"}]})",
                           R"({"events": [{"path": "test/beep", "sound": "Sounds/good.wav"}]})");
        Loaded loaded(folder.folder.path());
        EXPECT_TRUE(loaded.result);
        EXPECT_EQ(log.errorCount(), 3) << log.dump();
        EXPECT_EQ(loaded.started("Beep").sound, "test/beep");
        EXPECT_TRUE(loaded.device.hasSound("test/beep"));
        // An unknown name still makes a silent instance of its own name.
        EXPECT_EQ(loaded.started("Hum").sound, "Hum");
    }
    {
        // The later of two aliases of one game event wins.
        AudioFolder folder(kDatabase, R"({"events": [{"path": "test/hum", "sound": "Sounds/good.wav"},
                                                     {"path": "test/old", "sound": "Sounds/good.wav"}]})");
        Loaded loaded(folder.folder.path());
        EXPECT_EQ(loaded.started("Hum").sound, "test/hum");
    }
}

TEST(AudioDatabase, AClosedDeviceLoadsNoSoundButEventsAreDescribed)
{
    AudioFolder folder(kDatabase, R"({"events": [{"path": "test/beep", "sound": "Sounds/good.wav", "looping": false}]})");
    SilentAudioDevice device;
    AudioEventFactory factory(&device);
    EXPECT_TRUE(AudioDatabase::load(factory, &device, folder.folder.path()));
    EXPECT_FALSE(device.hasSound("test/beep"));
    EXPECT_FALSE(factory.descriptionOf("Beep").looping);
    AudioEventFactory noDevice(nullptr);
    EXPECT_TRUE(AudioDatabase::load(noDevice, nullptr, folder.folder.path()));
    EXPECT_EQ(noDevice.descriptionOf("Beep").sound, "test/beep");
}
