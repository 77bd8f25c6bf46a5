#pragma once
// The scripting runtime of the session.
#include <cstdint>

class LuaManager {
public:
    virtual ~LuaManager() = default;
    virtual void initialize(bool server) = 0;
    // Creates and destroys script instances and delivers received script data.
    virtual void update() = 0;
    virtual void fixedUpdate() = 0;
    virtual void clientUpdate(float dt) = 0;
};
