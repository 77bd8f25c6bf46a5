#include "fullscreen.glsl"
// Copies a depth texture into the bound depth buffer.

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D sourceDepth;

void mainPS()
{
    gl_FragDepth = texelFetch(sourceDepth, ivec2(gl_FragCoord.xy), 0).r;
}
#endif
