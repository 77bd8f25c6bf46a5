#!/usr/bin/env python3
"""Writes the lift's model: "tool_lift.rend" (every placed lift) and "tool_lift_preview.rend" (the
lift tool's preview), both over one skinned COLLADA mesh, and the clip "my_animation".

Unlike the character, the lift is modelled in world units with Z up, centred on its base cell:
the game draws it unscaled and unturned at its cell. Two bones carry it: "Base" with the cross
foot, and "Top" with the cross platform; the game moves "Top" up by the lift's level. The column
between them stretches: its lower corners follow "Base", its upper ones "Top". At rest both bones
sit at the origin, so a level of 0 shows the platform resting on the foot, as the lift's physics
has it (foot from z 0 to 0.25, platform from 0.25 to 0.5).

"my_animation" plays once when an empty lift is placed: the lift rises out of the ground while
it turns a quarter, ending in its rest pose.

Run from anywhere: python3 data/tools/make_lift_data.py
Every run writes the same bytes.
"""
import os

import make_character_data as cd

FOLDER = "Char_Tools/Char_lift"
FOOT = (0.3, 0.31, 0.34)
PLATFORM = (0.95, 0.66, 0.12)
COLUMN = (0.55, 0.57, 0.6)


def lift_joints():
    return [
        ("root_jnt", None, (0, 0, 0), (0, 0, 0)),
        ("Base", "root_jnt", (0, 0, 0), (0, 0, 0)),
        ("Top", "Base", (0, 0, 0), (0, 0, 0)),
    ]


LIFT = cd.Rig(lift_joints())


def cross(joint, z, colour):
    """The plus-shaped slab of the lift's physics: 1 x 0.5 and 0.5 x 1 units, a cell thick."""
    return [cd.box(joint, (0, 0, z), (1.0, 0.5, 0.25), colour),
            cd.box(joint, (0, 0, z), (0.5, 1.0, 0.25), colour)]


def lift_boxes():
    boxes = cross("Base", 0.125, FOOT) + cross("Top", 0.375, PLATFORM)
    # A stretching box: ((joint below, joint above), centre, size, colour).
    boxes.append((("Base", "Top"), (0, 0, 0.25), (0.2, 0.2, 0.0), COLUMN))
    # A rim on the platform's top shows which way the lift is turned.
    boxes.append(cd.box("Top", (0.4, 0, 0.52), (0.12, 0.4, 0.04), (0.2, 0.2, 0.22)))
    return boxes


def lift_mesh_arrays(rig, boxes):
    """As the character's box meshes, but a box whose joint is a pair skins its lower corners to
    the first joint and its upper corners to the second."""
    positions, normals, colours, joints, triangles = [], [], [], [], []
    for joint, centre, size, colour in boxes:
        for normal, corners in cd.FACES:
            base = len(positions)
            n = len(normals)
            normals.append(normal)
            colours.append(colour + (1.0,))
            for corner in corners:
                bone = joint if isinstance(joint, str) else joint[0 if corner[2] < 0 else 1]
                world = rig.world[bone]
                local = tuple(centre[i] + corner[i] * size[i] * 0.5 for i in range(3))
                positions.append(cd.apply(world, local))
                joints.append(bone)
            for a, b, c in ((0, 1, 2), (0, 2, 3)):
                triangles.append([(base + a, n), (base + b, n), (base + c, n)])
    return positions, normals, colours, joints, triangles


def rise(phase):
    rest = 1.0 - phase
    return {"Base": ((0, 0, -90.0 * rest * rest), (0, 0, -0.5 * rest * rest))}


def main():
    cd.mesh_arrays = lift_mesh_arrays
    mesh = f"{FOLDER}/tool_lift.dae"
    clip = f"{FOLDER}/tool_lift_my_animation.dae"
    cd.write_collada(os.path.join(cd.CHARACTER, mesh), LIFT, lift_boxes())
    cd.write_collada(os.path.join(cd.CHARACTER, clip), LIFT, None, ("my_animation", 0.6, rise, 13))
    animations = [{"name": "my_animation", "file": f"{cd.GAME_VAR}/{clip}", "looping": False}]
    for name in ("tool_lift", "tool_lift_preview"):
        cd.write_json(os.path.join(cd.CHARACTER, name + ".rend"),
                      cd.rend(f"{cd.GAME_VAR}/{mesh}", animations=animations))


if __name__ == "__main__":
    main()
