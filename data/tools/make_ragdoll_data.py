#!/usr/bin/env python3
"""Writes the seated character's rag-doll definition: spheres on the rig's main joints, joined by
cone twists, for the male and the female figure (both use the one rig).

Lengths are model units (a quarter of a world unit) in the figure's rest frame: z up, y forward,
x to the figure's left. Each body sits on its joint, so the offsets follow the rig's joint
positions. Run from anywhere: python3 data/tools/make_ragdoll_data.py
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "Data", "Character", "Ragdoll", "seated_ragdoll.json")

UP = {"x": 0, "y": 0, "z": 1}
DOWN = {"x": 0, "y": 0, "z": -1}
FRONT = {"x": 0, "y": 1, "z": 0}


def side(x):
    return {"x": x, "y": 0, "z": 0}


def joint(bone_dir, swing1, swing2, twist, center_dir=None):
    return {"coneTwist": {"boneDir": bone_dir, "centerDir": center_dir or bone_dir, "frontDir": FRONT,
                          "swing1": swing1, "swing2": swing2, "twist": twist,
                          "softness": 0.9, "biasFactor": 0.3, "relaxationFactor": 1.0}}


# (body name, parent, humanoid bone, joint position (x, y, z), radius, mass, joint or None)
BODIES = [
    ("Hips", "", "Hips", (0.0, 0.0, 3.8), 0.55, 10.0, None),
    ("Spine", "Hips", "Spine", (0.0, 0.0, 4.4), 0.55, 8.0, joint(UP, 20, 20, 10)),
    ("Chest", "Spine", "Spine2", (0.0, 0.0, 5.2), 0.65, 8.0, joint(UP, 20, 20, 10)),
    ("Head", "Chest", "Head", (0.0, 0.0, 6.4), 0.5, 4.0, joint(UP, 40, 40, 45)),
    ("LeftArm", "Chest", "LeftArm", (0.8, 0.0, 5.8), 0.3, 2.0, joint(side(1), 80, 80, 30)),
    ("LeftForeArm", "LeftArm", "LeftForeArm", (1.6, 0.0, 5.8), 0.25, 1.5, joint(side(1), 70, 10, 20)),
    ("RightArm", "Chest", "RightArm", (-0.8, 0.0, 5.8), 0.3, 2.0, joint(side(-1), 80, 80, 30)),
    ("RightForeArm", "RightArm", "RightForeArm", (-1.6, 0.0, 5.8), 0.25, 1.5, joint(side(-1), 70, 10, 20)),
    ("LeftUpLeg", "Hips", "LeftUpLeg", (0.4, 0.0, 3.6), 0.35, 5.0, joint(DOWN, 60, 30, 20)),
    ("LeftLeg", "LeftUpLeg", "LeftLeg", (0.4, 0.0, 2.0), 0.3, 3.0, joint(DOWN, 70, 10, 10)),
    ("LeftFoot", "LeftLeg", "LeftFoot", (0.4, 0.0, 0.4), 0.25, 1.0, joint(DOWN, 30, 30, 10)),
    ("RightUpLeg", "Hips", "RightUpLeg", (-0.4, 0.0, 3.6), 0.35, 5.0, joint(DOWN, 60, 30, 20)),
    ("RightLeg", "RightUpLeg", "RightLeg", (-0.4, 0.0, 2.0), 0.3, 3.0, joint(DOWN, 70, 10, 10)),
    ("RightFoot", "RightLeg", "RightFoot", (-0.4, 0.0, 0.4), 0.25, 1.0, joint(DOWN, 30, 30, 10)),
]


def figure():
    entries = []
    for name, parent, bone, (x, y, z), radius, mass, cone in BODIES:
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
