#include "fullscreen.glsl"
// Lit surfaces: surface colour times the light gathered for the pixel, darkened by ambient
// occlusion (the occlusion target holds 0.1 where nothing was computed, which leaves the light).

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D gColour;
layout(binding = 4) uniform sampler2D lightAccumulation;
layout(binding = 5) uniform sampler2D ambientOcclusion;
layout(location = 0) out vec4 outColor;

void mainPS()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec3 albedo = texelFetch(gColour, pixel, 0).rgb;
    vec3 light = texelFetch(lightAccumulation, pixel, 0).rgb;
    float occlusion = clamp(texelFetch(ambientOcclusion, pixel, 0).r, 0.1, 1.0);
    float darkening = 1.0 - (occlusion - 0.1) / 0.9 * 0.5;
    outColor = vec4(albedo * light * darkening, 1.0);
}
#endif
