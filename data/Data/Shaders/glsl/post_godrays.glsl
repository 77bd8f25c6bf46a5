#include "camera.glsl"
#include "frame.glsl"
#include "fullscreen.glsl"
// Light shafts: open sky between the pixel and the sun's place on screen, gathered in sixteen
// steps, added to the bloom target (the pass blends additively). Nothing when the sun is behind
// the camera.

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D sceneDepth;
layout(location = 0) out vec4 outColor;

const vec3 kShaftColour = vec3(1.0, 0.92, 0.75);
const int kSteps = 16;

void mainPS()
{
    vec3 toSun = -normalize(sunDirectionInView.xyz);
    vec4 clip = projection * vec4(toSun, 0.0);
    if (clip.w <= 0.0) {
        outColor = vec4(0.0);
        return;
    }
    vec2 sun = vec2(clip.x / clip.w * 0.5 + 0.5, 0.5 - clip.y / clip.w * 0.5);
    ivec2 size = textureSize(sceneDepth, 0);
    float open = 0.0;
    for (int i = 0; i < kSteps; ++i) {
        vec2 uv = mix(vTexCoord, sun, float(i) / float(kSteps));
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
            continue;
        open += texelFetch(sceneDepth, ivec2(uv * vec2(size)), 0).r <= 0.0 ? 1.0 : 0.0;
    }
    float fade = 1.0 - clamp(length(vTexCoord - sun), 0.0, 1.0);
    outColor = vec4(kShaftColour * 0.15 * fade * open / float(kSteps), 0.0);
}
#endif
