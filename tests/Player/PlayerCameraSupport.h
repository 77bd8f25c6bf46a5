#pragma once
// Helpers of the camera tests: settings and a game-tick clock per test, a recording effect
// manager, and a client physics world with static walls.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Physics/PhysicsTestSupport.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Physics/Physics.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "game/Session/TickGlobals.h"
#include "game/Settings/GameSettings.h"

namespace cameratest {

// Fresh settings (nothing stored) and a clock at tick 0 with no remainder and one tick run.
class CameraTest : public ::testing::Test {
protected:
    CameraTest() { setClock(0, 0.0f, 1); }
    ~CameraTest() override { setClock(0, 0.0f, 0); }

    static void setClock(std::uint32_t tick, float remainder, std::uint32_t ticksThisFrame)
    {
        g_uCurrentTick = tick;
        g_fTickRemainder = remainder;
        g_uTicksThisFrame = ticksThisFrame;
    }

    GameSettings settings;
};

class RecordingEffect : public Effect {
public:
    void start() override { ++starts; }
    void setPosition(const Vec3f& p) override { positions.push_back(p); }
    void destroy() override { ++destroys; }

    int starts = 0;
    int destroys = 0;
    std::vector<Vec3f> positions;
};

class RecordingEffectManager : public EffectManager {
public:
    void initialize() override {}
    void preRender(float) override {}
    void synchronize() override {}
    void setParticlesEnabled(bool) override {}
    bool areParticlesEnabled() const override { return true; }
    std::shared_ptr<Effect> createEffect(const std::string& name) override
    {
        names.push_back(name);
        effects.push_back(std::make_shared<RecordingEffect>());
        return effects.back();
    }

    std::vector<std::string> names;
    std::vector<std::shared_ptr<RecordingEffect>> effects;
};

// The client physics facade over one world; walls are static boxes.
class ClientPhysics {
public:
    ClientPhysics()
    {
        g_physicsTickState = PhysicsTickState{};
        base.initWorld();
        physics.m_pBase = &base;
    }

    // A static box spanning min..max.
    physicstest::Ground& addWall(const btVector3& min, const btVector3& max)
    {
        walls.push_back(std::make_unique<physicstest::Ground>(base, (max - min) * 0.5f, (max + min) * 0.5f));
        return *walls.back();
    }

    PhysicsBase base{4096};
    Physics physics;
    std::vector<std::unique_ptr<physicstest::Ground>> walls;
};

}  // namespace cameratest
