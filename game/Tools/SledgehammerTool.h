#pragma once
// The sledgehammer: the Create input swings in an alternating two-swing combo, the Attack input
// raises a guard. A swing tests its hit once its first-person clip has run kHitTime; a hit pauses
// the swing briefly (hit-stop) and sends one hit record (153). The server decides what the hit
// does; the client only names the target, the point and the swing's direction.
#include <array>
#include <functional>
#include <string>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Network/RequestRecords.h"
#include "game/Tools/ClientToolBase.h"

struct RaycastResult;

class SledgehammerTool : public ClientToolBase {
public:
    static constexpr float kHitTime = 0.14f;
    static constexpr float kHitStop = 0.075f;
    // A swing may be queued from this far into the current one.
    static constexpr float kQueueAfter = 0.25f;
    // The hammer reaches a third of the use ray.
    static constexpr float kReachFraction = 0.33333334f;
    static constexpr float kArmedBelow = 1.1920929e-07f;
    static constexpr std::array<const char*, 2> kSwingRoles{"sledgehammer_attack1", "sledgehammer_attack2"};
    static constexpr std::array<const char*, 2> kExitRoles{"sledgehammer_exit1", "sledgehammer_exit2"};

    // What the tool reaches outside itself; unset members go to the session's services.
    struct Services {
        std::function<void(const std::string&)> playSound;
        // Effect name, world position, hit normal.
        std::function<void(const std::string&, const btVector3&, const btVector3&)> playEffect;
        // The length of a clip in seconds (0 when unknown).
        std::function<float(const std::string&)> clipLength;
        // Where hit records go; unset: the client event queues.
        std::function<void(const HitRecord&)> sendHit;
    };

    SledgehammerTool();
    explicit SledgehammerTool(Services services);

    void synchronizedUpdate(float dt) override;
    void update(float dt) override;
    bool onToolStateEvent(const ToolStateEvent& event) override;
    bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float dt) override;
    void onUnequip() override;

    // The record a hit on the ray's target makes; false when nothing may be hit (too far, or the
    // target is gone).
    static bool makeHitRecord(const RaycastResult& ray, HitRecord& record, std::string& effect);

    float cooldown() const { return m_fCooldown; }
    float hitStop() const { return m_fHitStop; }
    bool isHitPending() const { return m_bHitPending; }
    bool isSwingQueued() const { return m_bSwingQueued; }
    std::int32_t attackIndex() const { return m_iAttackIndex; }
    float attackDuration(std::size_t index) const { return m_attackDurations[index]; }

private:
    bool isArmed() const { return m_fCooldown <= kArmedBelow; }
    bool hit(const RaycastResult& ray);
    void startSwing(std::int32_t index);
    void playSound(const std::string& name) const;
    ToolAnimationController::ToolAnimation makeAnimation(const std::string& clip) const;
    void fillThirdPerson();
    void fillFirstPerson();

    Services m_services;
    std::array<float, 2> m_attackDurations{0.0f, 0.0f};
    float m_fCooldown = 0.0f;
    float m_fHitStop = 0.0f;
    bool m_bHitPending = false;
    bool m_bSwingQueued = false;
    std::int32_t m_iAttackIndex = 0;
};
