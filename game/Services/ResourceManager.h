#pragma once
// Textures, meshes and other loaded resources, at the texture quality of the settings.
#include <cstdint>

class ResourceManager {
public:
    virtual ~ResourceManager() = default;
    virtual void update() = 0;
    virtual void cleanup() = 0;
    virtual std::int32_t getTextureQuality() const = 0;
    // Loaded textures are reloaded at the new quality.
    virtual void setTextureQuality(std::int32_t quality) = 0;
};
