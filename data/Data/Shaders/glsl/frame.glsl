// The frame's constants, written once per frame.
layout(std140, binding = 12) uniform CB_FRAME
{
    vec4 sunDirectionInView;  // the way the sunlight travels, in view space
    vec4 cameraPosition;
    vec4 frameTime;
    vec4 frameOne;
    vec4 clearColour;
    vec4 nearFar;
};

// The view-space point behind a pixel: texture coordinate and reversed depth through the
// camera's inverse projection.
vec3 viewPositionAt(mat4 inverseProjection, vec2 texCoord, float depth)
{
    vec4 point = inverseProjection * vec4(texCoord.x * 2.0 - 1.0, 1.0 - texCoord.y * 2.0, depth, 1.0);
    return point.xyz / point.w;
}

// Unit normals packed into two channels (octahedral), unpacked again.
vec2 packNormal(vec3 n)
{
    n /= abs(n.x) + abs(n.y) + abs(n.z);
    vec2 folded = n.z >= 0.0 ? n.xy : (1.0 - abs(n.yx)) * vec2(n.x >= 0.0 ? 1.0 : -1.0, n.y >= 0.0 ? 1.0 : -1.0);
    return folded * 0.5 + 0.5;
}

vec3 unpackNormal(vec2 encoded)
{
    vec2 f = encoded * 2.0 - 1.0;
    vec3 n = vec3(f, 1.0 - abs(f.x) - abs(f.y));
    float t = clamp(-n.z, 0.0, 1.0);
    n.xy += vec2(n.x >= 0.0 ? -t : t, n.y >= 0.0 ? -t : t);
    return normalize(n);
}
