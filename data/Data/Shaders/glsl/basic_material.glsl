#include "camera.glsl"
#include "frame.glsl"
#include "block_faces.glsl"
// Blocks of the basic materials. Vertex words after the position are kept as raw bits: instance
// value, face code (the face's axis and sign in the top five bits), render attribute and colour
// (red in the low byte). GBUFFER writes colour and view-space normal; SHADOW_PASS draws depth only.
// INSTANCE_MATRIX places each instance by the world matrix rows of its instance record instead of
// the world constants. TRANSFORM_BUFFER places each vertex by the custom transform its instance
// value names (merged block grids of many bodies in one buffer). The visualisation entries draw
// the tools' ghosts of block grids (a lift's load, a highlighted creation, a weld preview).
// With CUSTOM_TILING a face samples its block's slice (the render attribute) of the texture
// arrays of its tiling class, planar on the face's axis: CB_TILING's x is 4 / tiling, so the
// texture spans tiling blocks of 0.25 units. The colour tints the texture; a class without arrays
// (nothing bound) shows the colour alone.
#pragma sampler_state(0, 3)

layout(std140, binding = 7) uniform CB_WORLD
{
    mat4 world;
};

#ifdef TRANSFORM_BUFFER
#include "transforms.glsl"
#endif

#ifdef CUSTOM_TILING
layout(std140, binding = 2) uniform CB_TILING
{
    vec4 tiling;
};
#endif

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec3 inWords;
layout(location = 0) out vec3 vNormal;
layout(location = 1) out vec3 vColour;
layout(location = 2) out vec2 vTexCoord;
layout(location = 3) flat out uint vLayer;
#ifdef INSTANCE_MATRIX
layout(location = 11) in vec4 inWorldRow0;
layout(location = 12) in vec4 inWorldRow1;
layout(location = 13) in vec4 inWorldRow2;
layout(location = 14) in vec4 inWorldRow3;

mat4 worldMatrix() { return transpose(mat4(inWorldRow0, inWorldRow1, inWorldRow2, inWorldRow3)); }
#elif defined(TRANSFORM_BUFFER)
mat4 worldMatrix() { return transforms[min(floatBitsToUint(inPosition.w), kTransformSlots - 1u)]; }
#else
mat4 worldMatrix() { return world; }
#endif

void mainVS()
{
    uint code = floatBitsToUint(inWords.x);
#ifdef CUSTOM_TILING
    vTexCoord = blockFacePlane(code, inPosition.xyz) * tiling.x;
#else
    vTexCoord = blockFacePlane(code, inPosition.xyz) * 4.0;
#endif
    vLayer = floatBitsToUint(inWords.y);
    uint colour = floatBitsToUint(inWords.z);
    vColour = vec3(colour & 0xffu, (colour >> 8) & 0xffu, (colour >> 16) & 0xffu) / 255.0;
    mat4 placement = worldMatrix();
    vNormal = mat3(view) * (mat3(placement) * blockFaceNormal(code));
    gl_Position = projection * (view * (placement * vec4(inPosition.xyz, 1.0)));
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2DArray blockDif;
layout(location = 0) in vec3 vNormal;
layout(location = 1) in vec3 vColour;
layout(location = 2) in vec2 vTexCoord;
layout(location = 3) flat in uint vLayer;
layout(location = 0) out vec4 outColour;
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec4 outMaterial;

vec4 blockTexel()
{
#ifdef CUSTOM_TILING
    // Nothing bound reads as the driver's stand-in of one texel.
    if (textureSize(blockDif, 0).x > 1)
        return texture(blockDif, vec3(vTexCoord, float(vLayer)));
#endif
    return vec4(1.0);
}

void mainDifAsgNor()
{
    vec4 texel = blockTexel();
#ifdef ALPHA
    if (texel.a < 0.5)
        discard;
#endif
    outColour = vec4(vColour * texel.rgb, 1.0);
    outNormal = vec4(packNormal(normalize(vNormal)), 0.0, 0.0);
    outMaterial = vec4(0.0);
}

// Ghost faces turned towards the viewer are a little brighter, so the ghost reads as a solid.
void writeGhost(vec3 colour)
{
    float facing = abs(normalize(vNormal).z);
    outColour = vec4(colour * (0.6 + 0.4 * facing), 0.5);
    outNormal = vec4(packNormal(normalize(vNormal)), 0.0, 0.0);
    outMaterial = vec4(0.0);
}

void visualizationValid() { writeGhost(vec3(0.35, 0.6, 1.0)); }
void visualizationInvalid() { writeGhost(vec3(1.0, 0.25, 0.2)); }
void visualizationColor() { writeGhost(vColour); }
#endif
