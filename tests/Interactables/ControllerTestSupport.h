/*
 * Lets a test run controllers without a full object world by replacing the globals they reach out
 * to. FakeLinks installs itself as the global link provider and answers from its maps, so an
 * object has to be added before a controller can find it by id. HookRecorder does the same for
 * three global hooks and keeps what they were called with. Both save what they displace and
 * restore it when destroyed, so nested instances must end in the reverse order of their creation,
 * as locals do. The stream helpers carry written state to a reader, which is how the tests play
 * both ends of a connection.
 */
#pragma once
// Helpers of the controller tests: controllers made as the registry makes them, a fake object
// world for the links (joints, playback tick, render registry) and recorders for the HUD and
// audio hooks.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

namespace controllertest {

// The self pointer is set in a second step because no shared pointer to the object exists while
// its constructor runs.
template <typename T>
std::shared_ptr<T> make(std::uint32_t id)
{
    auto controller = std::make_shared<T>(id);
    controller->setSelf(controller);
    return controller;
}

// A logic input whose output the test sets.
class SwitchStub : public ControllerBase {
public:
    explicit SwitchStub(std::uint32_t id) : ControllerBase(id) {}
    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
    // Both outputs come straight from the flag, so a change shows at once, with no evaluate or
    // commit in between.
    bool isActive() const override { return on; }
    float getPower() const override { return on ? 1.0f : 0.0f; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_Logic; }
    bool on = false;
};

// A joint as the controllers see it: a connection type, the controller driving it, a body A.
class TestJoint : public NetObj {
public:
    TestJoint(std::int32_t id, std::uint32_t connectionType) : NetObj(id), connectionType(connectionType) {}
    NetObjType getNetObjType() const override { return NetObjType::Joint; }
    // The type id stays the same whatever connection type is passed in; tests vary the connection
    // type alone.
    NetObjTypeId getTypeId() const override { return NetObjTypeId::RotationalJoint; }
    std::uint32_t connectionType;
    // The driver is the controller that moves the joint, while the hosted one sits on it. They are
    // set through separate calls and do not affect each other.
    std::shared_ptr<ControllerBase> driver;
    std::shared_ptr<ControllerBase> hosted;
    // Either body may stay null, and the getters pass that null on to the controller.
    std::shared_ptr<RigidBody> bodyA;
    std::shared_ptr<RigidBody> bodyB;
    Vec3i position;
};

class FakeLinks : public ControllerLinks {
public:
    // The object's address becomes the global, so it has to stay where it is for as long as it
    // lives.
    FakeLinks() : m_previous(g_pControllerLinks) { g_pControllerLinks = this; }
    ~FakeLinks() override { g_pControllerLinks = m_previous; }

    template <typename T>
    std::shared_ptr<T> add(std::uint32_t id)
    {
        auto controller = make<T>(id);
        // Adding a second controller with the same id replaces the first in the map. A test that
        // needs two ends with one id makes the other with make, outside the map.
        controllers[controller->getId()] = controller;
        return controller;
    }
    std::shared_ptr<TestJoint> addJoint(std::int32_t id, std::uint32_t connectionType = 4)
    {
        auto joint = std::make_shared<TestJoint>(id, connectionType);
        joints[id] = joint;
        return joint;
    }

    std::shared_ptr<ControllerBase> getController(std::int32_t id) override
    {
        // A find instead of the index operator, so that asking for an unknown id gives null and
        // leaves no empty entry behind.
        auto it = controllers.find(id);
        return it == controllers.end() ? nullptr : it->second;
    }
    // No parts exist in this world. Tests that host a controller on a part use a registry session
    // instead.
    std::shared_ptr<ChildShape> getChildShape(std::int32_t) override { return nullptr; }
    std::shared_ptr<NetObj> getJoint(std::int32_t id) override
    {
        auto it = joints.find(id);
        return it == joints.end() ? nullptr : it->second;
    }
    // The cast is unchecked, so the argument has to be a TestJoint. Removing const lets the
    // getters and the setters share this one helper.
    static TestJoint& j(const NetObj& joint) { return const_cast<TestJoint&>(static_cast<const TestJoint&>(joint)); }
    std::uint32_t getJointConnectionType(const NetObj& joint) override { return j(joint).connectionType; }
    void setJointController(NetObj& joint, const std::shared_ptr<ControllerBase>& controller) override
    {
        j(joint).driver = controller;
    }
    void setJointHostedController(NetObj& joint, const std::shared_ptr<ControllerBase>& controller) override
    {
        // The old controller is unhosted before the new one is stored, so two controllers do not
        // claim one joint. Passing null just detaches.
        if (j(joint).hosted) j(joint).hosted->_setHostJoint(nullptr);
        j(joint).hosted = controller;
        // The controller needs a shared pointer, but the call brings a reference, so the joint is
        // fetched from the map by its id. A joint that was not added there would be handed over as
        // null.
        if (controller) controller->_setHostJoint(joints[joint.getId()]);
    }
    std::shared_ptr<RigidBody> getJointBodyA(const NetObj& joint) override { return j(joint).bodyA; }
    std::shared_ptr<RigidBody> getJointBodyB(const NetObj& joint) override { return j(joint).bodyB; }
    Uuid getJointShapeUuid(const NetObj&) override { return {}; }
    Vec3i getJointPosition(const NetObj& joint) override { return j(joint).position; }
    btTransform getJointWorldTransform(const NetObj&) override { return btTransform::getIdentity(); }
    btTransform getJointLocalTransform(const NetObj&) override { return btTransform::getIdentity(); }
    // Removals are kept by id for a test to check, while the two add calls below are ignored.
    void removeControllerRender(std::uint16_t, std::int32_t id) override { removedFromRender.push_back(id); }
    void addChildShapeRender(std::uint16_t, const std::shared_ptr<ChildShape>&) override {}
    void addJointRender(std::uint16_t, const std::shared_ptr<NetObj>&) override {}
    std::uint32_t getPlaybackTick() override { return playbackTick; }

    // The maps own their objects until the FakeLinks goes. By then the destructor body has already
    // restored the previous global, so controllers dying with the maps do not reach this object
    // through it.
    std::map<std::int32_t, std::shared_ptr<ControllerBase>> controllers;
    std::map<std::int32_t, std::shared_ptr<TestJoint>> joints;
    std::vector<std::int32_t> removedFromRender;
    // Set by the test to choose which received tick the controllers show on their next game tick.
    std::uint32_t playbackTick = 0;

private:
    ControllerLinks* m_previous;
};

// Records what the controllers show on the HUD and play, while it lives.
class HookRecorder {
public:
    // The current hooks are copied in the initializer list, before the body overwrites them. The
    // new ones capture this, so the recorder must not be copied or moved.
    HookRecorder() : m_alert(controllerAlertHook), m_play(controllerPlayAudioHook), m_gui(controllerOpenGuiHook)
    {
        controllerAlertHook = [this](const std::string& text, float seconds) {
            alerts.push_back(text);
            alertSeconds.push_back(seconds);
        };
        controllerPlayAudioHook = [this](const std::string& name, const Vec3f& position, const Vec3f&, bool) {
            // Name and position are stored at the same index of two lists; the other arguments are
            // dropped.
            sounds.push_back(name);
            soundPositions.push_back(position);
        };
        controllerOpenGuiHook = [this](std::shared_ptr<ControllerBase> controller) {
            // The list holds shared pointers, so an opened controller lives at least as long as
            // the recorder.
            opened.push_back(controller);
            return true;
        };
    }
    ~HookRecorder()
    {
        controllerAlertHook = m_alert;
        controllerPlayAudioHook = m_play;
        controllerOpenGuiHook = m_gui;
    }

    std::vector<std::string> alerts;
    std::vector<float> alertSeconds;
    std::vector<std::string> sounds;
    std::vector<Vec3f> soundPositions;
    std::vector<std::shared_ptr<ControllerBase>> opened;

private:
    decltype(controllerAlertHook) m_alert;
    decltype(controllerPlayAudioHook) m_play;
    decltype(controllerOpenGuiHook) m_gui;
};

// The bytes a stream holds, for comparing frames.
inline std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return std::vector<std::uint8_t>(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
}

// A copy of the written bits, ready to read.
inline BitStream readerOf(const BitStream& stream)
{
    // The copy is rewound and the source is left alone, so one written stream can be read by
    // several receivers.
    BitStream copy = stream;
    copy.resetReadPointer();
    return copy;
}

}  // namespace controllertest
