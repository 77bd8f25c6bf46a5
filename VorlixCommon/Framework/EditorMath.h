#pragma once
// Matrix helpers the editors share with the renderer: building a matrix from rows, inverting it
// and turning a pixel back into a world point. Matrices are glm's (column-major, M * v).
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <sstream>
#include <string>

#include "VorlixCommon/Framework/MathTypes.h"

glm::mat4 makeMatrix4FromRows(const glm::vec4& row0, const glm::vec4& row1, const glm::vec4& row2,
                              const glm::vec4& row3);

// The adjugate divided by the determinant. A singular matrix is not tested for: its inverse has
// non-finite elements.
glm::mat4 invertMatrix4(const glm::mat4& m);

// The pixel (x, y up from the viewport's bottom, depth 0..1) back in world space through
// inverse(projection * view). viewport is (x, y, width, height).
Vec3f unprojectPoint(const Vec3f& pixel, const glm::mat4& view, const glm::mat4& projection, const glm::vec4& viewport);

// Appends separator, message and detail in that order, with nothing between them: error lines
// read "<file>:<line> <message><detail>".
void writeToStream(std::ostringstream& stream, const std::string& separator, const std::string& message,
                   const std::string& detail);
