// The custom transform table: one world matrix per slot (bodies, the view point, tool previews),
// bound by name from the transform manager's buffer. Slots 0-4 are the fixed ones, the 1,024 after
// them the bodies'; the table is larger than a uniform block may be, so it is a storage block.
const uint kTransformSlots = 1029u;

layout(std430, binding = 1) readonly buffer CB_TRANSFORMS
{
    mat4 transforms[kTransformSlots];
};
