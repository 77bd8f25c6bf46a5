#include "camera.glsl"
#include "fullscreen.glsl"
// Blurs the occlusion along one axis, only across texels of about the same depth, so that it
// does not bleed over silhouettes.

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D occlusion;
layout(binding = 1) uniform sampler2D sceneDepth;
layout(location = 0) out vec4 outOcclusion;

vec4 blurAlong(vec2 axis)
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec2 size = textureSize(sceneDepth, 0);
    float centreDepth = texelFetch(sceneDepth, pixel, 0).r;
    vec2 step = axis / vec2(size);
    float sum = 0.0;
    float weight = 0.0;
    for (int i = -3; i <= 3; ++i) {
        ivec2 at = clamp(pixel + ivec2(axis) * i, ivec2(0), size - 1);
        float depth = texelFetch(sceneDepth, at, 0).r;
        float w = abs(depth - centreDepth) < 0.1 * centreDepth ? 1.0 : 0.0;
        sum += texture(occlusion, vTexCoord + step * float(i)).r * w;
        weight += w;
    }
    return vec4(weight > 0.0 ? sum / weight : texture(occlusion, vTexCoord).r);
}

void mainHorizontalPS()
{
    outOcclusion = blurAlong(vec2(1.0, 0.0));
}

void mainVerticalPS()
{
    outOcclusion = blurAlong(vec2(0.0, 1.0));
}
#endif
