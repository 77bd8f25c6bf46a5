#pragma once
// The shape database's record of one kind of block or part, and the flag bits it carries.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <json/value.h>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

enum ShapeFlag : std::uint32_t {
    ShapeFlag_Box = 0x1,
    ShapeFlag_Cylinder = 0x2,
    ShapeFlag_Hull = 0x4,
    ShapeFlag_Block = 0x8,
    ShapeFlag_Joint = 0x10,
    ShapeFlag_Bearing = 0x20,
    ShapeFlag_Spring = 0x40,
    // 0x80 is never set by the loader; the joint-type query treats it as not implemented.
    ShapeFlag_Unimplemented = 0x80,
    ShapeFlag_Piston = 0x100,
    ShapeFlag_Engine = 0x200,
    ShapeFlag_Steering = 0x400,
    ShapeFlag_Seat = 0x800,
    ShapeFlag_Thruster = 0x1000,
    ShapeFlag_Controller = 0x2000,
    ShapeFlag_Button = 0x4000,
    ShapeFlag_Sensor = 0x8000,
    ShapeFlag_Lever = 0x10000,
    ShapeFlag_Radio = 0x20000,
    ShapeFlag_Horn = 0x40000,
    ShapeFlag_Tone = 0x80000,
    ShapeFlag_Logic = 0x100000,
    ShapeFlag_Timer = 0x200000,
    ShapeFlag_PointLight = 0x400000,
    ShapeFlag_SpotLight = 0x800000,
    ShapeFlag_Preview = 0x1000000,
    ShapeFlag_Chest = 0x2000000,
    ShapeFlag_Scripted = 0x4000000,
    ShapeFlag_SimpleInteractive = 0x8000000,
};

// Any of these bits makes an entry an interactable part.
constexpr std::uint32_t kInteractableFlagMask = 0xFFFFFFE0u;
constexpr std::uint32_t kCollisionFlagMask = ShapeFlag_Box | ShapeFlag_Cylinder | ShapeFlag_Hull;

enum JointType : std::int32_t {
    JointType_Null = 0,
    JointType_Bearing = 1,
    JointType_Spring = 2,
    JointType_Piston = 3,
};

// Where an entry came from; the loader does not read it back.
enum ShapeSource : std::int32_t {
    ShapeSource_GameData = 0,
    ShapeSource_BlockMod = 2,
};

enum BlockMaterialKind : std::uint8_t {
    BlockMaterial_Opaque = 1,
    BlockMaterial_Glass = 3,
    BlockMaterial_Alpha = 4,
};

struct ShapeEntry {
    Uuid m_uuid;
    std::int32_t m_rotationSet = 0;
    std::uint32_t m_flags = 0;
    // 0xFFBBGGRR.
    std::uint32_t m_color = 0xFFFFFFFFu;
    std::uint8_t m_materialKind = 0;
    float m_density = 500.0f;
    // Cells.
    float m_margin = 0.16f;
    glm::quat m_previewRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    std::uint8_t m_tiling = 0;
    std::int32_t m_qualityLevel = 3;
    Json::Value m_renderable;
    std::string m_physicsMaterial;
    std::uint8_t m_stickyFaces = 0x3F;
    // Box and hull: cells (x, y, z). Cylinder: (diameter, depth, axis index).
    Vec3i m_size{1, 1, 1};
    // Hull points normalised to the half size.
    std::vector<glm::vec3> m_hullPoints;
    Json::Value m_typeData;
    std::int32_t m_source = ShapeSource_GameData;
};

// One per block index; index 0 is all zero and belongs to no block.
struct BlockInfo {
    std::int32_t qualityLevel = 0;
    std::uint8_t materialKind = 0;
    std::int32_t textureIndex = 0;
    // 0..14: material kind base (opaque 0, alpha 5, glass 10) plus tiling step (1:0 2:1 4:2 8:3 16:4).
    std::int32_t materialGroup = 0;
};
