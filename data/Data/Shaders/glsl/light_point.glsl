#include "camera.glsl"
#include "frame.glsl"
#include "lights.glsl"
// A point light: the unit sphere scaled to its radius about its position.

#ifdef VERTEX_STAGE
void mainVS()
{
    vec4 light = points[gl_InstanceID].positionRadius;
    placeVolume(light.xyz + inPosition.xyz * light.w);
}
#endif

#ifdef PIXEL_STAGE
void mainPS()
{
    vec3 position, normal, toLight;
    storedSurface(position, normal);
    PointLight light = points[vLight];
    vec3 lightView = (view * vec4(light.positionRadius.xyz, 1.0)).xyz;
    outLight = vec4(lightFrom(lightView, light.positionRadius.w, light.colour.rgb, position, normal, toLight), 1.0);
}
#endif
