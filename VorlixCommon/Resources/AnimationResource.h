#pragma once
// Named skeletal animations: each resource maps bone names to shared bone tracks; a set owns
// its resources. importAnimations turns an imported scene's node animations into MCO records,
// createAnimationSet turns those records into a set.
#include "VorlixCommon/Resources/BoneTrack.h"

#include <map>
#include <memory>
#include <string>

struct MCO;
struct aiScene;

class AnimationResource {
public:
    static AnimationResource* create(const std::string& name, float duration);
    AnimationResource* clone() const;
    // Adds the other's tracks for bones that have none here; nothing else changes.
    void merge(const AnimationResource& other);

    std::shared_ptr<resource::BoneTrack> getBoneTrack(const std::string& boneName) const;
    void setBoneTrack(const std::string& boneName, std::shared_ptr<resource::BoneTrack> track);

    const std::string& getName() const { return m_name; }
    float getDuration() const { return m_duration; }
    bool isLooping() const { return m_looping; }
    bool isReference() const { return m_reference; }
    void setLooping(bool looping) { m_looping = looping; }
    void setReference(bool reference) { m_reference = reference; }
    const std::map<std::string, std::shared_ptr<resource::BoneTrack>>& tracks() const { return m_tracks; }

private:
    AnimationResource(std::string name, float duration) : m_name(std::move(name)), m_duration(duration) {}

    std::string m_name;
    float m_duration = 0.0f;
    bool m_looping = false;
    bool m_reference = false;
    std::map<std::string, std::shared_ptr<resource::BoneTrack>> m_tracks;
};

class AnimationSet {
public:
    AnimationSet() = default;
    AnimationSet(const AnimationSet&) = delete;
    AnimationSet& operator=(const AnimationSet&) = delete;
    ~AnimationSet();

    AnimationResource* getAnimation(const std::string& name) const;
    bool hasAnimation(const std::string& name) const { return m_animations.count(name) != 0; }
    // Stores the resource under the name; a resource already there is deleted.
    void setAnimation(const std::string& name, AnimationResource* animation);
    // With a merge name every animation of the other set joins one animation under that name.
    void addAnimations(const AnimationSet& other, const char* mergeName);
    void setLooping(bool looping);
    void setReference(bool reference);

    const std::map<std::string, AnimationResource*>& animations() const { return m_animations; }

private:
    std::map<std::string, AnimationResource*> m_animations;
};

// Appends one record per kept animation of the scene; a channel whose node the scene lacks is
// skipped with a warning. Skeleton nodes without a channel get a one-key rest track. Always true.
bool importAnimations(MCO& data, const aiScene& scene, bool skipCombined);
std::unique_ptr<AnimationSet> createAnimationSet(const MCO& data);
