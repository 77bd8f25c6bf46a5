#include "camera.glsl"
#include "frame.glsl"
#pragma sampler_state(0, 3)
// Ground clutter (grass, pebbles), one instanced draw per mesh and cell. The mesh is four times
// its seen size: it is scaled by a quarter across and a quarter of its kind's height up. Each
// instance is three records: CD0 the ground point and the kind's height, CD1 the ground normal
// and the kind's scale variance, CD2 the clutter index (the texture slice), the tint (the ground's
// packed colour for vegetation, white otherwise), the kind's flags and the distance of its
// density ring, towards which the instance shrinks away so rings never pop.

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 5) in vec2 inTexCoord;
layout(location = 15) in vec4 inPlace;    // x, y, ground height, kind height
layout(location = 2) in vec4 inGround;    // normal x, y, z, scale variance
layout(location = 3) in vec4 inKind;      // index, tint bits, flag bits, ring distance
layout(location = 0) out vec3 vNormal;
layout(location = 1) flat out vec3 vTint;
layout(location = 2) out vec3 vTexCoord;

const uint kGroundNormal = 0x1u;
const uint kWind = 0x2u;
const uint kSlopeSkew = 0x4u;
const uint kSlopeRotate = 0x8u;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

void mainVS()
{
    uint tint = floatBitsToUint(inKind.y);
    uint flags = floatBitsToUint(inKind.z);
    vec3 ground = normalize(inGround.xyz);
    float turn = hash(inPlace.xy) * 6.2831853;
    float size = 1.0 + (hash(inPlace.yx + 7.0) * 2.0 - 1.0) * inGround.w;
    // Shrinks over the last 8 units of its ring.
    float away = length(inPlace.xy - cameraPosition.xy);
    size *= clamp((inKind.w - away) / 8.0, 0.0, 1.0);
    vec3 local = vec3(inPosition.xy * 0.25, inPosition.z * 0.25 * inPlace.w) * size;
    local.xy = mat2(cos(turn), sin(turn), -sin(turn), cos(turn)) * local.xy;
    if ((flags & kWind) != 0u)
        local.xy += vec2(0.6, 0.3) * sin(frameTime.x * 1.7 + inPlace.x * 0.35 + inPlace.y * 0.21) * 0.12 * local.z;
    if ((flags & (kSlopeSkew | kSlopeRotate)) != 0u && ground.z > 0.1)
        local.z -= (ground.x * local.x + ground.y * local.y) / ground.z;
    vec3 world = vec3(inPlace.xy, inPlace.z) + local;
    vec3 normal = (flags & kGroundNormal) != 0u ? ground : inNormal;
    vNormal = mat3(view) * normal;
    vTint = vec3(tint & 0xffu, (tint >> 8) & 0xffu, (tint >> 16) & 0xffu) / 255.0;
    vTexCoord = vec3(inTexCoord, inKind.x);
    gl_Position = projection * (view * vec4(world, 1.0));
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2DArray clutterTextures;
layout(location = 0) in vec3 vNormal;
layout(location = 1) flat in vec3 vTint;
layout(location = 2) in vec3 vTexCoord;
layout(location = 0) out vec4 outColour;
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec4 outMaterial;

void mainPS()
{
    vec4 texel = texture(clutterTextures, vTexCoord);
    if (texel.a < 0.5)
        discard;
    // A little brighter than the ground under it, so the tufts read against it.
    outColour = vec4(clamp(texel.rgb * vTint * 1.25, 0.0, 1.0), 1.0);
    outNormal = vec4(packNormal(normalize(vNormal)), 0.0, 0.0);
    outMaterial = vec4(0.0);
}
#endif
