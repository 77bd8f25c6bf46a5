#pragma once
// What code outside the game's audio manager may ask of it. The bare interface is a silent audio
// system: every operation does nothing, and createEvent gives an empty pointer. The audio manager
// of the game program derives from it and sets g_vorlixAudioManagerInterface while it lives.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "VorlixCommon/Framework/MathTypes.h"

class AudioEventInterface;

class AudioManagerInterface {
public:
    virtual ~AudioManagerInterface() = default;
    // A one-shot that follows the player.
    virtual void playEvent(const std::string&) {}
    // A positioned one-shot; broadcast sends it to every player instead of playing it here.
    virtual void playEvent3D(const std::string&, const Vec3f&, const Vec3f&, bool) {}
    virtual void playEvent3D(const std::string&, const std::map<std::string, float>&, const Vec3f&, const Vec3f&, bool) {}
    // A one-shot asked for by an owner (a key other than 0): `position` null follows the player.
    // It counts for the owner from the call until it has ended (or was dropped).
    virtual void playOwnedEvent(const std::string& name, const Vec3f* position, std::uint64_t)
    {
        if (position == nullptr)
            playEvent(name);
        else
            playEvent3D(name, *position, Vec3f{0, 0, 0}, false);
    }
    virtual std::uint32_t ownedSounds(std::uint64_t) const { return 0; }
    // The owner's queued one-shots are dropped, and its playing ones stop at the next audio frame.
    virtual void stopOwnedSounds(std::uint64_t) {}
    // The most sounds that play at once (0: no bound known).
    virtual std::uint32_t voiceCount() const { return 0; }
    virtual std::shared_ptr<AudioEventInterface> createEvent(const std::string&) { return nullptr; }
    // The event names game code and scripts play, sorted; whether one of them is known.
    virtual std::vector<std::string> getEventNames() const { return {}; }
    virtual bool hasEvent(const std::string&) const { return false; }
    // The "events" form of the audio database in any JSON value (a block mod's events).
    virtual bool loadEvents(const Json::Value&) { return false; }
    virtual bool unloadEvents(const Json::Value&) { return false; }
    virtual bool loadBank(const std::string&) { return false; }
    virtual bool unloadBank(const std::string&) { return false; }
    // A placed terrain asset of that uuid (as text), whose kind may carry a shared sound there.
    virtual void addAssetPosition(const std::string&, const Vec3f&) {}
};

extern AudioManagerInterface* g_vorlixAudioManagerInterface;
