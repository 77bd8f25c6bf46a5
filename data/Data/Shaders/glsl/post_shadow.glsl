#include "camera.glsl"
#include "frame.glsl"
#include "fullscreen.glsl"
// How much sunlight reaches each pixel's point (1 lit, 0 shadowed), from the cascade its view
// distance falls in. Medium quality averages 2 x 2 shadow texels, high 3 x 3.

#ifdef PIXEL_STAGE
layout(std140, binding = 9) uniform CB_SHADOW
{
    mat4 cascadeViewProjection[4];
    vec4 cascadeSplits;
};
layout(binding = 0) uniform sampler2DArray shadowMap;
layout(binding = 1) uniform sampler2D sceneDepth;
layout(location = 0) out vec4 outShadow;

#if defined(QUALITY_HIGH)
const int kTaps = 1;
#elif defined(QUALITY_MEDIUM)
const int kTaps = 0;
#else
const int kTaps = -1;
#endif

// Depth is reversed on both sides: a greater stored depth is nearer the sun.
const float kBias = 0.0015;

void mainPS()
{
    float depth = texelFetch(sceneDepth, ivec2(gl_FragCoord.xy), 0).r;
    if (depth <= 0.0) {
        outShadow = vec4(1.0);
        return;
    }
    vec3 viewPoint = viewPositionAt(projectionInverse, vTexCoord, depth);
    float distance = -viewPoint.z;
    int cascade = 0;
    while (cascade < 4 && distance > cascadeSplits[cascade])
        ++cascade;
    if (cascade == 4) {
        outShadow = vec4(1.0);
        return;
    }
    vec4 world = viewInverse * vec4(viewPoint, 1.0);
    vec4 light = cascadeViewProjection[cascade] * world;
    vec2 uv = vec2(light.x * 0.5 + 0.5, 0.5 - light.y * 0.5);
    // Beyond the cascade's square (or its depth range) nothing was drawn that could shade it.
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || light.z < 0.0 || light.z > 1.0) {
        outShadow = vec4(1.0);
        return;
    }
    ivec2 size = textureSize(shadowMap, 0).xy;
    ivec2 texel = ivec2(uv * vec2(size));
    float lit = 0.0;
    float taps = 0.0;
    int first = kTaps < 0 ? 0 : -kTaps;
    int last = kTaps < 0 ? 0 : (kTaps == 0 ? 1 : kTaps);
    for (int y = first; y <= last; ++y) {
        for (int x = first; x <= last; ++x) {
            ivec2 at = clamp(texel + ivec2(x, y), ivec2(0), size - 1);
            float stored = texelFetch(shadowMap, ivec3(at, cascade), 0).r;
            lit += light.z >= stored - kBias ? 1.0 : 0.0;
            taps += 1.0;
        }
    }
    outShadow = vec4(lit / taps);
}
#endif
