#!/usr/bin/env python3
"""Writes the character data of the game data folder: a humanoid made of boxes, skinned to the
rig's joints, its clips, the first-person arms rig and its clips, the built-in hand tools, the
renderable definitions that tie them together and the character material set.

Model space is Y up with the character facing +Z, in model units (four to a world unit): the feet
stand at y = 0 and the top of the head is at about 7.5. The character's left is +X.

Every file is COLLADA that the mesh importer reads. A clip file holds one animation, sampled at
evenly spaced keys, with a channel for every joint (the unanimated ones hold their rest pose), so
clips blend against one another joint by joint.

Run from anywhere: python3 data/tools/make_character_data.py
Every run writes the same bytes.
"""
import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
GAME = os.path.join(ROOT, "Data")
CHARACTER = os.path.join(GAME, "Character")
GAME_VAR = "$GAME_DATA/Character"
MATERIALS = GAME_VAR + "/Materials/charactermaterials.json"
MATERIAL_NAME = "CharacterSkinned"
INCLUDES = ["POSITION", "NORMAL", "VERTEX_COLOR", "BLEND_INDICES", "BLEND_WEIGHTS"]


# ---------------------------------------------------------------------------------------------
# Small 4 x 4 matrix helpers; matrices are lists of rows.

def identity():
    return [[1.0 if r == c else 0.0 for c in range(4)] for r in range(4)]


def mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def translate(x, y, z):
    m = identity()
    m[0][3], m[1][3], m[2][3] = x, y, z
    return m


def rot_x(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return [[1, 0, 0, 0], [0, c, -s, 0], [0, s, c, 0], [0, 0, 0, 1]]


def rot_y(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return [[c, 0, s, 0], [0, 1, 0, 0], [-s, 0, c, 0], [0, 0, 0, 1]]


def rot_z(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return [[c, -s, 0, 0], [s, c, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]


def euler(angles):
    """Z after Y after X, degrees."""
    x, y, z = angles
    return mul(rot_z(z), mul(rot_y(y), rot_x(x)))


def rigid_inverse(m):
    r = [[m[c][r] for c in range(3)] for r in range(3)]
    t = [-sum(r[i][k] * m[k][3] for k in range(3)) for i in range(3)]
    return [r[0] + [t[0]], r[1] + [t[1]], r[2] + [t[2]], [0.0, 0.0, 0.0, 1.0]]


def apply(m, p):
    return tuple(sum(m[r][k] * p[k] for k in range(3)) + m[r][3] for r in range(3))


def apply_dir(m, d):
    return tuple(sum(m[r][k] * d[k] for k in range(3)) for r in range(3))


def num(v):
    v = round(v, 5)
    if v == 0:
        v = 0.0
    return f"{v:g}"


def matrix_text(m):
    return " ".join(num(v) for row in m for v in row)


# ---------------------------------------------------------------------------------------------
# Rigs: (joint, parent, rest offset from the parent, rest rotation in degrees).

def humanoid_joints():
    joints = [
        ("root_jnt", None, (0, 0, 0), (0, 0, 0)),
        ("jnt_hips", "root_jnt", (0, 3.8, 0), (0, 0, 0)),
        ("jnt_spine1", "jnt_hips", (0, 0.4, 0), (0, 0, 0)),
        ("jnt_spine2", "jnt_spine1", (0, 0.5, 0), (0, 0, 0)),
        ("jnt_spine3", "jnt_spine2", (0, 0.5, 0), (0, 0, 0)),
        ("jnt_backpack", "jnt_spine3", (0, 0.1, -0.5), (0, 0, 0)),
        ("jnt_neck", "jnt_spine3", (0, 0.9, 0), (0, 0, 0)),
        ("jnt_head", "jnt_neck", (0, 0.3, 0), (0, 0, 0)),
        ("jnt_hair", "jnt_head", (0, 0.75, 0), (0, 0, 0)),
        ("jnt_face", "jnt_head", (0, 0.35, 0.45), (0, 0, 0)),
    ]
    for side, sign in (("left", 1), ("right", -1)):
        joints += [
            (f"jnt_{side}_shoulder", "jnt_spine3", (0.3 * sign, 0.75, 0), (0, 0, 0)),
            (f"jnt_{side}_arm", f"jnt_{side}_shoulder", (0.6 * sign, 0, 0), (0, 0, 0)),
            (f"jnt_{side}_forearm", f"jnt_{side}_arm", (0, -1.2, 0), (0, 0, 0)),
            (f"jnt_{side}_forearmroll", f"jnt_{side}_forearm", (0, -0.5, 0), (0, 0, 0)),
            (f"jnt_{side}_hand", f"jnt_{side}_forearm", (0, -1.1, 0), (0, 0, 0)),
            (f"jnt_{side}_weapon", f"jnt_{side}_hand", (0, -0.35, 0.1), (0, 0, 0)),
            (f"jnt_{side}_upleg", "jnt_hips", (0.45 * sign, -0.2, 0), (0, 0, 0)),
            (f"jnt_{side}_leg", f"jnt_{side}_upleg", (0, -1.7, 0), (0, 0, 0)),
            (f"jnt_{side}_foot", f"jnt_{side}_leg", (0, -1.55, 0), (0, 0, 0)),
            (f"jnt_{side}_toebase", f"jnt_{side}_foot", (0, -0.2, 0.55), (0, 0, 0)),
            (f"jnt_{side}_toeend", f"jnt_{side}_toebase", (0, 0, 0.4), (0, 0, 0)),
        ]
    return joints


def first_person_joints():
    """The arms held forward below the eye; the arm chain has the same local offsets as the
    humanoid's, turned by its rest rotation, so the hands model fits both rigs."""
    joints = [
        ("root_jnt", None, (0, 0, 0), (0, 0, 0)),
        ("jnt_spine3", "root_jnt", (0, 3.2, -0.4), (0, 0, 0)),
    ]
    for side, sign in (("left", 1), ("right", -1)):
        joints += [
            (f"jnt_{side}_shoulder", "jnt_spine3", (0.3 * sign, 0.75, 0), (0, 0, 0)),
            (f"jnt_{side}_arm", f"jnt_{side}_shoulder", (0.6 * sign, 0, 0), (-75, 0, 8 * sign)),
            (f"jnt_{side}_forearm", f"jnt_{side}_arm", (0, -1.2, 0), (-10, 0, 0)),
            (f"jnt_{side}_forearmroll", f"jnt_{side}_forearm", (0, -0.5, 0), (0, 0, 0)),
            (f"jnt_{side}_hand", f"jnt_{side}_forearm", (0, -1.1, 0), (0, 0, 0)),
            (f"jnt_{side}_weapon", f"jnt_{side}_hand", (0, -0.35, 0.1), (0, 0, 0)),
        ]
    return joints


class Rig:
    def __init__(self, joints):
        self.joints = joints
        self.parent = {name: parent for name, parent, _, _ in joints}
        self.offset = {name: offset for name, _, offset, _ in joints}
        self.rest_rotation = {name: rotation for name, _, _, rotation in joints}
        self.children = {name: [] for name, _, _, _ in joints}
        for name, parent, _, _ in joints:
            if parent is not None:
                self.children[parent].append(name)
        self.world = {}
        for name, parent, _, _ in joints:
            local = self.local(name, (0, 0, 0), (0, 0, 0))
            self.world[name] = local if parent is None else mul(self.world[parent], local)

    def local(self, name, angles, shift):
        ox, oy, oz = self.offset[name]
        return mul(translate(ox + shift[0], oy + shift[1], oz + shift[2]),
                   mul(euler(self.rest_rotation[name]), euler(angles)))

    def names(self):
        return [name for name, _, _, _ in self.joints]


HUMANOID = Rig(humanoid_joints())
FIRST_PERSON = Rig(first_person_joints())


# ---------------------------------------------------------------------------------------------
# Box models: each box hangs from one joint, given in that joint's rest frame.

SKIN = (0.87, 0.68, 0.52)
HAIR = (0.33, 0.21, 0.1)
SHOES = (0.22, 0.18, 0.14)
BAG = (0.38, 0.44, 0.28)
STEEL = (0.55, 0.57, 0.6)
WOOD = (0.55, 0.36, 0.18)


def box(joint, centre, size, colour):
    return (joint, centre, size, colour)


def body_slots(shirt, trousers, long_hair):
    slots = {
        "head": [
            box("jnt_neck", (0, 0.15, 0), (0.45, 0.4, 0.45), SKIN),
            box("jnt_head", (0, 0.5, 0.05), (0.95, 1.0, 0.9), SKIN),
        ],
        "hair": [box("jnt_hair", (0, 0.05, -0.05), (1.05, 0.3, 1.0), HAIR)],
        "chest": [
            box("jnt_spine1", (0, 0.25, 0), (1.3, 0.5, 0.7), shirt),
            box("jnt_spine2", (0, 0.25, 0), (1.4, 0.5, 0.75), shirt),
            box("jnt_spine3", (0, 0.45, 0), (1.5, 0.9, 0.8), shirt),
        ],
        "hands": [],
        "legs": [box("jnt_hips", (0, 0.1, 0), (1.35, 0.6, 0.75), trousers)],
        "feet": [],
        "backpack": [box("jnt_backpack", (0, 0.1, -0.25), (1.0, 1.2, 0.5), BAG)],
    }
    if long_hair:
        slots["hair"].append(box("jnt_hair", (0, -0.55, -0.45), (1.0, 1.0, 0.2), HAIR))
    for side in ("left", "right"):
        slots["chest"] += [
            box(f"jnt_{side}_shoulder", (0, 0, 0), (0.6, 0.45, 0.6), shirt),
            box(f"jnt_{side}_arm", (0, -0.6, 0), (0.42, 1.25, 0.42), shirt),
            box(f"jnt_{side}_forearm", (0, -0.55, 0), (0.36, 1.1, 0.36), SKIN),
        ]
        slots["hands"] += [
            box(f"jnt_{side}_hand", (0, -0.3, 0), (0.3, 0.6, 0.4), SKIN),
        ]
        slots["legs"] += [
            box(f"jnt_{side}_upleg", (0, -0.85, 0), (0.6, 1.75, 0.6), trousers),
            box(f"jnt_{side}_leg", (0, -0.78, 0), (0.5, 1.6, 0.5), trousers),
        ]
        slots["feet"] += [
            box(f"jnt_{side}_foot", (0, -0.12, 0.15), (0.5, 0.3, 0.8), SHOES),
            box(f"jnt_{side}_toebase", (0, -0.12, 0.2), (0.5, 0.25, 0.45), SHOES),
        ]
    return slots


def first_person_arms(shirt):
    boxes = []
    for side in ("left", "right"):
        boxes += [
            box(f"jnt_{side}_arm", (0, -0.6, 0), (0.42, 1.25, 0.42), shirt),
            box(f"jnt_{side}_forearm", (0, -0.55, 0), (0.36, 1.1, 0.36), SKIN),
        ]
    return boxes


# Tools held in the right hand, along the weapon joint's frame: the handle runs through the
# fist along Y, the working end points forward (+Z) or down the handle.
TOOLS = {
    "smallhammer": [
        box("jnt_right_weapon", (0, 0.05, 0), (0.14, 1.1, 0.14), WOOD),
        box("jnt_right_weapon", (0, -0.55, 0.1), (0.3, 0.3, 0.65), STEEL),
    ],
    "impactdriver": [
        box("jnt_right_weapon", (0, 0.15, 0), (0.22, 0.6, 0.3), (0.15, 0.15, 0.15)),
        box("jnt_right_weapon", (0, -0.3, 0.25), (0.32, 0.35, 0.9), (0.95, 0.75, 0.1)),
        box("jnt_right_weapon", (0, -0.3, 0.85), (0.06, 0.06, 0.35), STEEL),
    ],
    "crowbar": [
        box("jnt_right_weapon", (0, -0.3, 0), (0.1, 2.2, 0.1), (0.75, 0.12, 0.1)),
        box("jnt_right_weapon", (0, -1.35, 0.2), (0.1, 0.1, 0.45), (0.75, 0.12, 0.1)),
    ],
}


# ---------------------------------------------------------------------------------------------
# COLLADA writing.

FACES = [
    ((1, 0, 0), [(1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)]),
    ((-1, 0, 0), [(-1, -1, 1), (-1, 1, 1), (-1, 1, -1), (-1, -1, -1)]),
    ((0, 1, 0), [(-1, 1, -1), (-1, 1, 1), (1, 1, 1), (1, 1, -1)]),
    ((0, -1, 0), [(-1, -1, 1), (-1, -1, -1), (1, -1, -1), (1, -1, 1)]),
    ((0, 0, 1), [(-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]),
    ((0, 0, -1), [(1, -1, -1), (-1, -1, -1), (-1, 1, -1), (1, 1, -1)]),
]


def mesh_arrays(rig, boxes):
    """Positions in model space (the rig's rest pose), one normal and colour per face, one joint
    per position."""
    positions, normals, colours, joints, triangles = [], [], [], [], []
    for joint, centre, size, colour in boxes:
        world = rig.world[joint]
        for normal, corners in FACES:
            base = len(positions)
            n = len(normals)
            normals.append(apply_dir(world, normal))
            colours.append(colour + (1.0,))
            for corner in corners:
                local = tuple(centre[i] + corner[i] * size[i] * 0.5 for i in range(3))
                positions.append(apply(world, local))
                joints.append(joint)
            for a, b, c in ((0, 1, 2), (0, 2, 3)):
                triangles.append([(base + a, n), (base + b, n), (base + c, n)])
    return positions, normals, colours, joints, triangles


def joint_nodes(rig, name, indent):
    pad = "  " * indent
    local = rig.local(name, (0, 0, 0), (0, 0, 0))
    children = "".join(joint_nodes(rig, child, indent + 1) for child in rig.children[name])
    return (f'{pad}<node id="{name}" name="{name}" sid="{name}" type="JOINT">\n'
            f'{pad}  <matrix sid="transform">{matrix_text(local)}</matrix>\n'
            f"{children}{pad}</node>\n")


def float_source(ident, values, stride, params, kind="float"):
    count = len(values)
    param_text = "".join(f'<param name="{p}" type="{kind}"/>' for p in params)
    return (f'        <source id="{ident}">\n'
            f'          <float_array id="{ident}-array" count="{count}">{" ".join(num(v) for v in values)}</float_array>\n'
            f'          <technique_common><accessor source="#{ident}-array" count="{count // stride}" stride="{stride}">'
            f"{param_text}</accessor></technique_common>\n"
            f"        </source>\n")


def geometry_text(rig, boxes):
    positions, normals, colours, joints, triangles = mesh_arrays(rig, boxes)
    flat = lambda rows: [v for row in rows for v in row]
    prims = " ".join(f"{p} {n} {n}" for tri in triangles for p, n in tri)
    geometry = (
        "  <library_geometries>\n"
        '    <geometry id="body-mesh" name="body">\n'
        "      <mesh>\n"
        + float_source("body-positions", flat(positions), 3, "XYZ")
        + float_source("body-normals", flat(normals), 3, "XYZ")
        + float_source("body-colours", flat(colours), 4, "RGBA")
        + '        <vertices id="body-vertices"><input semantic="POSITION" source="#body-positions"/></vertices>\n'
        f'        <triangles count="{len(triangles)}">\n'
        '          <input semantic="VERTEX" source="#body-vertices" offset="0"/>\n'
        '          <input semantic="NORMAL" source="#body-normals" offset="1"/>\n'
        '          <input semantic="COLOR" source="#body-colours" offset="2" set="0"/>\n'
        f"          <p>{prims}</p>\n"
        "        </triangles>\n"
        "      </mesh>\n"
        "    </geometry>\n"
        "  </library_geometries>\n")
    used = sorted(set(joints), key=rig.names().index)
    index = {name: i for i, name in enumerate(used)}
    binds = []
    for name in used:
        binds += [v for row in rigid_inverse(rig.world[name]) for v in row]
    weights = " ".join(f"{index[j]} 0" for j in joints)
    controller = (
        "  <library_controllers>\n"
        '    <controller id="body-skin">\n'
        '      <skin source="#body-mesh">\n'
        f"        <bind_shape_matrix>{matrix_text(identity())}</bind_shape_matrix>\n"
        '        <source id="body-joints">\n'
        f'          <Name_array id="body-joints-array" count="{len(used)}">{" ".join(used)}</Name_array>\n'
        f'          <technique_common><accessor source="#body-joints-array" count="{len(used)}" stride="1">'
        '<param name="JOINT" type="name"/></accessor></technique_common>\n'
        "        </source>\n"
        + float_source("body-binds", binds, 16, ["TRANSFORM"], "float4x4")
        + float_source("body-weights", [1.0], 1, ["WEIGHT"])
        + "        <joints>\n"
        '          <input semantic="JOINT" source="#body-joints"/>\n'
        '          <input semantic="INV_BIND_MATRIX" source="#body-binds"/>\n'
        "        </joints>\n"
        f'        <vertex_weights count="{len(joints)}">\n'
        '          <input semantic="JOINT" source="#body-joints" offset="0"/>\n'
        '          <input semantic="WEIGHT" source="#body-weights" offset="1"/>\n'
        f'          <vcount>{" ".join("1" for _ in joints)}</vcount>\n'
        f"          <v>{weights}</v>\n"
        "        </vertex_weights>\n"
        "      </skin>\n"
        "    </controller>\n"
        "  </library_controllers>\n")
    node = ('    <node id="body" name="body" type="NODE">\n'
            '      <instance_controller url="#body-skin"><skeleton>#root_jnt</skeleton></instance_controller>\n'
            "    </node>\n")
    return geometry + controller, node


def animation_text(rig, clip_name, duration, pose, samples):
    times = [duration * i / (samples - 1) for i in range(samples)]
    parts = [f'    <animation id="{clip_name}" name="{clip_name}">\n']
    for name in rig.names():
        keys = []
        for t in times:
            angles, shift = pose(t / duration).get(name, ((0, 0, 0), (0, 0, 0)))
            keys += [v for row in rig.local(name, angles, shift) for v in row]
        ident = f"{name}-{clip_name}"
        parts.append(float_source(ident + "-input", times, 1, ["TIME"]))
        parts.append(float_source(ident + "-output", keys, 16, ["TRANSFORM"], "float4x4"))
        interpolation = " ".join("LINEAR" for _ in times)
        parts.append(
            f'        <source id="{ident}-interpolation">\n'
            f'          <Name_array id="{ident}-interpolation-array" count="{samples}">{interpolation}</Name_array>\n'
            f'          <technique_common><accessor source="#{ident}-interpolation-array" count="{samples}" stride="1">'
            '<param name="INTERPOLATION" type="name"/></accessor></technique_common>\n'
            "        </source>\n"
            f'        <sampler id="{ident}-sampler">\n'
            f'          <input semantic="INPUT" source="#{ident}-input"/>\n'
            f'          <input semantic="OUTPUT" source="#{ident}-output"/>\n'
            f'          <input semantic="INTERPOLATION" source="#{ident}-interpolation"/>\n'
            "        </sampler>\n"
            f'        <channel source="#{ident}-sampler" target="{name}/transform"/>\n')
    parts.append("    </animation>\n")
    return "  <library_animations>\n" + "".join(parts) + "  </library_animations>\n"


def write_collada(path, rig, boxes=None, clip=None):
    """A rig with an optional skinned box model and an optional clip (name, duration, pose,
    samples)."""
    libraries, mesh_node = "", ""
    if boxes is not None:
        libraries, mesh_node = geometry_text(rig, boxes)
    if clip is not None:
        libraries += animation_text(rig, *clip)
    text = ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">\n'
            '  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>\n'
            + libraries
            + "  <library_visual_scenes>\n"
            '    <visual_scene id="Scene" name="Scene">\n'
            + joint_nodes(rig, "root_jnt", 3)
            + mesh_node
            + "    </visual_scene>\n"
            "  </library_visual_scenes>\n"
            '  <scene><instance_visual_scene url="#Scene"/></scene>\n'
            "</COLLADA>\n")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


# ---------------------------------------------------------------------------------------------
# Clips. A pose maps the clip's phase (0..1) to {joint: ((x, y, z) degrees, (dx, dy, dz))}.

def wave(phase, shift=0.0):
    return math.sin(2.0 * math.pi * (phase + shift))


def merge(*poses):
    result = {}
    for pose in poses:
        for joint, (angles, shift) in pose.items():
            old_angles, old_shift = result.get(joint, ((0, 0, 0), (0, 0, 0)))
            result[joint] = (tuple(a + b for a, b in zip(old_angles, angles)),
                             tuple(a + b for a, b in zip(old_shift, shift)))
    return result


def rot(x=0.0, y=0.0, z=0.0):
    return ((x, y, z), (0, 0, 0))


def arms_down():
    """The arms a little away from the body."""
    return {"jnt_left_arm": rot(z=8), "jnt_right_arm": rot(z=-8)}


def crouched():
    return {
        "jnt_hips": ((0, 0, 0), (0, -1.3, 0)),
        "jnt_spine1": rot(x=18),
        "jnt_left_upleg": rot(x=-70),
        "jnt_right_upleg": rot(x=-70),
        "jnt_left_leg": rot(x=105),
        "jnt_right_leg": rot(x=105),
        "jnt_left_foot": rot(x=-35),
        "jnt_right_foot": rot(x=-35),
    }


def stride(phase, legs, knees, arms, direction=1.0, side=0.0):
    """One gait cycle: the legs swing about X (forward and back), the knees bend on the back
    swing, the arms swing against the legs. side turns the hips towards a sideways run."""
    s = wave(phase) * direction
    return {
        "jnt_hips": ((0, side, 0), (0, -0.12 * abs(wave(phase)), 0)),
        "jnt_spine1": rot(y=-side * 0.6),
        "jnt_left_upleg": rot(x=-legs * s),
        "jnt_right_upleg": rot(x=legs * s),
        "jnt_left_leg": rot(x=knees * max(0.0, s) + 10),
        "jnt_right_leg": rot(x=knees * max(0.0, -s) + 10),
        "jnt_left_arm": rot(x=arms * s, z=8),
        "jnt_right_arm": rot(x=-arms * s, z=-8),
        "jnt_left_forearm": rot(x=-30),
        "jnt_right_forearm": rot(x=-30),
    }


def shuffle(phase, sign):
    s = wave(phase) * sign
    return merge(arms_down(), {
        "jnt_left_upleg": rot(z=18 * max(0.0, s)),
        "jnt_right_upleg": rot(z=-18 * max(0.0, -s)),
        "jnt_hips": ((0, 0, 0), (0.15 * s, 0, 0)),
    })


def use_swing(phase, amount, twist):
    """The right arm raised forward and brought down: a strike."""
    if phase < 0.4:
        lift = phase / 0.4
    else:
        lift = max(0.0, 1.0 - (phase - 0.4) / 0.3)
    return {
        "jnt_right_arm": rot(x=-amount * lift - 20, y=twist * lift, z=-8),
        "jnt_right_forearm": rot(x=-40 * lift - 20),
    }


def third_person_clips():
    clips = {
        "idle": (2.0, lambda p: merge(arms_down(), {"jnt_spine1": rot(x=2 * wave(p)),
                                                    "jnt_left_arm": rot(x=3 * wave(p)),
                                                    "jnt_right_arm": rot(x=-3 * wave(p))})),
        "crouch_idle": (2.0, lambda p: merge(crouched(), arms_down(), {"jnt_spine2": rot(x=2 * wave(p))})),
        "spine_turn": (1.0, lambda p: {"jnt_spine1": rot(y=30 * (2 * p - 1)), "jnt_spine2": rot(y=20 * (2 * p - 1)),
                                       "jnt_spine3": rot(y=10 * (2 * p - 1))}),
        "jump": (0.8, lambda p: {"jnt_left_upleg": rot(x=-50), "jnt_right_upleg": rot(x=-20),
                                 "jnt_left_leg": rot(x=80), "jnt_right_leg": rot(x=40),
                                 "jnt_left_arm": rot(z=70), "jnt_right_arm": rot(z=-70)}),
        "jump_up": (0.5, lambda p: {"jnt_left_upleg": rot(x=-45 * p), "jnt_right_upleg": rot(x=-15 * p),
                                    "jnt_left_leg": rot(x=70 * p), "jnt_right_leg": rot(x=30 * p),
                                    "jnt_left_arm": rot(z=60 * p + 8), "jnt_right_arm": rot(z=-60 * p - 8)}),
        "jump_down": (0.5, lambda p: {"jnt_left_upleg": rot(x=-20), "jnt_right_upleg": rot(x=-10),
                                      "jnt_left_leg": rot(x=30), "jnt_right_leg": rot(x=20),
                                      "jnt_left_arm": rot(z=45), "jnt_right_arm": rot(z=-45)}),
    }
    for name, lean in (("jump_land", 0.0), ("jump_land_fwd", 15.0), ("jump_land_bwd", -15.0)):
        clips[name] = (0.5, lambda p, lean=lean: merge(
            {joint: (tuple(a * (1 - p) for a in angles), tuple(s * (1 - p) for s in shift))
             for joint, (angles, shift) in crouched().items()},
            arms_down(), {"jnt_spine2": rot(x=lean * (1 - p))}))

    gaits = {
        "run": (0.75, 40, 70, 35, 1.0, 0.0), "run_left": (0.75, 40, 70, 35, 1.0, 35.0),
        "run_right": (0.75, 40, 70, 35, 1.0, -35.0), "run_bwd": (0.8, 30, 55, 25, -1.0, 0.0),
        "run_bwd_left": (0.8, 30, 55, 25, -1.0, -35.0), "run_bwd_right": (0.8, 30, 55, 25, -1.0, 35.0),
        "sprint": (0.6, 55, 95, 55, 1.0, 0.0), "sprint_left_45": (0.6, 55, 95, 55, 1.0, 25.0),
        "sprint_right_45": (0.6, 55, 95, 55, 1.0, -25.0),
    }
    for name, (duration, legs, knees, arms, direction, side) in gaits.items():
        clips[name] = (duration, lambda p, a=(legs, knees, arms, direction, side): stride(p, *a))
    crouch_gaits = {
        "crouch_fwd": (1.0, 0.0), "crouch_bwd": (-1.0, 0.0), "crouch_left": (1.0, 60.0),
        "crouch_right": (1.0, -60.0), "crouch_fwd_left45": (1.0, 30.0), "crouch_fwd_right45": (1.0, -30.0),
        "crouch_bwd_left45": (-1.0, -30.0), "crouch_bwd_right45": (-1.0, 30.0),
    }
    for name, (direction, side) in crouch_gaits.items():
        clips[name] = (1.0, lambda p, d=direction, s=side: merge(crouched(), stride(p, 20, 25, 15, d, s)))
    clips["shuffle_left"] = (0.8, lambda p: shuffle(p, 1.0))
    clips["shuffle_right"] = (0.8, lambda p: shuffle(p, -1.0))
    clips["crouch_shuffle_left"] = (0.8, lambda p: merge(crouched(), shuffle(p, 1.0)))
    clips["crouch_shuffle_right"] = (0.8, lambda p: merge(crouched(), shuffle(p, -1.0)))
    for tool, amount, twist in (("smallhammer", 110, 0), ("impactdriver", 70, 0), ("crowbar", 100, 25)):
        clips[f"{tool}_use"] = (0.5, lambda p, a=amount, t=twist: merge(arms_down(), use_swing(p, a, t)))
        clips[f"{tool}_use_crouch"] = (0.5, lambda p, a=amount, t=twist: merge(crouched(), arms_down(),
                                                                             use_swing(p, a, t)))
    return clips


def first_person_clips():
    clips = {}
    for tool, amount, twist in (("smallhammer", 45, 0), ("impactdriver", 20, 0), ("crowbar", 40, 20)):
        def swing(p, a=amount, t=twist):
            lift = math.sin(math.pi * p)
            return {"jnt_right_arm": rot(x=a * lift * (1 if p > 0.5 else -1), y=t * lift),
                    "jnt_right_forearm": rot(x=-15 * lift)}

        def swing2(p, a=amount, t=twist):
            lift = math.sin(math.pi * p)
            return {"jnt_right_arm": rot(x=-0.6 * a * lift, y=-t * lift, z=-20 * lift),
                    "jnt_right_forearm": rot(x=-25 * lift)}
        clips[f"{tool}_use"] = (0.45, swing)
        clips[f"{tool}_use2"] = (0.45, swing2)
    return clips


# ---------------------------------------------------------------------------------------------
# Renderable definitions and the material set.

def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(value, f, indent=2)
        f.write("\n")


def rend(mesh, drawn=True, animations=None):
    level = {"mesh": mesh, "includes": INCLUDES}
    if drawn:
        level["subMeshList"] = [{"idx": 0, "material": MATERIAL_NAME}]
    if animations:
        level["animationList"] = animations
    return {"lodList": [level]}


def write_model(folder, name, rig, boxes):
    """A drawn model: name.dae beside name.rend."""
    write_collada(os.path.join(CHARACTER, folder, name + ".dae"), rig, boxes)
    write_json(os.path.join(CHARACTER, folder, name + ".rend"), rend(f"{GAME_VAR}/{folder}/{name}.dae"))


# A base model carries the rig and the clips and draws nothing: its one tiny box, which no
# sub-mesh entry names, gives the importer a skin to find the skeleton by.
def write_base(name, rig, clips, clip_folder):
    folder = "Char_Male/Animations"
    anchor = [box("root_jnt", (0, 0.5, 0), (0.01, 0.01, 0.01), SKIN)]
    write_collada(os.path.join(CHARACTER, folder, name + ".dae"), rig, anchor)
    animations = []
    for clip_name, (duration, pose) in sorted(clips.items()):
        file = f"{folder}/{clip_folder}/{clip_name}.dae"
        write_collada(os.path.join(CHARACTER, file), rig, None, (clip_name, duration, pose, 9))
        # Use and landing clips run once: their owners wait for them to reach their end.
        looping = "_use" not in clip_name and not clip_name.startswith("jump")
        animations.append({"name": clip_name, "file": f"{GAME_VAR}/{file}", "looping": looping})
    write_json(os.path.join(CHARACTER, folder, name + ".rend"),
               rend(f"{GAME_VAR}/{folder}/{name}.dae", drawn=False, animations=animations))


# The tile editor's life-size figure: every male body slot in one skinned model whose rig stands
# up along +Z (the editor's world is Z up), so the editor places it as it is.
def write_standing_figure(shirt, trousers):
    joints = humanoid_joints()
    name, parent, offset, _ = joints[0]
    joints[0] = (name, parent, offset, (90, 0, 0))
    rig = Rig(joints)
    boxes = [b for slot in body_slots(shirt, trousers, False).values() for b in slot]
    write_collada(os.path.join(CHARACTER, "character_male.dae"), rig, boxes)
    write_json(os.path.join(CHARACTER, "character_male.rend"), rend(f"{GAME_VAR}/character_male.dae"))


def material_set():
    write_json(os.path.join(CHARACTER, "Materials", "charactermaterials.json"), {
        MATERIAL_NAME: {
            "hlsl": {
                "shader": "$GAME_DATA/Shaders/hlsl/character_skinned.hlsl",
                "vs": "mainVS",
                "ps": "mainCharacter",
                "permutations": ["GBUFFER", "SHADOW_PASS"],
            }
        }
    })


def main():
    material_set()
    write_base("char_male_tp", HUMANOID, third_person_clips(), "Clips_tp")
    write_base("char_male_fp", FIRST_PERSON, first_person_clips(), "Clips_fp")
    looks = {"male": ((0.85, 0.45, 0.15), (0.2, 0.3, 0.55), False),
             "female": ((0.55, 0.25, 0.6), (0.25, 0.25, 0.3), True)}
    for sex, (shirt, trousers, long_hair) in looks.items():
        for slot, boxes in body_slots(shirt, trousers, long_hair).items():
            write_model(f"Char_Classic/Char_classic_{sex}", f"char_classic_{sex}_{slot}", HUMANOID, boxes)
    write_standing_figure(*looks["male"][:2])
    write_model("Char_Classic/Char_classic_shared", "char_classic_shared_fp_arms", FIRST_PERSON,
                first_person_arms(looks["male"][0]))
    for tool, boxes in TOOLS.items():
        write_model(f"Char_Tools/Char_{tool}", f"char_{tool}_tp", HUMANOID, boxes)
        write_model(f"Char_Tools/Char_{tool}", f"char_{tool}_fp", FIRST_PERSON, boxes)


if __name__ == "__main__":
    main()
