#include "frame.glsl"
#include "fullscreen.glsl"
// Sunlight and ambient light of every pixel into the light accumulation target; the composition
// multiplies it with the surface colour.

#ifdef PIXEL_STAGE
layout(binding = 1) uniform sampler2D gNormal;
layout(binding = 4) uniform sampler2D shadowFactor;
layout(location = 0) out vec4 outLight;

const vec3 kSunColour = vec3(1.0, 0.96, 0.88);
const vec3 kAmbient = vec3(0.30, 0.33, 0.40);

void mainPS()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec3 normal = unpackNormal(texelFetch(gNormal, pixel, 0).rg);
    float facing = max(dot(normal, -normalize(sunDirectionInView.xyz)), 0.0);
    float shadow = texelFetch(shadowFactor, pixel, 0).r;
    outLight = vec4(kAmbient + kSunColour * facing * shadow, 1.0);
}
#endif
