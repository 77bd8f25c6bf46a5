#pragma once
// The renderer's registry of object transforms, keyed by object id.
#include <cstdint>

class TransformManager {
public:
    virtual ~TransformManager() = default;
};
