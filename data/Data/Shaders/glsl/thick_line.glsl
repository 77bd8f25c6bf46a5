#include "camera.glsl"
#include "transforms.glsl"
// Thick lines as camera-facing quads. Every line is six vertices of two triangles; each vertex
// holds its own end and the other end (body-space positions, the body's transform slot in w) and
// the line's colour. The vertex's place in its six picks the side it is pushed to: sideways to
// the line and to the eye ray, by half the width. The width is a few centimetres near the eye and
// grows with distance so a far line stays a couple of pixels wide. The line texture's rows run
// across the line; the colour is multiplied by its texel.

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inOwn;
layout(location = 1) in vec4 inOther;
layout(location = 4) in vec4 inColour;
layout(location = 0) out vec4 vColour;
layout(location = 1) out vec2 vTexCoord;

const float kWidth = 0.025;
const float kWidthPerDistance = 0.003;
// Own end is the line's start for vertices 0, 2 and 3; the side is seen from the own end.
const float kSides[6] = float[6](1.0, -1.0, -1.0, -1.0, -1.0, 1.0);
const float kAlong[6] = float[6](0.0, 1.0, 0.0, 0.0, 1.0, 1.0);

vec4 viewPoint(vec4 point)
{
    uint slot = uint(clamp(point.w, 0.0, float(kTransformSlots - 1u)));
    return view * (transforms[slot] * vec4(point.xyz, 1.0));
}

void mainVS()
{
    int corner = gl_VertexID % 6;
    vec4 own = viewPoint(inOwn);
    vec4 other = viewPoint(inOther);
    vec3 side = cross(other.xyz - own.xyz, own.xyz);
    float sideLength = length(side);
    side = sideLength > 1e-8 ? side / sideLength : vec3(1.0, 0.0, 0.0);
    float width = max(kWidth, kWidthPerDistance * length(own.xyz));
    own.xyz += side * (kSides[corner] * 0.5 * width);
    vColour = inColour;
    // Seen from the start the first side is row 0; from the end the side flips.
    bool ownIsStart = kAlong[corner] == 0.0;
    float across = (kSides[corner] > 0.0) == ownIsStart ? 0.0 : 1.0;
    vTexCoord = vec2(kAlong[corner], across);
    gl_Position = projection * own;
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D lineTexture;
layout(location = 0) in vec4 vColour;
layout(location = 1) in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

void mainPS()
{
    outColor = vColour * texture(lineTexture, vTexCoord);
    // Drawn before the scene behind it: the faded edge is cut rather than blended with the
    // cleared frame.
    if (outColor.a < 0.5)
        discard;
}
#endif
