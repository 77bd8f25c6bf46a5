// Audio messages as a server (or anyone posing as one) could send them to a client: the input is
// one message payload for the audio manager's receiver. Everything that is not a positioned
// one-shot of a known event is dropped with a warning; what is taken is played on a silent device.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "VorlixCommon/Network/BitStream.h"
#include "game/Services/GameAudioManager.h"
#include "platform/audio/AudioDevice.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static GameAudioManager* audio = [] {
        const std::string folder = fuzzsupport::scratchFolder() + "/AudioMessages";
        std::filesystem::create_directories(folder + "/Banks");
        std::filesystem::create_directories(folder + "/Database");
        fuzzsupport::writeFileOrDie(folder + "/Banks/Fuzz.bank",
                                    R"({"events": [{"path": "hit", "length": 0.1, "looping": false, "parameters": {"Size": {"volume": [0, 1]}}}]})");
        fuzzsupport::writeFileOrDie(folder + "/Database/audio_database.json",
                                    R"({"systemsettings": {"virtual_voices": 8}, "banks": [{"file": "Fuzz.bank"}],
                                        "events": [{"game event": "Hit", "audio event": "hit", "network id": 2}]})");
        auto* manager = new GameAudioManager(std::make_unique<platform::audio::SilentAudioDevice>(), folder);
        manager->initialize();
        return manager;
    }();
    BitStream payload(data, size);
    audio->onAudioMessage(payload);
    audio->update();
    audio->execute(0.01f);
    return 0;
}
