// Block faces as the block vertex's face code names them: the face's axis and sign in the code's
// top five bits.
vec3 blockFaceNormal(uint code)
{
    switch (code >> 27) {
    case 2u: return vec3(0.0, 0.0, 1.0);
    case 3u: return vec3(0.0, 0.0, -1.0);
    case 4u: return vec3(0.0, -1.0, 0.0);
    case 5u: return vec3(0.0, 1.0, 0.0);
    case 8u: return vec3(-1.0, 0.0, 0.0);
    case 9u: return vec3(1.0, 0.0, 0.0);
    default: return vec3(0.0, 0.0, 1.0);
    }
}

// The face's plane: x and y across a z face, y and z across an x face, x and z across a y face.
vec2 blockFacePlane(uint code, vec3 position)
{
    uint axis = code >> 27;
    if (axis >= 8u) return position.yz;
    if (axis >= 4u) return position.xz;
    return position.xy;
}
