#pragma once
// The audio database and the sound banks it names. Under one audio folder (the game's is
// "$GAME_DATA/Audio"):
// - "Database/audio_database.json": {"banks": [{"file"}], "events": [{"game event", "audio
//   event"}], ...}; every bank is read in order, then every event gives game code's name for a
//   bank event (a later entry of the same game event replaces the earlier).
// - "Banks/<file>": {"events": [{"path", "sound", "looping", "length", "parameters"}]}; each entry
//   describes the event `path` to the factory and loads the sound file `sound` (relative to the
//   audio folder) into the device under the name `path`. "parameters" maps a parameter name to
//   {"pitch": [low, high]} and/or {"volume": [low, high]}: what its 0..1 value does to the voice.
// A bad entry is logged and skipped; the rest still loads.
#include <json/value.h>

#include <string>
#include <vector>

#include "VorlixCommon/Audio/AudioEvent.h"

class AudioEventFactory;
namespace platform::audio {
class AudioDevice;
}

namespace AudioDatabase {

// False when the database file is missing or does not parse; its banks and events otherwise load
// as far as they are sound. `device` may be null or closed: the events are still described (and
// play silently).
bool load(AudioEventFactory& factory, platform::audio::AudioDevice* device, const std::string& audioFolder);

// Reads one bank file (a plain file name inside the folder's "Banks"); false when the name is not
// a plain file name or the file is missing or does not parse.
bool loadBank(AudioEventFactory& factory, platform::audio::AudioDevice* device, const std::string& audioFolder,
              const std::string& fileName);

// The same without a factory: the bank's events are appended to `descriptions` and their sounds
// loaded into an open device. A bank event may also carry "cue" (bool) and "bus" (a gain group's
// path, "bus:/" when absent).
bool readBankFile(platform::audio::AudioDevice* device, const std::string& audioFolder, const std::string& fileName,
                  std::vector<AudioEventDescription>& descriptions);

// The "events" form: aliases from game event names to bank events.
void readEvents(AudioEventFactory& factory, const Json::Value& events);

}  // namespace AudioDatabase
