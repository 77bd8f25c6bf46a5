/*
 * Turns the JSON database and bank files into event descriptions, aliases and loaded sounds. load
 * reads the database, passes each bank's file name to loadBank and lastly the alias list to
 * readEvents; loadBank has readBankFile collect a bank's descriptions before it gives them to the
 * factory. Paths from the data are checked before a file is opened with them, and numbers are
 * checked for range before an event keeps them. A failure costs only the entry or bank it occurs
 * in, except for an unreadable database file, which makes load return false.
 */
#include "VorlixCommon/Audio/AudioDatabase.h"

#include <cmath>

#include "VorlixCommon/Audio/AudioEventFactory.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "platform/audio/AudioDevice.h"

namespace AudioDatabase {

namespace {

// Longest sound a bank may claim for an event's timeline, seconds.
constexpr float kMaxLength = 3600.0f;
// Widest pitch factor a parameter may give a voice.
constexpr float kMaxPitch = 8.0f;

// A file without text fails here before it is parsed. The root must be an object because callers
// look up members by key, which jsoncpp permits only on an object or a null value.
bool readJson(const std::string& path, Json::Value& root)
{
    const std::string text = readTextFile(path);
    if (text.empty()) {
        LOG_ERROR("Audio: can not read ", printablePath(path));
        return false;
    }
    std::string errors;
    if (!parseJsonText(text, root, errors) || !root.isObject()) {
        LOG_ERROR("Audio: ", printablePath(path), " does not parse: ", errors);
        return false;
    }
    return true;
}

// A relative path of plain components: data never reaches outside the audio folder.
bool isContainedPath(const std::string& path)
{
    // Backslash and colon are refused as well as a leading slash, since on Windows they separate
    // folders and name drives.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos || path.find(':') != std::string::npos ||
        hasControlCharacter(path))
        return false;
    std::size_t start = 0;
    // The bound includes the size so that a trailing slash is caught: for "a/" the first part ends
    // at 1, start becomes 2, and the empty part found there is refused. For "a" start becomes 2,
    // past the size of 1, and the loop ends.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// low may be greater than high, which makes an effect fall as its parameter rises: [1, 0.25] gives
// 0.625 at 0.5. The outputs are written before the bounds are tested, so they mean something only
// when the result is true.
bool readRange(const Json::Value& range, float lowest, float highest, float& low, float& high)
{
    if (!range.isArray() || range.size() != 2 || !range[0].isNumeric() || !range[1].isNumeric()) return false;
    low = range[0].asFloat();
    high = range[1].asFloat();
    return std::isfinite(low) && std::isfinite(high) && low >= lowest && high >= lowest && low <= highest && high <= highest;
}

// Adds one effect for each pair of parameter and target, so a parameter with both pitch and volume
// yields two. Absent parameters are valid. On false, effects read before the bad one stay in the
// vector, and the caller has to drop the description.
bool readParameters(const Json::Value& parameters, std::vector<AudioParameterEffect>& effects)
{
    if (parameters.isNull()) return true;
    if (!parameters.isObject()) return false;
    for (const std::string& name : parameters.getMemberNames()) {
        const Json::Value& targets = parameters[name];
        if (!targets.isObject()) return false;
        for (const std::string& target : targets.getMemberNames()) {
            AudioParameterEffect effect;
            effect.parameter = name;
            if (target == "pitch") {
                effect.target = AudioParameterEffect::Target::Pitch;
                // The lowest factor is 1/8, not 0, so the pitch effect stays positive.
                if (!readRange(targets[target], 1.0f / kMaxPitch, kMaxPitch, effect.low, effect.high)) return false;
            } else if (target == "volume") {
                effect.target = AudioParameterEffect::Target::Volume;
                if (!readRange(targets[target], 0.0f, 1.0f, effect.low, effect.high)) return false;
            } else {
                return false;
            }
            effects.push_back(effect);
        }
    }
    return true;
}

// Works in two stages: the description is checked and appended first, then the sound is loaded. A
// fault in the first stage drops the event; one in the second leaves it described but without its
// sound.
void readBankEvent(std::vector<AudioEventDescription>& out, platform::audio::AudioDevice* device,
                   const std::string& audioFolder, const std::string& bank, const Json::Value& entry)
{
    // A member lookup on a value that is not an object is an error in jsoncpp, so such an entry
    // becomes null here and leaves at the next test. The lookups further down can therefore rely
    // on an object.
    const Json::Value& path = entry.isObject() ? entry["path"] : Json::Value::nullSingleton();
    if (!path.isString() || path.asString().empty()) {
        LOG_ERROR("Audio: an event of bank ", bank, " has no \"path\"; skipped");
        return;
    }
    AudioEventDescription description;
    description.name = path.asString();
    // The device knows the sound by the event's path, not by its file name; two events that share
    // a file load it under two names.
    description.sound = description.name;
    const Json::Value& looping = entry["looping"];
    const Json::Value& length = entry["length"];
    const Json::Value& sound = entry["sound"];
    const Json::Value& cue = entry["cue"];
    const Json::Value& bus = entry["bus"];
    // isNumeric comes first because asFloat throws on a value it can not convert. Zero is accepted
    // and means that the event's timeline is not synchronized.
    const bool lengthOk = length.isNull() || (length.isNumeric() && length.asFloat() >= 0.0f && length.asFloat() <= kMaxLength);
    if ((!looping.isNull() && !looping.isBool()) || !lengthOk || (!cue.isNull() && !cue.isBool()) ||
        (!bus.isNull() && !bus.isString()) || !readParameters(entry["parameters"], description.parameterEffects)) {
        LOG_ERROR("Audio: event ", printablePath(description.name), " of bank ", bank, " is malformed; skipped");
        return;
    }
    if (looping.isBool()) description.looping = looping.asBool();
    if (length.isNumeric()) description.length = length.asFloat();
    if (cue.isBool()) description.hasCue = cue.asBool();
    if (bus.isString()) description.bus = bus.asString();
    // Appended before the sound is looked at, so that game code still gets the event's looping,
    // length and effects when its file is bad.
    out.push_back(description);

    if (!sound.isString() || !isContainedPath(sound.asString())) {
        LOG_ERROR("Audio: event ", printablePath(description.name), " of bank ", bank,
                  " names no sound file inside the audio folder; it stays silent");
        return;
    }
    // Comes after the path check, so a bad sound name is logged even when there is no device to
    // load it.
    if (!device || !device->isOpen()) return;
    const std::string file = audioFolder + "/" + sound.asString();
    if (!device->loadSound(description.sound, expandEnginePath(file)))
        LOG_ERROR("Audio: can not load the sound ", printablePath(file), " of event ", printablePath(description.name));
}

}  // namespace

bool readBankFile(platform::audio::AudioDevice* device, const std::string& audioFolder, const std::string& fileName,
                  std::vector<AudioEventDescription>& descriptions)
{
    // isContainedPath alone would accept "sub/bank.json", so slashes are refused separately. An
    // empty name also fails here, which is how a database entry without a file gets reported.
    if (fileName.find('/') != std::string::npos || !isContainedPath(fileName)) {
        LOG_ERROR("Audio: bank file name ", printablePath(fileName), " is not a plain file name; skipped");
        return false;
    }
    // The folder and the name are joined by two slashes, as the database's bank paths always were.
    Json::Value root;
    if (!readJson(audioFolder + "/Banks//" + fileName, root)) return false;
    const Json::Value& events = root["events"];
    if (!events.isArray()) {
        LOG_ERROR("Audio: bank ", printablePath(fileName), " has no \"events\" list");
        return false;
    }
    for (Json::ArrayIndex i = 0; i < events.size(); ++i) readBankEvent(descriptions, device, audioFolder, fileName, events[i]);
    // True even when entries were skipped or the list is empty; only the file as a whole counts.
    return true;
}

bool loadBank(AudioEventFactory& factory, platform::audio::AudioDevice* device, const std::string& audioFolder,
              const std::string& fileName)
{
    std::vector<AudioEventDescription> descriptions;
    if (!readBankFile(device, audioFolder, fileName, descriptions)) return false;
    // Described in file order, so for entries with the same path the last one holds.
    for (const AudioEventDescription& description : descriptions) factory.describe(description);
    return true;
}

// The target of an alias is not checked against the described events; the factory resolves it when
// an event is asked for. A missing list is no error, and entries that are not objects are passed
// over without a message.
void readEvents(AudioEventFactory& factory, const Json::Value& events)
{
    if (!events.isArray()) return;
    for (Json::ArrayIndex i = 0; i < events.size(); ++i) {
        const Json::Value& entry = events[i];
        if (!entry.isObject()) continue;
        const Json::Value& game = entry["game event"];
        const Json::Value& audio = entry["audio event"];
        if (!game.isString() || !audio.isString() || game.asString().empty()) {
            LOG_ERROR("Audio: events entry ", i, " lacks its \"game event\" or \"audio event\"; skipped");
            continue;
        }
        factory.setAlias(game.asString(), audio.asString());
    }
}

// Nothing already in the factory is cleared: a second load adds to it and replaces descriptions
// and aliases of the same name.
bool load(AudioEventFactory& factory, platform::audio::AudioDevice* device, const std::string& audioFolder)
{
    Json::Value root;
    if (!readJson(audioFolder + "/Database/audio_database.json", root)) return false;
    const Json::Value& banks = root["banks"];
    if (banks.isArray()) {
        for (Json::ArrayIndex i = 0; i < banks.size(); ++i) {
            const Json::Value& file = banks[i].isObject() ? banks[i]["file"] : Json::Value::nullSingleton();
            // The result is ignored so that one bad bank does not keep the following ones from
            // loading.
            loadBank(factory, device, audioFolder, file.isString() ? file.asString() : std::string());
        }
    }
    readEvents(factory, root["events"]);
    return true;
}

}  // namespace AudioDatabase
