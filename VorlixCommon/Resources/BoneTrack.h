#pragma once
// Sampled position, rotation and scale keys of one bone. Tracks are shared between animation
// resources (clones and merges), so they are always held through std::shared_ptr and never
// changed once built.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <utility>
#include <vector>

namespace resource {

class BoneTrack {
public:
    explicit BoneTrack(std::string boneName) : m_boneName(std::move(boneName)) {}

    // Keys must arrive in increasing time. A key that interpolation between its neighbours
    // reproduces is dropped when its successor arrives.
    void addPositionKey(float time, const glm::vec3& value);
    void addRotationKey(float time, const glm::quat& value);
    void addScaleKey(float time, const glm::vec3& value);

    // A channel without keys samples the identity; a time before the first key samples the first
    // key, a time at or after the last key the last key.
    glm::vec3 getPosition(float time) const;
    glm::quat getRotation(float time) const;
    glm::vec3 getScale(float time) const;

    glm::vec3 getFirstPosition() const;
    glm::quat getFirstRotation() const;
    glm::vec3 getFirstScale() const;

    // (key index, fraction towards the next key); index -1 for an empty list.
    static std::pair<int, float> findKey(const std::vector<float>& times, float time);

    const std::string& getBoneName() const { return m_boneName; }
    const std::vector<float>& positionTimes() const { return m_positionTimes; }
    const std::vector<float>& rotationTimes() const { return m_rotationTimes; }
    const std::vector<float>& scaleTimes() const { return m_scaleTimes; }
    const std::vector<glm::vec3>& positions() const { return m_positions; }
    const std::vector<glm::quat>& rotations() const { return m_rotations; }
    const std::vector<glm::vec3>& scales() const { return m_scales; }

private:
    std::string m_boneName;
    std::vector<float> m_positionTimes;
    std::vector<float> m_rotationTimes;
    std::vector<float> m_scaleTimes;
    std::vector<glm::vec3> m_positions;
    std::vector<glm::quat> m_rotations;
    std::vector<glm::vec3> m_scales;
};

}  // namespace resource
