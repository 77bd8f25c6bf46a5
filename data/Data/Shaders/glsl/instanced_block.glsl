#include "camera.glsl"
// Instanced solid blocks: a unit geometry placed by each instance's world matrix (rows in
// LTW0-3), lit by a fixed sun so that faces are told apart.

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 11) in vec4 inWorldRow0;
layout(location = 12) in vec4 inWorldRow1;
layout(location = 13) in vec4 inWorldRow2;
layout(location = 14) in vec4 inWorldRow3;
layout(location = 0) out vec3 vNormal;

void mainVS()
{
    // The rows of the world matrix; a row vector times them is the world point.
    mat4 rows = mat4(inWorldRow0, inWorldRow1, inWorldRow2, inWorldRow3);
    vec4 world = vec4(inPosition.xyz, 1.0) * rows;
    vNormal = (vec4(inNormal, 0.0) * rows).xyz;
    gl_Position = projection * (view * world);
}
#endif

#ifdef PIXEL_STAGE
layout(location = 0) in vec3 vNormal;
layout(location = 0) out vec4 outColor;

void mainPS()
{
    vec3 toSun = normalize(vec3(-0.25, -0.75, 0.75));
    float lit = 0.35 + 0.65 * max(dot(normalize(vNormal), toSun), 0.0);
    outColor = vec4(vec3(0.9, 0.55, 0.2) * lit, 1.0);
}
#endif
