/*
 * Keeps one column of frames per connected bearing or piston and carries those columns through
 * connecting, editing, network state and JSON. An edit travels as a SequenceEditBuffer:
 * requestEdit stores it, writeClientState sends it, and readClientState rebuilds it and hands it
 * to applyEditBuffer, which computes angles, speeds and the frame count. Joint and piston columns
 * sit in two maps but share one run of indices, which the server extends on connecting and closes
 * up on removal. The write and read methods form pairs that must handle the same fields in the
 * same order, because the stream carries no field names. Loading JSON fills the columns and then
 * goes through requestEdit as well.
 */
#include "VorlixCommon/Interactables/SequenceController.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Network/BitStream.h"

namespace {

// One turn in radians. applyEditBuffer uses it as the speed, per second, of a bearing frame
// without a change, so a frame that holds its angle still has a speed above zero.
constexpr float kFullTurn = 6.2831855f;

// Reads a frame list of `count` values into `frames`; values past the column are read and dropped.
template <typename Frames, typename ReadOne>
bool readFrameList(BitStream& stream, Frames& frames, ReadOne readOne)
{
    // The length is a single byte in front of the values, matching the uint8_t that the link data
    // writers put there.
    std::uint8_t count = 0;
    if (!stream.read(count)) return false;
    // A differing length is reported, but the loop still runs over the sent count, so the fields
    // after the list are read from the right position. With a shorter list, the remaining frames
    // keep what the caller put in them.
    if (count != frames.size()) ::assertFailed("m_sequenceFrameList.size() == frameCount", ::logSourceName(__FILE__), __LINE__);
    for (std::size_t k = 0; k < count; ++k) {
        typename Frames::value_type value{};
        if (!readOne(value)) return false;
        if (k < frames.size()) frames[k] = value;
    }
    return true;
}

}  // namespace

// The limit of one parent means a single input decides how the timeline runs.
SequenceController::SequenceController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Sequence;
    m_maxParentCount = 1;
}

SequenceController::~SequenceController()
{
    // The audio hook may have returned no event, so the pointer is tested here and wherever a
    // sound is used.
    for (auto& [key, column] : m_jointColumns)
        if (column.sound) column.sound->release(false);
}

bool SequenceController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook(self());
}

// ---- Connections -----------------------------------------------------------------------------------

std::int32_t SequenceController::outputCount() const
{
    // Counts the base class lists, not the column maps. The connect methods rely on this: they ask
    // after the base call has accepted the new output, so the count minus one is its place.
    return static_cast<std::int32_t>(m_controllerList.size() + m_jointList.size());
}

// Bearings and pistons draw on the same ten places: with 7 pistons and 2 bearings connected, one
// slot is free for either kind. The alert appears only when the caller asks for it and nothing is
// left.
std::int32_t SequenceController::getFreeChildSlots(std::uint32_t connectionType, bool alert) const
{
    if (!hasConnectionOutput(connectionType)) return 0;
    const std::int32_t free = kMaxOutputs - outputCount();
    if (free <= 0) {
        if (alert) showAlert("#{ALERT_CONTROLLER_MAX_BEARINGS}");
        return 0;
    }
    return free;
}

// Looks up by address and does not dereference the pointer, so a null joint simply finds no
// column.
SequenceJointColumn* SequenceController::jointColumn(const NetObj* joint)
{
    auto it = m_jointColumns.find(joint);
    return it == m_jointColumns.end() ? nullptr : &it->second;
}

const SequenceJointColumn* SequenceController::getJointColumn(const JointPtr& joint) const
{
    auto it = m_jointColumns.find(joint.get());
    return it == m_jointColumns.end() ? nullptr : &it->second;
}

// Can be called repeatedly for the same joint: try_emplace leaves an existing column alone, so its
// frames survive and no second sound event is created. connectJoint and loadJsonMapped both depend
// on that.
SequenceJointColumn& SequenceController::ensureJointColumn(const JointPtr& joint)
{
    auto [it, inserted] = m_jointColumns.try_emplace(joint.get());
    if (inserted) {
        it->second.joint = joint;
        it->second.sound = controllerCreateAudioEventHook("SequenceController");
        if (it->second.sound) {
            it->second.sound->setParameterSmoothing("velocity", 5);
            it->second.sound->setParameterSmoothing("load", 5);
        }
    }
    return it->second;
}

// The joint is used only as a map key here, so the pointer need not refer to a living object.
void SequenceController::removeJointColumn(const NetObj* joint)
{
    auto it = m_jointColumns.find(joint);
    if (it == m_jointColumns.end()) return;
    // Copied out before the erase, which destroys the column and its index.
    const std::int32_t index = it->second.index;
    if (const auto& sound = it->second.sound) {
        sound->setParameter("velocity", 0.0f);
        sound->setParameter("load", 0.5f);
        sound->stop(true);
    }
    m_jointColumns.erase(it);
    // Runs after the erase so that only the remaining columns are shifted. Other sides do not
    // renumber themselves; they take the index from the link data.
    if (SharedCore::isServer()) closeIndexGap(index);
}

// Keeps the shared numbering dense across both maps. With joints at 0 and 2 and pistons at 1 and
// 3, removing index 1 moves the joint at 2 to 1 and the piston at 3 to 2. Leaving out either map
// would produce duplicate places.
void SequenceController::closeIndexGap(std::int32_t removedIndex)
{
    for (auto& [key, column] : m_jointColumns)
        if (column.index > removedIndex) --column.index;
    for (auto& [key, column] : m_controllerColumns)
        if (column.index > removedIndex) --column.index;
}

bool SequenceController::connectController(ControllerPtr child)
{
    if (!child || child->getControllerType() != ControllerType_Piston) return false;
    // The key and the weak pointer are taken now because child is empty once it has been moved
    // into the base call.
    const NetObj* key = child.get();
    std::weak_ptr<ControllerBase> weak = child;
    // The base class decides first; if it refuses, no column is made and the lists and maps stay
    // in step.
    if (!ControllerBase::connectController(std::move(child))) return false;
    auto [it, inserted] = m_controllerColumns.try_emplace(key);
    if (inserted) it->second.controller = weak;
    // A new column starts at -1 and is placed at the end: as the fourth output it gets index 3. A
    // column that already has a place keeps it.
    if (SharedCore::isServer() && it->second.index == -1) it->second.index = outputCount() - 1;
    return true;
}

bool SequenceController::disconnectController(ControllerPtr child)
{
    // Taken before the move below empties child.
    const NetObj* key = child.get();
    if (!ControllerBase::disconnectController(std::move(child))) return false;
    auto it = m_controllerColumns.find(key);
    if (it != m_controllerColumns.end()) {
        const std::int32_t index = it->second.index;
        m_controllerColumns.erase(it);
        if (SharedCore::isServer()) closeIndexGap(index);
    }
    return true;
}

bool SequenceController::connectJoint(JointPtr joint)
{
    // A second reference, since joint is moved into the base call and the column is made only
    // after that call succeeds.
    JointPtr kept = joint;
    if (!ControllerBase::connectJoint(std::move(joint))) return false;
    SequenceJointColumn& column = ensureJointColumn(kept);
    if (SharedCore::isServer()) column.index = outputCount() - 1;
    return true;
}

bool SequenceController::disconnectJoint(JointPtr joint)
{
    // Read before the move; removeJointColumn needs the address afterwards to find the column.
    const NetObj* key = joint.get();
    if (!ControllerBase::disconnectJoint(std::move(joint))) return false;
    removeJointColumn(key);
    return true;
}

void SequenceController::disconnectAllJoints()
{
    // Sounds are stopped before the map is cleared, because clearing drops the columns' references
    // to them.
    for (auto& [key, column] : m_jointColumns)
        if (column.sound) column.sound->stop(true);
    m_jointColumns.clear();
    ControllerBase::disconnectAllJoints();
}

bool SequenceController::toggleJointReversed(const JointPtr& joint)
{
    // Clients change nothing here and get false; they learn the direction through the reverse flag
    // in the joint link data.
    if (!SharedCore::isServer()) return false;
    markChanged();
    SequenceJointColumn* column = jointColumn(joint.get());
    if (!column) return false;
    column->reverse = !column->reverse;
    return true;
}

bool SequenceController::isJointReversed(const JointPtr& joint) const
{
    const SequenceJointColumn* column = getJointColumn(joint);
    return column && column->reverse;
}

// Gives -1 for a joint without a column, which no placed output uses as its index.
std::int32_t SequenceController::getJointIndex(const JointPtr& joint) const
{
    const SequenceJointColumn* column = getJointColumn(joint);
    return column ? column->index : -1;
}

std::int32_t SequenceController::getControllerIndex(const ControllerPtr& controller) const
{
    auto it = m_controllerColumns.find(controller.get());
    return it == m_controllerColumns.end() ? -1 : it->second.index;
}

// Undoes the summing in applyEditBuffer: target angles 90, 90, 45 give changes 90, 0, -45. The
// result covers all 11 frames, including those past the played frame count.
std::vector<std::int32_t> SequenceController::getJointFrameDeltas(const JointPtr& joint) const
{
    const SequenceJointColumn* column = getJointColumn(joint);
    if (!column) return {};
    std::vector<std::int32_t> deltas;
    std::int32_t previous = 0;
    for (const SequenceFrame& frame : column->m_sequenceFrameList) {
        deltas.push_back(frame.targetAngle - previous);
        previous = frame.targetAngle;
    }
    return deltas;
}

std::vector<std::int32_t> SequenceController::getControllerFrameSettings(const ControllerPtr& controller) const
{
    auto it = m_controllerColumns.find(controller.get());
    if (it == m_controllerColumns.end()) return {};
    // Settings are stored as entered, so unlike joint angles they need no conversion. The copy has
    // 11 values whatever the frame count is.
    return {it->second.m_sequenceFrameList.begin(), it->second.m_sequenceFrameList.end()};
}

// ---- Editing --------------------------------------------------------------------------------------

void SequenceController::applyEditBuffer(const SequenceEditBuffer& buffer)
{
    // A time per frame of zero, below zero or not a number would stall or reverse every speed and
    // timing division; such a request keeps the present value.
    if (std::isfinite(buffer.timePerFrame) && buffer.timePerFrame > 0.0f)
        m_timePerFrame = buffer.timePerFrame;
    else
        LOG_WARNING_REMOTE("Sequence ", getId(), ": time per frame ", buffer.timePerFrame, " refused");
    m_playMode = buffer.playMode;

    // Becomes the highest frame at which a listed output still changes, and is at least 1. Columns
    // the buffer does not name keep their frames and do not add to this count, so a buffer should
    // list every output that matters for the length.
    std::int32_t frameCount = 1;
    for (auto& [key, column] : m_jointColumns) {
        // The column holds a weak pointer, so the object may be gone; without it there is no id to
        // look up in the buffer.
        const auto joint = column.joint.lock();
        if (!joint) continue;
        auto entry = buffer.jointFrames.find(joint->getId());
        if (entry == buffer.jointFrames.end()) continue;
        const std::vector<std::int32_t>& d = entry->second;
        // Caps the list at the 11 stored frames. With a shorter list, the frames from n onward
        // keep their earlier content.
        const std::size_t n = std::min(d.size(), kSequenceFrameCount);
        column.startAngle = 0;
        column.endAngle = 0;
        std::int32_t lastMoving = 0;
        for (std::size_t k = 0; k < n; ++k) {
            // endAngle doubles as the running sum, so after the loop it is the angle of the last
            // listed frame. Changes 90, 0, -45 give target angles 90, 90 and 45.
            column.endAngle += d[k];
            SequenceFrame& frame = column.m_sequenceFrameList[k];
            frame.targetAngle = column.endAngle;
            // Degrees times pi times 1/180 gives radians, and dividing by the frame time gives the
            // speed: 90 degrees in 0.5 seconds is about 3.14 radians per second. The sign is
            // dropped because the target angle already tells the direction. m_timePerFrame must
            // have been updated above, or the speeds would fit the old timing.
            frame.speed = d[k] != 0 ? std::fabs(static_cast<float>(d[k]) * 3.1415927f * 0.0055555557f / m_timePerFrame)
                                    : kFullTurn;
            // Counts from 1 and ignores trailing holds: changes 90, 0, -45, 0, 0 give 3, so the
            // timeline ends with the last real move.
            if (d[k] != 0) lastMoving = static_cast<std::int32_t>(k) + 1;
        }
        // The first change counts from zero, so it is also the absolute angle of the first frame.
        if (n > 0) column.startAngle = d[0];
        frameCount = std::max(frameCount, lastMoving);
    }
    for (auto& [key, column] : m_controllerColumns) {
        const auto controller = column.controller.lock();
        if (!controller) continue;
        auto entry = buffer.controllerFrames.find(controller->getId());
        if (entry == buffer.controllerFrames.end()) continue;
        const std::vector<std::int32_t>& s = entry->second;
        const std::size_t n = std::min(s.size(), kSequenceFrameCount);
        std::int32_t lastChanging = 0;
        // Starts at a value that differs from a setting of 0, so a first frame of 0 counts as a
        // change. Settings 0, 5, 5, 2, 2 give a last changing frame of 4.
        std::int32_t previous = -1;
        for (std::size_t k = 0; k < n; ++k) {
            column.m_sequenceFrameList[k] = s[k];
            if (s[k] != previous) lastChanging = static_cast<std::int32_t>(k) + 1;
            previous = s[k];
        }
        if (n > 0) column.firstSetting = s[0];
        frameCount = std::max(frameCount, lastChanging);
    }
    // Lies between 1 and 11, because both loops stop at n and the count starts at 1.
    // readUpdateState clamps to the same range.
    m_frameCount = frameCount;
}

void SequenceController::requestEdit(const SequenceEditBuffer& buffer)
{
    // Only the request is stored; the frames being played stay as they are until applyEditBuffer
    // runs. A second request before sending replaces the first one.
    m_editBuffer = buffer;
    m_clientStateDirty = true;
}

void SequenceController::setPlayHead(double time, float power, bool parentActive)
{
    m_time = time;
    m_power = power;
    m_parentActive = parentActive;
}

// ---- State channels -------------------------------------------------------------------------------

void SequenceController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    // The base class part comes first in the stream, and readUpdateState must start with it too.
    // Frames are not included here; they travel with the link data.
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_playMode);
    stream.write(m_timePerFrame);
    stream.write(m_power);
    stream.write(m_frameCount);
    stream.write(m_time);
}

void SequenceController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    // Values go into locals first, so a stream that ends early leaves the fields of this class
    // untouched, although the base class part has already been read.
    std::uint8_t playMode = 0;
    float timePerFrame = 0.0f, power = 0.0f;
    std::int32_t frameCount = 0;
    double time = 0.0;
    if (!stream.read(playMode) || !stream.read(timePerFrame) || !stream.read(power) || !stream.read(frameCount) ||
        !stream.read(time)) {
        LOG_ERROR("Sequence ", getId(), ": update state ends early");
        return;
    }
    m_playMode = playMode;
    // The same condition as in applyEditBuffer, since this value is a divisor; a bad one leaves
    // the present time in place.
    if (std::isfinite(timePerFrame) && timePerFrame > 0.0f) m_timePerFrame = timePerFrame;
    m_power = power;
    // Keeps the count within the frame arrays: 0 becomes 1 and 20 becomes 11.
    m_frameCount = std::clamp<std::int32_t>(frameCount, 1, static_cast<std::int32_t>(kSequenceFrameCount));
    m_time = std::isfinite(time) ? time : 0.0;
}

void SequenceController::writeControllerLinkData(const ControllerPtr& child, BitStream& stream) const
{
    auto it = m_controllerColumns.find(child.get());
    // Without a column a default one is written (11 settings of 0, first setting 0, index -1), so
    // the data has the same length either way and the reader stays aligned.
    const SequenceControllerColumn column = it != m_controllerColumns.end() ? it->second : SequenceControllerColumn{};
    stream.write(static_cast<std::uint8_t>(kSequenceFrameCount));
    for (std::int32_t setting : column.m_sequenceFrameList) stream.write(setting);
    stream.write(column.firstSetting);
    stream.write(column.index);
}

void SequenceController::readControllerLinkData(const ControllerPtr& child, BitStream& stream)
{
    // Everything is read into a temporary before the column is looked up, so the bytes are
    // consumed even when the child has no column, and a partial read changes nothing.
    SequenceControllerColumn read;
    if (!readFrameList(stream, read.m_sequenceFrameList, [&](std::int32_t& v) { return stream.read(v); }) ||
        !stream.read(read.firstSetting) || !stream.read(read.index))
        return;
    auto it = m_controllerColumns.find(child.get());
    if (!child || it == m_controllerColumns.end()) return;
    // The pointer is not part of the stream, so it is carried over before the whole column is
    // replaced.
    read.controller = it->second.controller;
    it->second = read;
}

void SequenceController::writeJointLinkData(const JointPtr& joint, BitStream& stream) const
{
    const SequenceJointColumn* found = getJointColumn(joint);
    const SequenceJointColumn empty;
    // Refers to the stored column or the default one without copying; both must outlive the writes
    // below.
    const SequenceJointColumn& column = found ? *found : empty;
    stream.write(static_cast<std::uint8_t>(kSequenceFrameCount));
    for (const SequenceFrame& frame : column.m_sequenceFrameList) {
        stream.write(frame.targetAngle);
        stream.write(frame.speed);
    }
    stream.write(column.startAngle);
    stream.write(column.endAngle);
    stream.write(column.index);
    stream.write(column.reverse);
    stream.write(column.revolutions);
    stream.write(column.accumulatedAngle);
    stream.write(column.setPoint);
}

void SequenceController::readJointLinkData(const JointPtr& joint, BitStream& stream)
{
    std::array<SequenceFrame, kSequenceFrameCount> frames{};
    std::int32_t startAngle = 0, endAngle = 0, index = 0, revolutions = 0;
    bool reverse = false;
    double accumulated = 0.0, setPoint = 0.0;
    // The chain stops at the first failed read, and its order must match writeJointLinkData.
    // Frames come as pairs of angle and speed.
    const bool complete =
        readFrameList(stream, frames,
                      [&](SequenceFrame& f) { return stream.read(f.targetAngle) && stream.read(f.speed); }) &&
        stream.read(startAngle) && stream.read(endAngle) && stream.read(index) && stream.read(reverse) &&
        stream.read(revolutions) && stream.read(accumulated) && stream.read(setPoint);
    SequenceJointColumn* column = joint ? jointColumn(joint.get()) : nullptr;
    if (!complete || !column) return;
    // Fields are assigned one by one rather than replacing the column, which keeps its joint
    // pointer and its sound event.
    column->m_sequenceFrameList = frames;
    column->startAngle = startAngle;
    column->endAngle = endAngle;
    column->index = index;
    column->reverse = reverse;
    column->revolutions = revolutions;
    column->accumulatedAngle = accumulated;
    column->setPoint = setPoint;
    // Targets and speeds are not sent. They are cleared because they were computed from the frames
    // just replaced.
    column->pendingTarget = column->target = column->pendingSpeed = column->speed = 0.0;
}

void SequenceController::writeTickState(BitStream& stream) const
{
    stream.write(m_time);
    // The count is cut off at 255 to fit its byte, and the loop below stops at the same number, so
    // the count and the entries agree.
    stream.write(static_cast<std::uint8_t>(std::min<std::size_t>(m_jointColumns.size(), 0xFF)));
    std::size_t written = 0;
    for (const auto& [key, column] : m_jointColumns) {
        if (written++ == 0xFF) break;
        const auto joint = column.joint.lock();
        // A joint that is gone still gets an entry, with id 0, because it was included in the
        // count above.
        stream.write(static_cast<std::uint32_t>(joint ? joint->getId() : 0));
        stream.write(column.revolutions);
        stream.write(column.accumulatedAngle);
        stream.write(column.setPoint);
    }
}

void SequenceController::readTickState(std::int32_t, BitStream& stream)
{
    double time = 0.0;
    std::uint8_t count = 0;
    if (!stream.read(time) || !stream.read(count)) return;
    // A time that is not finite leaves the play head where it is, whereas readUpdateState resets
    // it to 0.
    if (std::isfinite(time)) m_time = time;
    for (std::uint8_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        std::int32_t revolutions = 0;
        double accumulated = 0.0, setPoint = 0.0;
        // Entries applied before the stream ran out stay applied; the remaining joints keep their
        // previous values.
        if (!stream.read(id) || !stream.read(revolutions) || !stream.read(accumulated) || !stream.read(setPoint))
            return;
        // Joints are matched by id, not by position, since the map is ordered by address and that
        // order can differ between machines.
        const JointPtr joint = controllerLinks().getJoint(static_cast<std::int32_t>(id));
        SequenceJointColumn* column = joint ? jointColumn(joint.get()) : nullptr;
        // Skipped only after the entry's values have been read, so the next entry still starts at
        // the right place.
        if (!column) continue;
        column->revolutions = revolutions;
        column->accumulatedAngle = accumulated;
        column->setPoint = setPoint;
    }
}

void SequenceController::writeClientState(BitStream& stream) const
{
    // An entry is an id, a one-byte length and the values. Both the number of entries and the
    // length stop at 255, in line with the bytes that announce them.
    const auto writeLists = [&](const std::map<std::int32_t, std::vector<std::int32_t>>& lists) {
        std::size_t entries = 0;
        for (const auto& [id, values] : lists) {
            if (entries++ == 0xFF) break;
            stream.write(static_cast<std::uint32_t>(id));
            const std::size_t count = std::min<std::size_t>(values.size(), 0xFF);
            stream.write(static_cast<std::uint8_t>(count));
            for (std::size_t k = 0; k < count; ++k) stream.write(values[k]);
        }
    };
    stream.write(m_editBuffer.playMode);
    stream.write(m_editBuffer.timePerFrame);
    // Both entry counts come before the first list, and readClientState reads them together in the
    // same way.
    stream.write(static_cast<std::uint8_t>(std::min<std::size_t>(m_editBuffer.jointFrames.size(), 0xFF)));
    stream.write(static_cast<std::uint8_t>(std::min<std::size_t>(m_editBuffer.controllerFrames.size(), 0xFF)));
    writeLists(m_editBuffer.jointFrames);
    writeLists(m_editBuffer.controllerFrames);
}

void SequenceController::readClientState(BitStream& stream)
{
    // The request is built in a local buffer, so nothing reaches the frames until both groups of
    // lists have been read. The stored m_editBuffer is not touched.
    SequenceEditBuffer buffer;
    std::uint8_t jointEntries = 0, controllerEntries = 0;
    if (!stream.read(buffer.playMode) || !stream.read(buffer.timePerFrame) || !stream.read(jointEntries) ||
        !stream.read(controllerEntries))
        return;
    const auto readLists = [&](std::uint8_t entries, std::map<std::int32_t, std::vector<std::int32_t>>& lists) {
        for (std::uint8_t e = 0; e < entries; ++e) {
            std::uint32_t id = 0;
            std::uint8_t count = 0;
            if (!stream.read(id) || !stream.read(count)) return false;
            // If an id occurs twice, the later list replaces the earlier one. Ids that match no
            // connected output have no effect, because applyEditBuffer walks its own columns and
            // looks them up here.
            std::vector<std::int32_t>& values = lists[static_cast<std::int32_t>(id)];
            // The one-byte length limits a list to 255 values; applyEditBuffer uses the first 11
            // of them.
            values.resize(count);
            for (std::int32_t& value : values)
                if (!stream.read(value)) return false;
        }
        return true;
    };
    if (!readLists(jointEntries, buffer.jointFrames) || !readLists(controllerEntries, buffer.controllerFrames)) {
        LOG_WARNING_REMOTE("Sequence ", getId(), ": edit request ends early and is dropped");
        return;
    }
    applyEditBuffer(buffer);
    // Follows the edit so that the new settings are marked as changed.
    markChanged();
}

void SequenceController::saveJson(Json::Value& object) const
{
    // The frame count and frame speeds are not saved, because applyEditBuffer works them out again
    // from the frames and the time per frame.
    object["playMode"] = static_cast<Json::UInt>(m_playMode);
    object["timePerFrame"] = m_timePerFrame;
    Json::Value joints(Json::arrayValue);
    for (const auto& [key, column] : m_jointColumns) {
        const auto joint = column.joint.lock();
        if (!joint) continue;
        Json::Value entry;
        entry["id"] = joint->getId();
        entry["startAngle"] = column.startAngle;
        entry["endAngle"] = column.endAngle;
        entry["index"] = column.index;
        entry["reverse"] = column.reverse;
        Json::Value frames(Json::arrayValue);
        // Changes are saved rather than sums: stored angles 90, 90, 45 are written as 90, 0, -45,
        // although the key reads targetAngle. loadJsonMapped reads them back as changes, so both
        // methods must keep to this meaning.
        for (std::int32_t delta : getJointFrameDeltas(joint)) {
            Json::Value frame;
            frame["targetAngle"] = delta;
            frames.append(frame);
        }
        entry["frames"] = frames;
        joints.append(entry);
    }
    object["joints"] = joints;
    Json::Value controllers(Json::arrayValue);
    for (const auto& [key, column] : m_controllerColumns) {
        const auto controller = column.controller.lock();
        if (!controller) continue;
        Json::Value entry;
        entry["id"] = controller->getId();
        entry["index"] = column.index;
        Json::Value frames(Json::arrayValue);
        for (std::int32_t setting : column.m_sequenceFrameList) {
            Json::Value frame;
            // A piston entry holds the setting itself, not a change from the previous frame.
            frame["setting"] = setting;
            frames.append(frame);
        }
        entry["frames"] = frames;
        controllers.append(entry);
    }
    object["controllers"] = controllers;
}

void SequenceController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    // Maps the current ids to the connected objects themselves, so that this load and a creation
    // import share the code in loadJsonMapped.
    ControllerIdMap controllers;
    JointIdMap joints;
    for (const ControllerPtr& child : m_controllerList) controllers[child->getId()] = child;
    for (const JointPtr& joint : m_jointList) joints[joint->getId()] = joint;
    loadJsonMapped(object, controllers, joints);
}

void SequenceController::loadJsonMapped(const Json::Value& object, const ControllerIdMap& mapIdToController,
                                        const JointIdMap& mapIdToJoint)
{
    const auto intOf = [](const Json::Value& value, const char* key, std::int32_t fallback) {
        // A value that is not an object cannot be indexed by name, so a null value stands in for
        // its member. A missing or non-integer member then yields the fallback instead of an
        // error.
        const Json::Value& member = value.isObject() ? value[key] : Json::Value::nullSingleton();
        return member.isInt() ? member.asInt() : fallback;
    };
    SequenceEditBuffer buffer;
    // Limits the mode to what a byte can hold before the cast: 300 becomes 255 and -5 becomes 0,
    // where a plain cast would wrap around.
    buffer.playMode = static_cast<std::uint8_t>(std::clamp(intOf(object, "playMode", 0), 0, 0xFF));
    const Json::Value& timePerFrame = object["timePerFrame"];
    // Zero marks a missing or non-numeric time. applyEditBuffer refuses it, so the present time
    // per frame stays in use.
    buffer.timePerFrame = timePerFrame.isNumeric() ? timePerFrame.asFloat() : 0.0f;

    for (const Json::Value& entry : object["joints"]) {
        const std::int32_t id = intOf(entry, "id", -1);
        // -1 is also the fallback for a missing id, so both cases end here. Only this entry is
        // skipped; the rest of the file is still loaded.
        if (id == -1) {
            ::assertFailed("id != -1", ::logSourceName(__FILE__), __LINE__);
            LOG_ERROR("SequenceController connected to non existing joint");
            continue;
        }
        auto found = mapIdToJoint.find(id);
        if (found == mapIdToJoint.end() || !found->second) {
            ::assertFailed("map_pair_itr != connections->mapIdToJoint->end()", ::logSourceName(__FILE__), __LINE__);
            LOG_ERROR("Missing joint!");
            continue;
        }
        SequenceJointColumn& column = ensureJointColumn(found->second);
        column.startAngle = intOf(entry, "startAngle", 0);
        column.endAngle = intOf(entry, "endAngle", 0);
        column.index = intOf(entry, "index", 0);
        // A truth value, or an integer as creation files write it (any value but 0 is true).
        const Json::Value& reverse = entry["reverse"];
        column.reverse = reverse.isBool() ? reverse.asBool() : reverse.isIntegral() && reverse.asLargestInt() != 0;
        // Keyed by the object's present id, not the saved one: if saved id 12 maps to an object
        // with id 57, the list goes under 57, which is the id applyEditBuffer will look for.
        std::vector<std::int32_t>& deltas = buffer.jointFrames[found->second->getId()];
        std::size_t k = 0;
        for (const Json::Value& frame : entry["frames"]) {
            const std::int32_t value = intOf(frame, "targetAngle", 0);
            // Holds the plain change from the file until applyEditBuffer writes the summed angle
            // over it. The bound protects the array, while the buffer below takes the extra values
            // too.
            if (k < kSequenceFrameCount) column.m_sequenceFrameList[k].targetAngle = value;
            ++k;
            deltas.push_back(value);
        }
    }
    for (const Json::Value& entry : object["controllers"]) {
        const std::int32_t id = intOf(entry, "id", -1);
        if (id == -1) {
            ::assertFailed("id != -1", ::logSourceName(__FILE__), __LINE__);
            LOG_ERROR("SequenceController connected to non existing controller");
            continue;
        }
        auto found = mapIdToController.find(id);
        if (found == mapIdToController.end() || !found->second) {
            ::assertFailed("map_pair_itr != connections->mapIdToController->end()", ::logSourceName(__FILE__), __LINE__);
            LOG_ERROR("Missing controller!");
            continue;
        }
        auto [it, inserted] = m_controllerColumns.try_emplace(found->second.get());
        if (inserted) it->second.controller = found->second;
        // A missing index keeps the one the column already has, which is -1 for a column just made
        // here.
        it->second.index = intOf(entry, "index", it->second.index);
        std::vector<std::int32_t>& settings = buffer.controllerFrames[found->second->getId()];
        std::size_t k = 0;
        for (const Json::Value& frame : entry["frames"]) {
            const std::int32_t value = intOf(frame, "setting", 0);
            if (k < kSequenceFrameCount) it->second.m_sequenceFrameList[k] = value;
            ++k;
            settings.push_back(value);
        }
    }
    // The loaded values become the pending edit. Play mode, time per frame, speeds and frame count
    // take effect once that edit is passed to applyEditBuffer.
    requestEdit(buffer);
}
