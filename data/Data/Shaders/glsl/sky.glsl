#include "camera.glsl"
// The sky: a box around the camera drawn at the far plane, coloured by the elevation of the view
// direction (up is +z), from a pale horizon to a deep zenith; below the horizon a haze.

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
layout(location = 0) out vec3 vDirection;

void mainVS()
{
    vDirection = inPosition.xyz;
    vec4 clip = projection * vec4(mat3(view) * inPosition.xyz, 1.0);
    // Reversed depth: 0 is the far plane.
    gl_Position = vec4(clip.xy, 0.0, clip.w);
}
#endif

#ifdef PIXEL_STAGE
layout(location = 0) in vec3 vDirection;
layout(location = 0) out vec4 outColor;

const vec3 kZenith = vec3(0.18, 0.38, 0.80);
const vec3 kHorizon = vec3(0.66, 0.80, 0.95);
const vec3 kHaze = vec3(0.55, 0.60, 0.66);

void mainPS()
{
    float elevation = normalize(vDirection).z;
    vec3 colour = elevation >= 0.0 ? mix(kHorizon, kZenith, pow(elevation, 0.6))
                                   : mix(kHorizon, kHaze, min(-elevation * 4.0, 1.0));
    outColor = vec4(colour, 1.0);
}
#endif
