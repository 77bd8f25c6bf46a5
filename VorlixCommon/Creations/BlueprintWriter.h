#pragma once
// Writes a creation (bodies sharing one grid frame, their child shapes, the joints on them and
// the controllers of parts and joints) as the creation text the importer reads back: compact
// JSON with members in key order and one line feed at the end. Ids in the text are the objects'
// own ids; child shapes are numbered in the order written.
//
// The document tree is built on the main thread, while nothing else changes the objects; turning
// it into text needs only the tree, and may run anywhere.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Json {
class Value;
}
class ControllerBase;
class Lift;
class RigidBody;
class ShapeManager;

namespace blueprint {

// Leave out every child of the excluded part.
constexpr std::uint8_t kSkipExcludedPart = 1;
// Write "type" (0 dynamic, 1 static) for every body.
constexpr std::uint8_t kWriteBodyTypes = 2;

// Ordered by id, so that a creation always writes the same text.
struct BodyOrder {
    bool operator()(const std::shared_ptr<RigidBody>& a, const std::shared_ptr<RigidBody>& b) const;
};
using BodySet = std::set<std::shared_ptr<RigidBody>, BodyOrder>;

// The document of the bodies. A body none of whose children is written is left out: a body
// without children would not read back.
Json::Value buildBlueprintTree(const BodySet& bodies, std::uint8_t options, const ShapeManager* shapes);
// Null for a missing lift or one that carries nothing.
Json::Value buildLiftTree(const std::shared_ptr<Lift>& lift, std::uint8_t options, const ShapeManager* shapes);
// The compact text of a document: members in key order, one line feed at the end; empty text for
// a null tree.
std::string renderBlueprint(const Json::Value& root);

std::string writeBlueprintJson(const BodySet& bodies, std::uint8_t options, const ShapeManager* shapes);
// Empty text for a missing lift or one that carries nothing.
std::string exportLiftToJson(const std::shared_ptr<Lift>& lift, std::uint8_t options, const ShapeManager* shapes);
void writeControllerJson(const ControllerBase& controller, Json::Value& object);

}  // namespace blueprint
