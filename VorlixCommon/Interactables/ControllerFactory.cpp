/*
 * Turns a part's type flags into a function that builds the matching controller. Engines are
 * settled first from their JSON type text, and other parts go through an ordered table in which
 * the first row sharing a bit with the flags wins. The caller gets a plain function pointer and
 * calls it later with the id, so choosing a class creates nothing.
 */
#include "VorlixCommon/Interactables/ControllerFactory.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/ButtonController.h"
#include "VorlixCommon/Interactables/ChestController.h"
#include "VorlixCommon/Interactables/ElectricMotor.h"
#include "VorlixCommon/Interactables/HornController.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/ParticlePreviewController.h"
#include "VorlixCommon/Interactables/PetrolMotor.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/RadioController.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/Interactables/SimpleController.h"
#include "VorlixCommon/Interactables/SpotLightController.h"
#include "VorlixCommon/Interactables/SpringController.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Interactables/ThrusterController.h"
#include "VorlixCommon/Interactables/TimerController.h"
#include "VorlixCommon/Interactables/ToneController.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"

namespace ControllerFactory {
namespace {

// Gives every controller class the same signature, so that the instantiations fit the Maker type
// and their addresses can stand in a constexpr table.
template <typename T>
std::shared_ptr<ControllerBase> make(std::uint32_t id)
{
    return std::make_shared<T>(id);
}

// A null maker marks a kind of part that is recognised but has no controller class.
struct Row {
    std::uint32_t flag;
    Maker maker;
};

// Tested in this order. Engines and point lights are decided before the table; the button row
// precedes the lever row because ButtonController derives from LeverController.
constexpr Row kRows[] = {
    {ShapeFlag_Steering, &make<SteeringController>},
    {ShapeFlag_Seat, &make<SeatController>},
    {ShapeFlag_Controller, &make<SequenceController>},
    {ShapeFlag_Button, &make<ButtonController>},
    {ShapeFlag_Lever, &make<LeverController>},
    {ShapeFlag_Sensor, &make<SensorController>},
    {ShapeFlag_Thruster, &make<ThrusterController>},
    {ShapeFlag_Radio, &make<RadioController>},
    {ShapeFlag_Horn, &make<HornController>},
    {ShapeFlag_Tone, &make<ToneController>},
    {ShapeFlag_Logic, &make<LogicController>},
    {ShapeFlag_Timer, &make<TimerController>},
    {ShapeFlag_Spring, &make<SpringController>},
    {ShapeFlag_Piston, &make<PistonController>},
    {ShapeFlag_SimpleInteractive, &make<SimpleController>},
    {ShapeFlag_Preview, &make<ParticlePreviewController>},
    {ShapeFlag_SpotLight, &make<SpotLightController>},
    {ShapeFlag_PointLight, nullptr},
    {ShapeFlag_Chest, &make<ChestController>},
    {ShapeFlag_Scripted, &make<ScriptController>},
};

}  // namespace

Maker makerFor(std::uint32_t flags, const Json::Value& typeData)
{
    // The engine bit overrides all other flags, and typeData is read only here. The isObject test
    // is needed because looking up a member by name is an error on values such as arrays or
    // strings.
    if (flags & ShapeFlag_Engine) {
        // JSON value equality: a missing member (null) matches neither text.
        const Json::Value& type = typeData.isObject() ? typeData["type"] : Json::Value::nullSingleton();
        if (type == Json::Value("Petrol"))
            return &make<PetrolMotor>;
        if (type == Json::Value("Electric"))
            return &make<ElectricMotor>;
        // The condition is false whatever the text, so reaching this line reports the assertion.
        // Null is the result where execution goes on after it.
        VORLIX_ASSERT(0 && "Unrecognized motor type");
        return nullptr;
    }
    // Row order settles parts with several flags: Steering with Seat gives a SteeringController,
    // because that row comes first.
    for (const Row& row : kRows) {
        if (!(flags & row.flag))
            continue;
        // A matching row ends the search even when its maker is null. PointLight with Scripted
        // therefore yields null and never reaches the ScriptController row.
        if (!row.maker)
            VORLIX_ASSERT(0 && "Unimplemented!");
        return row.maker;
    }
    return nullptr;
}

}  // namespace ControllerFactory
