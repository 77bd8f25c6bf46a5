/*
 * Carries skeletal animations from an Assimp scene to playable form in two steps: importAnimations
 * writes plain key lists into MCO records, and createAnimationSet turns such records into tracks
 * and resources. Keys are thinned on the way into the records and again by BoneTrack when the
 * tracks are filled. Resources are raw pointers that an AnimationSet deletes, so each must sit in
 * one set under one name, while the tracks beneath them are shared between clones and merged
 * resources. importAnimations reads data.nodes, so the skeleton nodes must be in the MCO before it
 * runs.
 */
#include "VorlixCommon/Resources/AnimationResource.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/MCO.h"

#include <assimp/scene.h>

#include <cmath>

// The caller owns the returned resource until setAnimation hands it to a set.
AnimationResource* AnimationResource::create(const std::string& name, float duration)
{
    return new AnimationResource(name, duration);
}

// Copies the map of track pointers, not the keys, so a clone is cheap and shares its tracks with
// the original. Replacing a track through setBoneTrack on one of them leaves the other as it was.
AnimationResource* AnimationResource::clone() const
{
    auto* copy = new AnimationResource(m_name, m_duration);
    copy->m_looping = m_looping;
    copy->m_reference = m_reference;
    copy->m_tracks = m_tracks;
    return copy;
}

void AnimationResource::merge(const AnimationResource& other)
{
    // emplace leaves an existing entry alone, so on a bone that both animate this resource's track
    // wins.
    for (const auto& [bone, track] : other.m_tracks)
        m_tracks.emplace(bone, track);
}

// Null when the animation has no track for the bone.
std::shared_ptr<resource::BoneTrack> AnimationResource::getBoneTrack(const std::string& boneName) const
{
    const auto found = m_tracks.find(boneName);
    return found == m_tracks.end() ? nullptr : found->second;
}

// Unlike merge, this replaces a track already stored for the bone.
void AnimationResource::setBoneTrack(const std::string& boneName, std::shared_ptr<resource::BoneTrack> track)
{
    m_tracks[boneName] = std::move(track);
}

AnimationSet::~AnimationSet()
{
    for (auto& entry : m_animations)
        delete entry.second;
    m_animations.clear();
}

AnimationResource* AnimationSet::getAnimation(const std::string& name) const
{
    const auto found = m_animations.find(name);
    return found == m_animations.end() ? nullptr : found->second;
}

void AnimationSet::setAnimation(const std::string& name, AnimationResource* animation)
{
    // A new name gets a null slot, and deleting null does nothing. Storing the pointer that is
    // already there must not delete it, or the slot would dangle.
    AnimationResource*& slot = m_animations[name];
    if (slot != animation)
        delete slot;
    slot = animation;
}

void AnimationSet::addAnimations(const AnimationSet& other, const char* mergeName)
{
    // Sources that share one name can lose tracks: where they animate the same bone, a single
    // track survives.
    if (mergeName && other.m_animations.size() >= 2)
        LOG_WARNING("Merging multiple animations in to animation with name '", mergeName, "'");
    for (const auto& [name, animation] : other.m_animations) {
        const std::string key = mergeName ? std::string(mergeName) : name;
        // Both sets delete what they hold, so a free key gets a clone, never the other set's
        // pointer. With merge name "x", an empty set and sources "a" and "b", "x" starts as a
        // clone of "a", keeping a's own name and duration, then gains b's tracks for the bones "a"
        // lacks.
        if (AnimationResource* present = getAnimation(key))
            present->merge(*animation);
        else
            m_animations[key] = animation->clone();
    }
}

// Reaches the animations held now; one added later keeps its own flag.
void AnimationSet::setLooping(bool looping)
{
    for (auto& entry : m_animations)
        entry.second->setLooping(looping);
}

void AnimationSet::setReference(bool reference)
{
    for (auto& entry : m_animations)
        entry.second->setReference(reference);
}

namespace {

bool nearlyEqual(float a, float b) { return std::fabs(a - b) <= 0.0001f; }
bool sameValue(const aiVector3D& a, const aiVector3D& b)
{
    return nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y) && nearlyEqual(a.z, b.z);
}
// Compares component by component, so q and -q count as different although they are the same
// rotation; such keys are simply not folded.
bool sameValue(const aiQuaternion& a, const aiQuaternion& b)
{
    return nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y) && nearlyEqual(a.z, b.z) && nearlyEqual(a.w, b.w);
}

glm::vec3 toGlm(const aiVector3D& v) { return {v.x, v.y, v.z}; }
// The glm constructor takes w first.
glm::quat toGlm(const aiQuaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }

// A run of equal values keeps its first key and one key at the run's last time, so the change
// into the run still happens where it did in the file. Times go from the file's ticks to seconds.
template <typename Key, typename Value>
void foldKeys(const Key* keys, unsigned count, double secondsPerTick, std::vector<float>& times,
              std::vector<Value>& values)
{
    // Grows in step with times and values, so two kept keys also mean that times has an entry to
    // move.
    std::vector<const Key*> kept;
    for (unsigned i = 0; keys && i < count; ++i) {
        const std::size_t n = kept.size();
        // Compares with the last two kept keys, not with the previous key of the file, so a slow
        // drift ends the run once it leaves the tolerance. At 1000 ticks a second, value A at
        // ticks 0, 1000, 2000 and 3000 and B at 4000 give A at 0 s, A at 3 s and B at 4 s.
        if (i >= 2 && n >= 2 && sameValue(keys[i].mValue, kept[n - 1]->mValue) &&
            sameValue(keys[i].mValue, kept[n - 2]->mValue)) {
            times.back() = float(keys[i].mTime * secondsPerTick);
            continue;
        }
        kept.push_back(&keys[i]);
        times.push_back(float(keys[i].mTime * secondsPerTick));
        values.push_back(toGlm(keys[i].mValue));
    }
}

}  // namespace

bool importAnimations(MCO& data, const aiScene& scene, bool skipCombined)
{
    for (unsigned a = 0; scene.mAnimations && a < scene.mNumAnimations; ++a) {
        const aiAnimation& animation = *scene.mAnimations[a];
        AnimationData record;
        record.name = animation.mName.C_Str();
        // Animations play in seconds; importers count in ticks of their own rate (COLLADA's is
        // 1000 a second), and a rate of 0 means the file gave none: its ticks are seconds.
        const double secondsPerTick = animation.mTicksPerSecond > 0.0 ? 1.0 / animation.mTicksPerSecond : 1.0;
        // At 1000 ticks a second, 2500 ticks become 2.5 s.
        record.duration = float(animation.mDuration * secondsPerTick);
        if (skipCombined && record.name.find("combinedAnim_") != std::string::npos)
            continue;
        for (unsigned c = 0; animation.mChannels && c < animation.mNumChannels; ++c) {
            const aiNodeAnim& channel = *animation.mChannels[c];
            if (!scene.mRootNode || !scene.mRootNode->FindNode(channel.mNodeName)) {
                LOG_WARNING("Animation: ", record.name, " channel: ", c, " could not find node : '",
                            channel.mNodeName.C_Str());
                continue;
            }
            // A channel without keys adds no track, so its node can still get a rest track below.
            if (channel.mNumPositionKeys == 0 && channel.mNumRotationKeys == 0 && channel.mNumScalingKeys == 0)
                continue;
            BoneTrackData track;
            track.name = channel.mNodeName.C_Str();
            foldKeys(channel.mPositionKeys, channel.mNumPositionKeys, secondsPerTick, track.positionTimes, track.positions);
            foldKeys(channel.mRotationKeys, channel.mNumRotationKeys, secondsPerTick, track.rotationTimes, track.rotations);
            foldKeys(channel.mScalingKeys, channel.mNumScalingKeys, secondsPerTick, track.scaleTimes, track.scales);
            record.tracks.push_back(std::move(track));
        }
        // This test has to come before the rest-pose fill, which would give tracks even to an
        // animation without one usable channel.
        if (record.tracks.empty()) {
            logInfo("Skiped to import animation '", record.name, "' it has no bone tracks.");
            continue;
        }
        // Every skeleton node is animated by every animation: unanimated nodes hold their rest pose.
        for (const MCO::NodeData& node : data.nodes) {
            // The search also covers rest tracks added in earlier rounds, so a name that occurs
            // twice among the nodes still gets one track.
            bool present = false;
            for (const BoneTrackData& track : record.tracks)
                present = present || track.name == node.name;
            if (present)
                continue;
            const aiNode* sceneNode = scene.mRootNode ? scene.mRootNode->FindNode(node.name.c_str()) : nullptr;
            if (!sceneNode) {
                LOG_WARNING("Animation: ", record.name, " could not find node : '", node.name, "' for its rest pose");
                continue;
            }
            aiVector3D scaling, position;
            aiQuaternion rotation;
            // Splits the node's local transform into its parts. One key at time 0 is enough, since
            // a single key is sampled at whatever time is asked for.
            sceneNode->mTransformation.Decompose(scaling, rotation, position);
            BoneTrackData rest;
            rest.name = node.name;
            rest.positionTimes = {0.0f};
            rest.positions = {toGlm(position)};
            rest.rotationTimes = {0.0f};
            rest.rotations = {toGlm(rotation)};
            rest.scaleTimes = {0.0f};
            rest.scales = {toGlm(scaling)};
            record.tracks.push_back(std::move(rest));
        }
        data.animations.push_back(std::move(record));
    }
    return true;
}

// Keys are added in record order, so the times in a record must increase. Of two records with the
// same name the later one stays, because setAnimation deletes the earlier; of two tracks for one
// bone the later one stays as well.
std::unique_ptr<AnimationSet> createAnimationSet(const MCO& data)
{
    auto set = std::make_unique<AnimationSet>();
    for (const AnimationData& record : data.animations) {
        AnimationResource* animation = AnimationResource::create(record.name, record.duration);
        for (const BoneTrackData& trackData : record.tracks) {
            // The add methods drop keys that interpolation can restore, so a track may hold fewer
            // keys than its record.
            auto track = std::make_shared<resource::BoneTrack>(trackData.name);
            // A record whose time and value lists differ in length gives only the paired keys.
            for (std::size_t k = 0; k < std::min(trackData.positionTimes.size(), trackData.positions.size()); ++k)
                track->addPositionKey(trackData.positionTimes[k], trackData.positions[k]);
            for (std::size_t k = 0; k < std::min(trackData.rotationTimes.size(), trackData.rotations.size()); ++k)
                track->addRotationKey(trackData.rotationTimes[k], trackData.rotations[k]);
            for (std::size_t k = 0; k < std::min(trackData.scaleTimes.size(), trackData.scales.size()); ++k)
                track->addScaleKey(trackData.scaleTimes[k], trackData.scales[k]);
            animation->setBoneTrack(trackData.name, std::move(track));
        }
        set->setAnimation(record.name, animation);
    }
    return set;
}
