// The point and spot lights of one frame (constant block at slot 8, filled by the light
// renderer) and the lighting of one G-buffer pixel by one of them. The volume shaders draw one
// instance per light; the light's index is the instance.

struct SpotLight {
    vec4 positionFade;    // world position, soft edge width (radians)
    vec4 directionRange;  // world direction, range
    vec4 colourCone;      // colour with intensity, half-angle of the cone (radians)
};
struct PointLight {
    vec4 positionRadius;  // world position, radius
    vec4 colour;
};
layout(std140, binding = 8) uniform CB_LIGHTS
{
    SpotLight spots[256];
    PointLight points[256];
    uvec4 lightCounts;
};

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
layout(location = 0) flat out int vLight;
layout(location = 1) out vec4 vClip;

void placeVolume(vec3 world)
{
    vLight = gl_InstanceID;
    vClip = projection * (view * vec4(world, 1.0));
    gl_Position = vClip;
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 1) uniform sampler2D gNormal;
layout(binding = 3) uniform sampler2D depthBuffer;
layout(location = 0) flat in int vLight;
layout(location = 1) in vec4 vClip;
layout(location = 0) out vec4 outLight;

// The stored surface behind this pixel in view space, and its view-space normal.
void storedSurface(out vec3 position, out vec3 normal)
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    float depth = texelFetch(depthBuffer, pixel, 0).r;
    vec4 point = projectionInverse * vec4(vClip.xy / vClip.w, depth, 1.0);
    position = point.xyz / point.w;
    normal = unpackNormal(texelFetch(gNormal, pixel, 0).rg);
}

// Light reaching a surface from a light at lightView (view space) with the given reach.
vec3 lightFrom(vec3 lightView, float reach, vec3 colour, vec3 position, vec3 normal, out vec3 toLight)
{
    vec3 offset = lightView - position;
    float distance = length(offset);
    toLight = offset / max(distance, 1e-4);
    float falloff = clamp(1.0 - distance / max(reach, 1e-4), 0.0, 1.0);
    return colour * falloff * falloff * max(dot(normal, toLight), 0.0);
}
#endif
