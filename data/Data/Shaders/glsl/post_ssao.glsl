#include "camera.glsl"
#include "frame.glsl"
#include "fullscreen.glsl"
// Ambient occlusion at half size: the share of nearby screen samples whose surface rises above
// the pixel's surface plane (within a metre), written as 0.1 + 0.9 x that share (0.1 is the
// unoccluded value the composition expects). Low quality takes 8 samples, medium 12, high 16.

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D gNormal;
layout(binding = 1) uniform sampler2D sceneDepth;
layout(location = 0) out vec4 outOcclusion;

#if defined(QUALITY_LOW)
const int kSamples = 8;
#elif defined(QUALITY_HIGH)
const int kSamples = 16;
#else
const int kSamples = 12;
#endif

void mainPS()
{
    ivec2 size = textureSize(sceneDepth, 0);
    ivec2 pixel = ivec2(vTexCoord * vec2(size));
    float depth = texelFetch(sceneDepth, pixel, 0).r;
    if (depth <= 0.0) {
        outOcclusion = vec4(0.1);
        return;
    }
    vec3 centre = viewPositionAt(projectionInverse, vTexCoord, depth);
    vec3 normal = unpackNormal(texelFetch(gNormal, ivec2(vTexCoord * vec2(textureSize(gNormal, 0))), 0).rg);
    float occluded = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        float angle = 6.2831853 * (float(i) + 0.5) / float(kSamples);
        float reach = 4.0 + 12.0 * float(i % 4) / 3.0;
        ivec2 at = clamp(pixel + ivec2(vec2(cos(angle), sin(angle)) * reach), ivec2(0), size - 1);
        float sampleDepth = texelFetch(sceneDepth, at, 0).r;
        vec2 uv = (vec2(at) + 0.5) / vec2(size);
        vec3 point = viewPositionAt(projectionInverse, uv, sampleDepth);
        vec3 offset = point - centre;
        float rise = dot(offset, normal);
        occluded += rise > 0.05 && length(offset) < 1.0 ? 1.0 : 0.0;
    }
    outOcclusion = vec4(0.1 + 0.9 * occluded / float(kSamples));
}
#endif
