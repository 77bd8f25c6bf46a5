// The audio database and its sound banks, as a mod could replace them: the input is read both as
// the database and as the one bank it names. No device is open, so no sound file is decoded.
#include <cstdint>
#include <filesystem>

#include "VorlixCommon/Audio/AudioDatabase.h"
#include "VorlixCommon/Audio/AudioEventFactory.h"
#include "platform/audio/AudioDevice.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = [] {
        const std::string audio = fuzzsupport::scratchFolder() + "/Audio";
        std::filesystem::create_directories(audio + "/Banks");
        std::filesystem::create_directories(audio + "/Database");
        return audio;
    }();
    const std::string text = fuzzsupport::asText(data, size);
    fuzzsupport::writeFileOrDie(folder + "/Database/audio_database.json", text);
    fuzzsupport::writeFileOrDie(folder + "/Banks/Fuzz.bank", text);
    platform::audio::SilentAudioDevice device;
    AudioEventFactory factory(&device);
    AudioDatabase::load(factory, &device, folder);
    AudioDatabase::loadBank(factory, &device, folder, "Fuzz.bank");
    for (const char* name : {"Horn", "ElectricEngine", "test"}) {
        if (auto event = factory.create(name)) {
            event->setParameter("rpm", 0.5f);
            event->start();
        }
    }
    return 0;
}
