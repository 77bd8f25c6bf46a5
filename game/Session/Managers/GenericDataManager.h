#pragma once
// Generic data chunks received from the server.
#include <cstdint>

class GenericDataManager {
public:
    virtual ~GenericDataManager() = default;
    virtual bool hasKey(std::uint64_t key) const = 0;
    virtual void synchronize() = 0;
};
