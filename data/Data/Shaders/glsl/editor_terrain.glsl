#include "camera.glsl"
#pragma sampler_state(0, 3)
#pragma sampler_state(1, 3)
#pragma sampler_state(2, 3)
#pragma sampler_state(3, 6)
#pragma sampler_state(4, 6)
#include "frame.glsl"
// The tile editor's ground: one expanded vertex per triangle corner (position, normal, texture
// coordinates, shaded colour), the eight ground layers mixed by the two weight textures the
// editor paints, one texel per metre.

layout(std140, binding = 7) uniform CB_WORLD
{
    mat4 world;
};

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;  // x, y, height, 1
layout(location = 5) in vec4 inNormal;    // normal, 0
layout(location = 6) in vec4 inTexCoord;  // u, v, 0, 0
layout(location = 7) in vec4 inColour;    // alpha, blue, green, red
layout(location = 0) out vec3 vNormal;
layout(location = 1) out vec3 vColour;
layout(location = 2) out vec2 vWorldXY;

void mainVS()
{
    vNormal = mat3(view) * normalize(inNormal.xyz);
    vColour = inColour.wzy;
    vWorldXY = inPosition.xy;
    gl_Position = projection * (view * (world * vec4(inPosition.xyz, 1.0)));
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2DArray groundDiffuse;
layout(binding = 1) uniform sampler2DArray groundAsg;
layout(binding = 2) uniform sampler2DArray groundNormal;
layout(binding = 3) uniform sampler2D weightsLow;
layout(binding = 4) uniform sampler2D weightsHigh;
layout(location = 0) in vec3 vNormal;
layout(location = 1) in vec3 vColour;
layout(location = 2) in vec2 vWorldXY;
layout(location = 0) out vec4 outColour;
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec4 outMaterial;

const float kLayerSize = 8.0;
const float kGrassLayer = 8.0;
const float kAlbedoGain = 1.45;

void mainPS()
{
    ivec2 size = textureSize(weightsLow, 0);
    ivec2 at = clamp(ivec2(vWorldXY + 0.5), ivec2(0), size - 1);
    vec4 low = texelFetch(weightsLow, at, 0);
    vec4 high = texelFetch(weightsHigh, at, 0);
    float weights[8] = float[8](low.r, low.g, low.b, low.a, high.r, high.g, high.b, high.a);
    vec2 uv = vWorldXY / kLayerSize;
    // Unpainted ground shows the grass layer; painted layers cover it by their weight.
    vec3 albedo = texture(groundDiffuse, vec3(uv, kGrassLayer)).rgb;
    for (int i = 0; i < 8; ++i) {
        if (weights[i] > 0.004)
            albedo = mix(albedo, texture(groundDiffuse, vec3(uv, float(i))).rgb, clamp(weights[i], 0.0, 1.0));
    }
    // The layers average about half brightness. Flat ground under the sun already takes about the
    // full light, so the surface keeps headroom for the slopes turned to the sun to show brighter
    // than the flat around them (a gain of 2 left the grass saturated and a hill's lit side
    // looked like flat ground).
    vec3 colour = clamp(vColour * albedo * kAlbedoGain, 0.0, 1.0);
    outColour = vec4(colour, 1.0);
    outNormal = vec4(packNormal(normalize(vNormal)), 0.0, 0.0);
    outMaterial = vec4(0.0);
}
#endif
