#include "camera.glsl"
#include "frame.glsl"
#include "transforms.glsl"
// Parts and joints drawn from a shape batch. Each instance record is the part's matrix relative to
// its body (rows in LTW0-3) and one custom element read as raw bits: x holds the colour (the shape
// colour's bytes reversed: red in the high byte, alpha in the low one), y the body's custom
// transform slot (low 16 bits) and its first bone, z and w pose indices and the uv frame. The body's row of CB_TRANSFORMS places the
// part in the world, so a moving body changes one matrix and no record.
// GBUFFER writes colour, view-space normal and material; SHADOW_PASS draws depth only; the
// visualisation entries colour the build preview's ghosts; glass is the forward pass of
// transparent parts. A single block (a flying piece, an item preview) is the cube mesh with
// TEXTURE_ARRAYS: it samples its block's slice (CB_TEXTURE_ARRAY_INDICES) of the block texture
// arrays, and with CUSTOM_TILING the face shows the part of the texture one block of its tiling
// covers (CB_TILING holds 1 / tiling).

#ifdef CUSTOM_TILING
layout(std140, binding = 2) uniform CB_TILING
{
    vec4 tiling;
};
#endif
#ifdef TEXTURE_ARRAYS
layout(std140, binding = 3) uniform CB_TEXTURE_ARRAY_INDICES
{
    vec4 textureArrayIndices;
};
#endif

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 5) in vec2 inTexCoord;
layout(location = 11) in vec4 inLocalRow0;
layout(location = 12) in vec4 inLocalRow1;
layout(location = 13) in vec4 inLocalRow2;
layout(location = 14) in vec4 inLocalRow3;
layout(location = 15) in vec4 inCustom;
layout(location = 0) out vec3 vNormal;
layout(location = 1) flat out vec4 vColour;
layout(location = 2) out vec2 vTexCoord;

vec4 unpackColour(uint bits)
{
    return vec4(bits >> 24, (bits >> 16) & 0xffu, (bits >> 8) & 0xffu, bits & 0xffu) / 255.0;
}

void mainVS()
{
    mat4 local = transpose(mat4(inLocalRow0, inLocalRow1, inLocalRow2, inLocalRow3));
    uint slot = min(floatBitsToUint(inCustom.y) & 0xffffu, kTransformSlots - 1u);
    mat4 placement = transforms[slot] * local;
    vColour = unpackColour(floatBitsToUint(inCustom.x));
    vNormal = mat3(view) * (mat3(placement) * inNormal);
#ifdef CUSTOM_TILING
    vTexCoord = inTexCoord * tiling.x;
#else
    vTexCoord = inTexCoord;
#endif
    gl_Position = projection * (view * (placement * vec4(inPosition.xyz, 1.0)));
}
#endif

#ifdef PIXEL_STAGE
#ifdef TEXTURE_ARRAYS
layout(binding = 0) uniform sampler2DArray diffuseArray;

vec4 diffuseTexel(vec2 uv)
{
    // Nothing bound reads as the driver's stand-in of one texel.
    if (textureSize(diffuseArray, 0).x <= 1)
        return vec4(1.0);
    return texture(diffuseArray, vec3(uv, textureArrayIndices.x));
}
#else
layout(binding = 0) uniform sampler2D diffuseMap;

vec4 diffuseTexel(vec2 uv) { return texture(diffuseMap, uv); }
#endif
layout(location = 0) in vec3 vNormal;
layout(location = 1) flat in vec4 vColour;
layout(location = 2) in vec2 vTexCoord;
layout(location = 0) out vec4 outColour;
#ifdef GBUFFER
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec4 outMaterial;
#endif

// The diffuse texel's alpha marks where the part takes its instance colour; elsewhere the
// texture shows as it is.
vec3 surfaceColour()
{
    vec4 texel = diffuseTexel(vTexCoord);
    return mix(texel.rgb, texel.rgb * vColour.rgb, texel.a);
}

void writeSurface(vec3 colour, float alpha)
{
    outColour = vec4(colour, alpha);
#ifdef GBUFFER
    outNormal = vec4(packNormal(normalize(vNormal)), 0.0, 0.0);
    outMaterial = vec4(0.0);
#endif
}

void mainDifAsgNor()
{
#ifdef ALPHA
    if (diffuseTexel(vTexCoord).a < 0.5)
        discard;
#endif
    writeSurface(surfaceColour(), 1.0);
}

// A part without material maps, and mesh particles: with ALPHA the instance colour's alpha fades
// the surface out too (cut at one half, as the deferred passes have no blending).
void mainDif()
{
#ifdef ALPHA
    if (diffuseTexel(vTexCoord).a * vColour.a < 0.5)
        discard;
#endif
    writeSurface(surfaceColour(), 1.0);
}

// Ghost faces turned towards the viewer are a little brighter, so the ghost reads as a solid.
vec4 ghost(vec3 colour, float alpha)
{
    float facing = abs(normalize(vNormal).z);
    return vec4(colour * (0.6 + 0.4 * facing), alpha);
}

void visualizationValid() { writeSurface(ghost(vec3(0.35, 0.6, 1.0), 0.5).rgb, 0.5); }
void visualizationInvalid() { writeSurface(ghost(vec3(1.0, 0.25, 0.2), 0.5).rgb, 0.5); }
void visualizationColor() { writeSurface(ghost(vColour.rgb, 0.5).rgb, 0.5); }

void glass()
{
    writeSurface(surfaceColour(), 0.35);
}
#endif
