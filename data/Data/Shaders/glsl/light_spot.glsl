#include "camera.glsl"
#include "frame.glsl"
#include "lights.glsl"
// A spot light: the unit cone (apex at the origin, opening along +z) turned onto the light's
// direction, as long as its range and as wide as its cone.

#ifdef VERTEX_STAGE
void mainVS()
{
    SpotLight light = spots[gl_InstanceID];
    vec3 axis = normalize(light.directionRange.xyz);
    vec3 helper = abs(axis.z) < 0.99 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 side = normalize(cross(helper, axis));
    vec3 up = cross(axis, side);
    float range = light.directionRange.w;
    float width = range * tan(min(light.colourCone.w, 1.5));
    vec3 local = inPosition.xyz;
    placeVolume(light.positionFade.xyz + side * (local.x * width) + up * (local.y * width) + axis * (local.z * range));
}
#endif

#ifdef PIXEL_STAGE
void mainPS()
{
    vec3 position, normal, toLight;
    storedSurface(position, normal);
    SpotLight light = spots[vLight];
    vec3 lightView = (view * vec4(light.positionFade.xyz, 1.0)).xyz;
    vec3 axisView = normalize(mat3(view) * light.directionRange.xyz);
    vec3 lit = lightFrom(lightView, light.directionRange.w, light.colourCone.rgb, position, normal, toLight);
    // Full inside the cone less its soft edge, none outside the cone.
    float angle = acos(clamp(dot(-toLight, axisView), -1.0, 1.0));
    float edge = max(light.positionFade.w, 1e-4);
    float inside = clamp((light.colourCone.w - angle) / edge, 0.0, 1.0);
    outLight = vec4(lit * inside, 1.0);
}
#endif
