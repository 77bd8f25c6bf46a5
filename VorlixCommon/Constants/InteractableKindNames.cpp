/*
 * Fills the key list at static initialisation; since entries are tried in sequence, moving one
 * changes which key wins.
 */
#include "VorlixCommon/Constants/InteractableKindNames.h"

const std::vector<std::string> interactableKindNames = {
    "seat", "steering", "bearing", "spring", "piston", "engine", "electricEngine", "gasEngine",
    "thruster", "timedjoint", "timedJoint", "controller", "button", "sensor", "lever", "radio",
    "horn", "tone", "logic", "timer", "spotlight", "spotLight", "pointlight", "pointLight",
    "simpleInteractive", "scripted",
};
