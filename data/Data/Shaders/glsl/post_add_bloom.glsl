#include "fullscreen.glsl"
// The blurred bloom, added onto the frame (the pass blends additively).

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D bloom;
layout(location = 0) out vec4 outColor;

const float kStrength = 0.35;

void mainPS()
{
    outColor = vec4(texture(bloom, vTexCoord).rgb * kStrength, 0.0);
}
#endif
