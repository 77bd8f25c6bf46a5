#include "fullscreen.glsl"
// Edge smoothing: where the brightness changes sharply between neighbours, the pixel is blended
// with its neighbours along the edge, not across it.

#ifdef PIXEL_STAGE
layout(std140, binding = 10) uniform CB_TEXEL
{
    vec4 texelSize;
};
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 outColor;

float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void mainPS()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(source, 0) - 1;
    vec3 centre = texelFetch(source, pixel, 0).rgb;
    vec3 north = texelFetch(source, clamp(pixel + ivec2(0, -1), ivec2(0), last), 0).rgb;
    vec3 south = texelFetch(source, clamp(pixel + ivec2(0, 1), ivec2(0), last), 0).rgb;
    vec3 west = texelFetch(source, clamp(pixel + ivec2(-1, 0), ivec2(0), last), 0).rgb;
    vec3 east = texelFetch(source, clamp(pixel + ivec2(1, 0), ivec2(0), last), 0).rgb;
    float lc = luma(centre);
    float vertical = abs(luma(north) + luma(south) - 2.0 * lc);
    float horizontal = abs(luma(west) + luma(east) - 2.0 * lc);
    float lmax = max(lc, max(max(luma(north), luma(south)), max(luma(west), luma(east))));
    float lmin = min(lc, min(min(luma(north), luma(south)), min(luma(west), luma(east))));
    if (lmax - lmin < max(0.05, lmax * 0.125)) {
        outColor = vec4(centre, 1.0);
        return;
    }
    // A horizontal edge (brightness changing vertically) is smoothed along x, and the other way.
    vec3 along = vertical >= horizontal ? west + east : north + south;
    outColor = vec4(centre * 0.5 + along * 0.25, 1.0);
}
#endif
