// Block and part definitions and rotation sets as a mod's JSON gives them, read by the shape
// database's own parsers; each shape that loads is then made, so that its sizes reach the box,
// cylinder and hull shapes and their collision shapes.
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    Json::Value root;
    std::string errors;
    if (!parseJsonText(fuzzsupport::asText(data, size), root, errors)) return 0;

    ShapeManager shapes;
    (void)shapes.parseRotationSets(root);
    (void)shapes.parseBlockList(root, ShapeSource_BlockMod);
    (void)shapes.parsePartList(root, ShapeSource_BlockMod);
    for (const Uuid& uuid : shapes.getShapeUuids()) {
        std::shared_ptr<Shape> shape = shapes.isBlock(uuid) ? shapes.createBlockShape(uuid, 0, Vec3i(2, 3, 4))
                                                            : shapes.createPartShape(uuid);
        (void)shapes.getCellBox(uuid);
        (void)shapes.getCenterTransform(uuid);
        if (shape) {
            shape->createCollisionShape();
            shape->releaseCollisionShape();
        }
    }
    return 0;
}
