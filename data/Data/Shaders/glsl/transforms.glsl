// The custom transform table: one world matrix per slot (bodies, the view point, tool previews),
// bound by name from the transform manager's buffer.
layout(std140, binding = 1) uniform CB_TRANSFORMS
{
    mat4 transforms[1024];
};
