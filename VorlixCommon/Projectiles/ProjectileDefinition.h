#pragma once
// One kind of projectile as the database defines it.
#include <string>

class ProjectileInstanceBatch;

struct ProjectileDefinition {
    std::string name;
    std::string effect;  // particle system started at the hit
    std::string effectMaterial = "Default";  // physics material of the hit sound
    float mass = 1.0f;
    float friction = 0.5f;  // [0, 1]
    float radius = 0.125f;  // world units
    float audioMass = 250.0f;
    float spin = 0.0f;  // revolutions per second about the mesh's Y axis
    ProjectileInstanceBatch* batch = nullptr;
};
