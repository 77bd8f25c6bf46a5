/*
 * Stores one bone's position, rotation and scale keys in separate lists and samples them at a
 * given time. Adding looks at the last two stored keys and the new one, and overwrites the last
 * key instead of appending when it lies on the path between its neighbours. Sampling finds the
 * interval through findKey and blends the keys around the time, linearly for vectors and by slerp
 * for rotations. Each time list grows in step with its value list, so one index serves both.
 */
#include "VorlixCommon/Resources/BoneTrack.h"

#include "VorlixCommon/Framework/Assert.h"

#include <cmath>

namespace resource {
namespace {

void addLinearKey(std::vector<float>& times, std::vector<glm::vec3>& values, float time, const glm::vec3& value)
{
    const std::size_t n = times.size();
    if (n >= 2) {
        const float ta = times[n - 2], tb = times[n - 1];
        // Where the last key lies between its neighbours, as a fraction. With 0 at 0 s and 1 at 1
        // s stored and 2 arriving at 2 s, f is 0.5 and the prediction 1, so the middle key is
        // overwritten and the keys at 0 s and 2 s remain.
        const float f = (tb - ta) / (time - ta);
        const glm::vec3 predicted = values[n - 2] * (1.0f - f) + value * f;
        const glm::vec3 d = predicted - values[n - 1];
        // Tests the squared distance, so 1e-8 lets the middle key be off by less than 0.0001.
        if (glm::dot(d, d) < 1e-8f) {
            times[n - 1] = time;
            values[n - 1] = value;
            return;
        }
    }
    times.push_back(time);
    values.push_back(value);
}

glm::vec3 sampleLinear(const std::vector<float>& times, const std::vector<glm::vec3>& values, float time,
                       const glm::vec3& empty)
{
    if (values.empty() || times.empty())
        return empty;
    const auto [i, f] = BoneTrack::findKey(times, time);
    const std::size_t index = std::size_t(i) < values.size() ? std::size_t(i) : values.size() - 1;
    // At or past the last key the fraction is 0, and the value is returned without looking for a
    // successor.
    if (f > 0.0f && index + 1 < values.size())
        return values[index] + (values[index + 1] - values[index]) * f;
    return values[index];
}

}  // namespace

std::pair<int, float> BoneTrack::findKey(const std::vector<float>& times, float time)
{
    const int n = int(times.size());
    if (n < 2)
        return {n - 1, 0.0f};
    // Before the first key the first key holds; wrapping to the last key would jump the pose.
    if (time < times[0])
        return {0, 0.0f};
    // Searches spans, not keys: mid stands for times[mid] to times[mid + 1], hence the upper bound
    // n - 2. For times 0, 1, 2 and time 1.5, span 0 ends too early, lo becomes 1, and span 1 gives
    // {1, 0.5}.
    int lo = 0, hi = n - 2;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        // The span's end is exclusive, so the divisor is above zero and the fraction stays below
        // 1.
        if (time >= times[mid] && times[mid + 1] > time)
            return {mid, (time - times[mid]) / (times[mid + 1] - times[mid])};
        if (time > times[mid])
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return {n - 1, 0.0f};
}

void BoneTrack::addPositionKey(float time, const glm::vec3& value) { addLinearKey(m_positionTimes, m_positions, time, value); }

void BoneTrack::addScaleKey(float time, const glm::vec3& value) { addLinearKey(m_scaleTimes, m_scales, time, value); }

void BoneTrack::addRotationKey(float time, const glm::quat& value)
{
    const std::size_t n = m_rotationTimes.size();
    if (n >= 2) {
        const float ta = m_rotationTimes[n - 2], tb = m_rotationTimes[n - 1];
        const float f = (tb - ta) / (time - ta);
        const glm::quat predicted = glm::slerp(m_rotations[n - 2], value, f);
        const glm::quat& last = m_rotations[n - 1];
        // Dividing by both lengths makes the angle independent of quaternions that are not quite
        // unit length.
        const float s = std::sqrt(glm::dot(predicted, predicted) * glm::dot(last, last));
        VORLIX_ASSERT(s != 0.0f);
        const float angle = std::acos(glm::dot(last, predicted) / s);
        // The sign counts here: if the prediction is the negated last key, the angle is pi and the
        // key stays, though both are the same rotation.
        if (angle < 1e-8f) {
            m_rotationTimes[n - 1] = time;
            m_rotations[n - 1] = value;
            return;
        }
    }
    m_rotationTimes.push_back(time);
    m_rotations.push_back(value);
}

glm::vec3 BoneTrack::getPosition(float time) const { return sampleLinear(m_positionTimes, m_positions, time, glm::vec3(0.0f)); }

glm::vec3 BoneTrack::getScale(float time) const { return sampleLinear(m_scaleTimes, m_scales, time, glm::vec3(1.0f)); }

glm::quat BoneTrack::getRotation(float time) const
{
    if (m_rotations.empty())
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const auto [i, f] = findKey(m_rotationTimes, time);
    const std::size_t index = std::size_t(i) < m_rotations.size() ? std::size_t(i) : m_rotations.size() - 1;
    if (f > 0.0f && index + 1 < m_rotations.size())
        return glm::slerp(m_rotations[index], m_rotations[index + 1], f);
    return m_rotations[index];
}

glm::vec3 BoneTrack::getFirstPosition() const { return m_positions.empty() ? glm::vec3(0.0f) : m_positions.front(); }

glm::quat BoneTrack::getFirstRotation() const
{
    return m_rotations.empty() ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : m_rotations.front();
}

glm::vec3 BoneTrack::getFirstScale() const { return m_scales.empty() ? glm::vec3(1.0f) : m_scales.front(); }

}  // namespace resource
