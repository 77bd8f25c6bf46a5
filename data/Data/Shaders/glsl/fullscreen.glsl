// The vertex stage of every full-screen pass: one triangle covering the viewport, made from the
// vertex index alone. vTexCoord (0, 0) is the target's top-left corner.
#ifdef VERTEX_STAGE
layout(location = 0) out vec2 vTexCoord;

void mainVS()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vTexCoord = corner;
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
#endif

#ifdef PIXEL_STAGE
layout(location = 0) in vec2 vTexCoord;
#endif
