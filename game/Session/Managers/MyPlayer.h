/*
 * Abstract apart from its destructor: a concrete player must supply set-up, clean-up and every
 * tick and frame step, and can be deleted through a pointer to this type.
 */
#pragma once
// The local player: camera, character control and first-person view.
#include <cstdint>
#include "game/States/GameState.h"

class MyPlayer {
public:
    virtual ~MyPlayer() = default;
    virtual void initialize() = 0;
    virtual void cleanup() = 0;
    virtual void onGameTick(std::uint32_t ticks) = 0;
    virtual void synchronizedUpdate(float dt) = 0;
    virtual void preRender(float dt) = 0;
    virtual void update(float dt) = 0;
    virtual void synchronize(std::uint32_t ticks) = 0;
    virtual Vec3f characterPosition() const = 0;
    virtual Mat4f viewMatrix() const = 0;
};
