#pragma once
// Script data chunks received from the server.
#include <cstdint>

class ScriptDataManager {
public:
    virtual ~ScriptDataManager() = default;
    virtual bool hasBlob(std::uint64_t key) const = 0;
    virtual void synchronize() = 0;
};
