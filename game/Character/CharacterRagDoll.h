#pragma once
// The rag doll as the animated character drives it: built from a seat's definition over the
// character's skeleton, kept in the client physics world while the character sits, and written
// into the bones every frame instead of the animations.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AnimatedMesh;
struct Transform;

class CharacterRagDoll {
public:
    virtual ~CharacterRagDoll() = default;

    // Builds the bodies of the named definition (the male or female set) for the mesh's
    // skeleton; a definition that cannot be used is reported and gives no bodies.
    virtual void load(const std::shared_ptr<AnimatedMesh>& mesh, const Transform& baseTransform, const std::string& name,
                      bool male, std::uint32_t parameter) = 0;
    virtual void addToWorld() = 0;
    virtual void removeFromWorld() = 0;
    virtual void applyToSkeleton() = 0;
};

// Makes an empty rag doll; may throw std::bad_alloc.
using CharacterRagDollFactory = std::function<std::shared_ptr<CharacterRagDoll>()>;
