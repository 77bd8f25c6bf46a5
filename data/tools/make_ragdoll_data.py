#!/usr/bin/env python3
"""Writes the seated character's rag-doll definition: spheres on the rig's main joints, joined by
cone twists, for the male and the female figure (both use the one rig).

Lengths are model units (a quarter of a world unit) in the figure's rest frame, the rig's
frame turned by the character's rest transform: z up, y forward. Each body sits on its joint:
the offsets are the rig's joint positions as make_character_data.py builds them.
Run from anywhere: python3 data/tools/make_ragdoll_data.py
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_character_data import HUMANOID  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "Data", "Character", "Ragdoll", "seated_ragdoll.json")

UP = {"x": 0, "y": 0, "z": 1}
DOWN = {"x": 0, "y": 0, "z": -1}
FRONT = {"x": 0, "y": 1, "z": 0}
# A seated figure's thighs lie forward along the seat: the hips' cones lean half way forward from
# straight down, so they reach from hanging down to a little past level.
SEATED_THIGH = {"x": 0, "y": 0.7071, "z": -0.7071}


def joint(bone_dir, swing1, swing2, twist, center_dir=None):
    return {"coneTwist": {"boneDir": bone_dir, "centerDir": center_dir or bone_dir, "frontDir": FRONT,
                          "swing1": swing1, "swing2": swing2, "twist": twist,
                          "softness": 0.9, "biasFactor": 0.3, "relaxationFactor": 1.0}}


# (body name, parent, humanoid bone, rig joint, radius, mass, joint or None). The rig's arms hang
# down at rest, like its legs.
BODIES = [
    ("Hips", "", "Hips", "jnt_hips", 0.55, 10.0, None),
    ("Spine", "Hips", "Spine", "jnt_spine1", 0.55, 8.0, joint(UP, 20, 20, 10)),
    ("Chest", "Spine", "Spine2", "jnt_spine3", 0.65, 8.0, joint(UP, 20, 20, 10)),
    ("Head", "Chest", "Head", "jnt_head", 0.5, 4.0, joint(UP, 40, 40, 45)),
    ("LeftArm", "Chest", "LeftArm", "jnt_left_arm", 0.3, 2.0, joint(DOWN, 80, 80, 30)),
    ("LeftForeArm", "LeftArm", "LeftForeArm", "jnt_left_forearm", 0.25, 1.5, joint(DOWN, 70, 10, 20)),
    ("RightArm", "Chest", "RightArm", "jnt_right_arm", 0.3, 2.0, joint(DOWN, 80, 80, 30)),
    ("RightForeArm", "RightArm", "RightForeArm", "jnt_right_forearm", 0.25, 1.5, joint(DOWN, 70, 10, 20)),
    ("LeftUpLeg", "Hips", "LeftUpLeg", "jnt_left_upleg", 0.35, 5.0, joint(DOWN, 60, 30, 20, SEATED_THIGH)),
    ("LeftLeg", "LeftUpLeg", "LeftLeg", "jnt_left_leg", 0.3, 3.0, joint(DOWN, 70, 10, 10)),
    ("LeftFoot", "LeftLeg", "LeftFoot", "jnt_left_foot", 0.25, 1.0, joint(DOWN, 30, 30, 10)),
    ("RightUpLeg", "Hips", "RightUpLeg", "jnt_right_upleg", 0.35, 5.0, joint(DOWN, 60, 30, 20, SEATED_THIGH)),
    ("RightLeg", "RightUpLeg", "RightLeg", "jnt_right_leg", 0.3, 3.0, joint(DOWN, 70, 10, 10)),
    ("RightFoot", "RightLeg", "RightFoot", "jnt_right_foot", 0.25, 1.0, joint(DOWN, 30, 30, 10)),
]


def figure_position(rig_joint):
    """The joint's rest position turned by the rest transform (pi/2 about x, then pi about z):
    rig (x, y, z) -> figure (-x, z, y)."""
    m = HUMANOID.world[rig_joint]
    x, y, z = m[0][3], m[1][3], m[2][3]
    return (round(-x, 4) + 0.0, round(z, 4) + 0.0, round(y, 4) + 0.0)


def figure():
    entries = []
    for name, parent, bone, rig_joint, radius, mass, cone in BODIES:
        x, y, z = figure_position(rig_joint)
        entry = {"name": name, "bone": bone, "offset": {"x": x, "y": y, "z": z},
                 "shape": {"sphere": {"radius": radius}}, "mass": mass}
        if parent:
            entry["parent"] = parent
        if cone:
            entry["joint"] = cone
        entries.append(entry)
    return {"ragdoll": entries}


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", newline="\n") as f:
        f.write(json.dumps({"male": figure(), "female": figure()}, indent=2) + "\n")


if __name__ == "__main__":
    main()
