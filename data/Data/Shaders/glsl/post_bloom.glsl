#include "fullscreen.glsl"
// The bright part of the frame, into the quarter-size bloom target: what exceeds the threshold,
// averaged over the four texels each bloom texel covers.

#ifdef PIXEL_STAGE
layout(std140, binding = 10) uniform CB_TEXEL
{
    vec4 texelSize;
};
layout(binding = 0) uniform sampler2D sceneColour;
layout(location = 0) out vec4 outColor;

const float kThreshold = 0.85;

void mainPS()
{
    vec2 quarter = 0.25 * texelSize.zw;
    vec3 sum = vec3(0.0);
    for (int y = -1; y <= 1; y += 2) {
        for (int x = -1; x <= 1; x += 2)
            sum += max(texture(sceneColour, vTexCoord + quarter * vec2(x, y)).rgb - kThreshold, 0.0);
    }
    outColor = vec4(sum * 0.25 / (1.0 - kThreshold), 1.0);
}
#endif
