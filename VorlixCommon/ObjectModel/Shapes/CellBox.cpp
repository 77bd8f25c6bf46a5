/*
 * Works out how boxes of grid cells lie against each other and how they turn. Sizes are signed: a
 * rotation can make a component negative, and the box then extends from its position towards lower
 * cells. Ranges therefore go through boxRange before they are compared.
 */
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"

namespace {

// Bits 0 to 2 are the negative x, y and z faces, bits 3 to 5 the positive ones.
bool hasFace(std::uint8_t faces, int bit) { return (faces >> bit) & 1u; }

void boxRange(const CellBox& box, const Vec3i& pos, Vec3i& low, Vec3i& high)
{
    low = box.size.addNegativeParts(pos);
    high = box.size.addPositiveParts(pos);
}

// Returns 0/1/2 as cellBoxesTouch and the single contact axis (-1 when there is none).
int touchWithAxis(const CellBox& boxA, const Vec3i& posA, const CellBox& boxB, const Vec3i& posB, int& contactAxis)
{
    Vec3i aLow, aHigh, bLow, bHigh;
    boxRange(boxA, posA, aLow, aHigh);
    boxRange(boxB, posB, bLow, bHigh);
    int contacts = 0;
    contactAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        // A gap on one axis is enough to keep the boxes apart.
        if (aHigh[axis] < bLow[axis] || bHigh[axis] < aLow[axis]) return 0;
        if (aHigh[axis] != bLow[axis] && bHigh[axis] != aLow[axis]) continue;
        // They meet on this axis: the lower box needs its + face, the upper one its - face.
        const bool aBelow = aHigh[axis] == bLow[axis];
        const bool bonded = aBelow ? (hasFace(boxA.faces, axis + 3) && hasFace(boxB.faces, axis))
                                   : (hasFace(boxB.faces, axis + 3) && hasFace(boxA.faces, axis));
        if (!bonded) return 0;
        ++contacts;
        contactAxis = axis;
    }
    if (contacts == 0) return 2;
    // Meeting on two or three axes means sharing only an edge or a corner, which is no contact.
    return contacts == 1 ? 1 : 0;
}

}  // namespace

// The axes must be perpendicular unit grid axes, so that each grid axis receives exactly one side
// of the box.
CellBox rotateCellBox(const CellBox& box, const Vec3i& zAxis, const Vec3i& xAxis)
{
    const Vec3i yAxis = zAxis.cross(xAxis);
    CellBox out;
    out.size = xAxis * box.size.x + yAxis * box.size.y + zAxis * box.size.z;
    const auto bit = [&](int i) { return std::int32_t((box.faces >> i) & 1u); };
    const Vec3i n = xAxis * bit(0) + yAxis * bit(1) + zAxis * bit(2);
    const Vec3i p = xAxis * bit(3) + yAxis * bit(4) + zAxis * bit(5);
    std::uint8_t faces = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // A face changes sign when its axis is reversed: with xAxis = (0, -1, 0) the negative x
        // face gives n.y = -1 and becomes the positive y face.
        if (n[axis] > 0 || p[axis] < 0) faces |= std::uint8_t(1u << axis);
        if (p[axis] > 0 || n[axis] < 0) faces |= std::uint8_t(1u << (axis + 3));
    }
    out.faces = faces;
    return out;
}

// Boxes that lie apart give a low above the high on some axis, so the caller has to check before
// using the range.
std::pair<Vec3i, Vec3i> intersectCellBoxes(const CellBox& boxA, const Vec3i& posA, const CellBox& boxB,
                                           const Vec3i& posB)
{
    Vec3i aLow, aHigh, bLow, bHigh;
    boxRange(boxA, posA, aLow, aHigh);
    boxRange(boxB, posB, bLow, bHigh);
    return {Vec3i::max(aLow, bLow), Vec3i::min(aHigh, bHigh)};
}

int cellBoxesTouch(const CellBox& boxA, const Vec3i& posA, const CellBox& boxB, const Vec3i& posB)
{
    int axis;
    return touchWithAxis(boxA, posA, boxB, posB, axis);
}

int cellBoxesTouchOnAxis(const CellBox& boxA, const Vec3i& posA, const CellBox& boxB, const Vec3i& posB, int axis)
{
    int contactAxis;
    const int result = touchWithAxis(boxA, posA, boxB, posB, contactAxis);
    // Only a contact is tied to the axis; an overlap returns 2 for any axis asked.
    if (result == 1 && contactAxis != axis) return 0;
    return result;
}

void cellBoxExtent(const CellBox& box, const Vec3i& position, Vec3i& low, Vec3i& high)
{
    low = box.size.addNegativeParts(position);
    high = box.size.addPositiveParts(position);
}

// Takes only the rotation from t; the caller has to transform the position itself.
CellBox mapCellBox(const CellBox& box, const IntTransform& t)
{
    return rotateCellBox(box, mat4iRotateVector(t, Vec3i(0, 0, 1)), mat4iRotateVector(t, Vec3i(1, 0, 0)));
}
