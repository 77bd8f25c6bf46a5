/*
 * Prints a cell vector as "(1, -2, 3)", mainly for messages and logs.
 */
#include "VorlixCommon/Framework/Vec3i.h"

#include <ostream>

std::ostream& operator<<(std::ostream& stream, const Vec3i& v)
{
    return stream << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
