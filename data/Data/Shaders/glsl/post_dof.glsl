#include "camera.glsl"
#include "frame.glsl"
#include "fullscreen.glsl"
// Depth of field: distant surfaces blur along one axis per pass, up to four texels, from the
// focus distance on; the sky counts as distant.

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D source;
layout(binding = 1) uniform sampler2D sceneDepth;
layout(location = 0) out vec4 outColor;

const float kFocusEnd = 80.0;
const float kBlurRange = 300.0;

float blurRadius(ivec2 pixel)
{
    float depth = texelFetch(sceneDepth, pixel, 0).r;
    if (depth <= 0.0)
        return 4.0;
    vec2 uv = (vec2(pixel) + 0.5) / vec2(textureSize(sceneDepth, 0));
    float distance = -viewPositionAt(projectionInverse, uv, depth).z;
    return 4.0 * clamp((distance - kFocusEnd) / kBlurRange, 0.0, 1.0);
}

vec4 blurAlong(ivec2 axis)
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(source, 0) - 1;
    float radius = blurRadius(pixel);
    vec4 sum = vec4(0.0);
    float weight = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = abs(float(i)) <= radius ? 1.0 : 0.0;
        sum += texelFetch(source, clamp(pixel + axis * i, ivec2(0), last), 0) * w;
        weight += w;
    }
    return sum / weight;
}

void mainHorizontalPS()
{
    outColor = blurAlong(ivec2(1, 0));
}

void mainVerticalPS()
{
    outColor = blurAlong(ivec2(0, 1));
}
#endif
