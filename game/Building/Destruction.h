#pragma once
// The local player's removal preview. Holding the attack input for more than 0.35 s on a part, a
// joint or a lift removes it; a press on a block of a body starts a rectangle over that block
// face, which follows the cursor and is removed as a whole on release. It shows the rectangle,
// plays a resize sound that follows its size, reports the hold's progress and raises character
// events for the animations. It changes nothing itself: it queues requests for the server.
//
// update runs on the session's simulation chore; synchronize and preRender on the main thread
// after the chore has been joined.
#include <cstdint>
#include <functional>
#include <memory>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/Aligned16.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "game/Building/BuildGrid.h"

class AudioEventInterface;
class ChildShape;
class Joint;
class RigidBody;
struct RaycastResult;

class Destruction : public Aligned16Base {
public:
    static constexpr float kHoldSeconds = 0.35f;
    // targetKind while a hold is timed, and while none is.
    static constexpr std::uint8_t kHolding = 4;
    static constexpr std::uint8_t kNoTarget = 1;

    using EventCallback = std::function<void(ECharacterEvent)>;
    // The HUD's removal progress, 0 at the start of a hold and 1 at its end.
    using ProgressCallback = std::function<void(float)>;

    Destruction();
    virtual ~Destruction();
    Destruction(const Destruction&) = delete;
    Destruction& operator=(const Destruction&) = delete;

    // The player's attack and create states (0 up, 1 pressed, 2 held, 3 released); true when the
    // removal preview took the input this tick, so that the build preview does not see it.
    bool update(const std::int32_t* attackState, const std::int32_t* createState, const RaycastResult& ray, float dt);
    // The per-frame update of the synchronized phase has nothing to do.
    virtual void synchronizedUpdate(float dt) {}
    virtual void synchronize();
    void preRender();

    void setEventCallback(EventCallback callback) { m_eventCallback = std::move(callback); }
    void setProgressCallback(ProgressCallback callback) { m_progressCallback = std::move(callback); }
    void setSelectedItem(const ItemData& item) { m_selectedItem = item; }

    const BlockFaceSelection& getSelection() const { return m_selection; }
    std::int32_t getInputState() const { return m_iInputState; }
    std::uint8_t getTargetKind() const { return m_uTargetKind; }
    float getHoldTime() const { return m_fHoldTime; }
    const btTransform& getBodyTransform() const { return m_bodyTransform; }
    // Releases the resize sound (the player's clean-up).
    void releaseSound();

private:
    bool act(std::int32_t state, const RaycastResult& ray, float dt);
    bool dragBlockRegion(std::int32_t state, const RaycastResult& ray);
    bool holdRemovePart(const RaycastResult& ray, float dt);
    bool holdRemoveJoint(const RaycastResult& ray, float dt);
    bool holdRemoveLift(const RaycastResult& ray, float dt);
    // The first tick of a hold raises the start event; every tick reports the progress.
    void advanceHold(float dt, bool raiseEvents);
    // Starts timing the object the ray names.
    void holdNewTarget(const RaycastResult& ray);
    bool isHeldTarget(const RaycastResult& ray) const;
    void sendRemoveShape(const RigidBody& body, const ChildShape& shape);
    void sendRemoveJoint(const Joint& joint);
    void sendRemoveRegion();
    void raise(ECharacterEvent event) const;

    EventCallback m_eventCallback;
    ProgressCallback m_progressCallback;
    BlockFaceSelection m_selection;
    btTransform m_bodyTransform = btTransform::getIdentity();
    std::int32_t m_iInputState = 0;
    ItemData m_selectedItem;
    std::int32_t m_targetIds[4] = {0, 0, 0, 0};
    std::uint8_t m_uTargetKind = kNoTarget;
    float m_fHoldTime = 0.0f;
    std::shared_ptr<AudioEventInterface> m_resizeSound;
    std::int64_t m_lastVolume = 1;
};
