#!/usr/bin/env python3
"""Writes the effect database (effectsets.json and the set files it lists), the particle system
list (particles.json), the particle definitions and their textures.

Every effect set that game code plays by name is defined here: the thruster's flame and ground
effect, explosions and their debris, collision impacts, the sledgehammer's and projectiles' hit
and destroy sets of every physics material, the player's atmospheric dust and the placed light's
shine. The particle systems the code asks for directly ("paint_smoke", "construct_welding", the
projectiles' hit systems) are in the particle list.

Run from anywhere: python3 data/tools/make_effect_data.py
Every run writes the same bytes.
"""
import math
import os
import re

import make_resource_data as resources
from make_resource_data import write_tga

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA = os.path.join(ROOT, "Data")
EFFECTS = os.path.join(DATA, "Effects", "Database")
PARTICLES = os.path.join(DATA, "Particles")

MATERIALS = ["Default", "Wood", "Plastic", "Metal", "Concrete", "Glass", "Stone", "Dirt", "Sand", "Grass"]
# Particle tint of each material's chips and dust.
MATERIAL_COLOURS = {
    "Default": (0.75, 0.75, 0.72), "Wood": (0.62, 0.45, 0.26), "Plastic": (0.85, 0.85, 0.85),
    "Metal": (0.7, 0.72, 0.75), "Concrete": (0.66, 0.66, 0.64), "Glass": (0.8, 0.92, 0.95),
    "Stone": (0.55, 0.55, 0.53), "Dirt": (0.45, 0.33, 0.2), "Sand": (0.86, 0.78, 0.55),
    "Grass": (0.35, 0.55, 0.2),
}


def write_json(path, value):
    resources.write_json(path, value, indent=1, sort_keys=True)


# ---- Textures -----------------------------------------------------------------------------------

def soft_disc(size):
    def pixel(x, y):
        dx = (x + 0.5) / size * 2.0 - 1.0
        dy = (y + 0.5) / size * 2.0 - 1.0
        d = min(1.0, math.sqrt(dx * dx + dy * dy))
        a = (1.0 - d) ** 1.6
        return 255, 255, 255, int(round(a * 255))
    return pixel


def spark(size):
    def pixel(x, y):
        dx = abs((x + 0.5) / size * 2.0 - 1.0)
        dy = abs((y + 0.5) / size * 2.0 - 1.0)
        a = max(0.0, 1.0 - dx * 4.0) * max(0.0, 1.0 - dy) + max(0.0, 1.0 - dy * 4.0) * max(0.0, 1.0 - dx) * 0.5
        return 255, 255, 255, int(round(min(1.0, a) * 255))
    return pixel


def chip(size):
    def pixel(x, y):
        inside = 2 <= x < size - 2 and 2 <= y < size - 2 and (x + y) % 7 != 0
        return 255, 255, 255, 255 if inside else 0
    return pixel


def missing(size):
    def pixel(x, y):
        on = ((x // 4) + (y // 4)) % 2 == 0
        return (255, 0, 255, 255) if on else (0, 0, 0, 255)
    return pixel


def write_textures():
    folder = os.path.join(PARTICLES, "Textures")
    write_tga(os.path.join(folder, "missing_tex.tga"), 16, 16, missing(16))
    write_tga(os.path.join(folder, "soft_disc.tga"), 32, 32, soft_disc(32))
    write_tga(os.path.join(folder, "spark.tga"), 32, 32, spark(32))
    write_tga(os.path.join(folder, "chip.tga"), 16, 16, chip(16))
    # What a mesh particle names no texture for: plain white, so its colour shows as it is.
    write_tga(os.path.join(DATA, "Textures", "empty.tga"), 4, 4, lambda x, y: (255, 255, 255, 255))


# ---- Particle systems ---------------------------------------------------------------------------

def emitter(**keys):
    base = {"particle": "billboard", "diffuse": "Textures/soft_disc.tga", "scene_blend": "alpha_blend",
            "visual_particle_quota": 64}
    base.update(keys)
    return base


def colour(r, g, b, a=1.0):
    return {"r": r, "g": g, "b": b, "a": a}


def fade_out(r, g, b):
    return {"name": "Color", "control_point": [
        {"time": 0.0, "color": colour(1, 1, 1, 1)},
        {"time": 0.7, "color": colour(1, 1, 1, 0.8)},
        {"time": 1.0, "color": colour(1, 1, 1, 0.0)}]}


def grow(start, end):
    return {"name": "Scale", "control_point": [{"time": 0.0, "scale": start}, {"time": 1.0, "scale": end}]}


def system(*emitters, scale=1.0):
    return {"system": {"scale": scale, "emitters": list(emitters)}}


def particle_systems():
    systems = {}
    systems["thruster_flame"] = system(
        emitter(scene_blend="addative", emission_rate=90, time_to_live_min=0.15, time_to_live_max=0.3,
                velocity_min=5.0, velocity_max=7.0, angle=6, size_min=0.25, size_max=0.4,
                direction={"x": 0, "y": 0, "z": 1}, color=colour(1.0, 0.62, 0.2, 1.0), keep_local=False,
                visual_particle_quota=64, affector=[grow(1.0, 2.2), fade_out(1, 0.6, 0.2)]),
        emitter(scene_blend="addative", emission_rate=60, time_to_live_min=0.08, time_to_live_max=0.15,
                velocity_min=3.0, velocity_max=4.0, angle=3, size_min=0.18, size_max=0.25,
                direction={"x": 0, "y": 0, "z": 1}, color=colour(1.0, 0.95, 0.7, 1.0),
                visual_particle_quota=32, affector=[grow(1.0, 1.5), fade_out(1, 1, 1)]))
    systems["thruster_dust"] = system(
        emitter(emission_rate=30, time_to_live_min=0.6, time_to_live_max=1.2, type="circle", radius=0.4,
                direction_type="shape", velocity_min=1.5, velocity_max=3.0, angle=10, size_min=0.3, size_max=0.6,
                color=colour(0.55, 0.5, 0.42, 0.6), visual_particle_quota=48,
                affector=[grow(1.0, 3.0), fade_out(1, 1, 1)]))
    systems["explosion_fire"] = system(
        emitter(scene_blend="addative", emission_mode="burst", duration=0.1, emission_rate=300, type="sphere",
                sphere_radius=0.5, direction_type="shape", velocity_min=2.0, velocity_max=6.0,
                time_to_live_min=0.3, time_to_live_max=0.6, size_min=0.6, size_max=1.2, friction=2.0,
                color=colour(1.0, 0.55, 0.15, 1.0), visual_particle_quota=40,
                affector=[grow(1.0, 2.5), fade_out(1, 0.5, 0.1)]))
    systems["explosion_smoke"] = system(
        emitter(emission_mode="burst", duration=0.15, emission_rate=200, type="sphere", sphere_radius=0.8,
                direction_type="shape", velocity_min=1.0, velocity_max=3.0, time_to_live_min=1.5,
                time_to_live_max=3.0, size_min=0.8, size_max=1.6, friction=1.0,
                force_vector={"x": 0, "y": 0, "z": 0.8}, color=colour(0.3, 0.3, 0.3, 0.7),
                visual_particle_quota=40, affector=[grow(1.0, 3.0), fade_out(1, 1, 1)]))
    systems["debris_chips"] = system(
        emitter(diffuse="Textures/chip.tga", emission_mode="burst", duration=0.05, emission_rate=200,
                type="box", box_width=0.25, box_height=0.25, box_depth=0.25, direction_type="object",
                angle=60, velocity_min=2.0, velocity_max=5.0, time_to_live_min=0.8, time_to_live_max=1.5,
                size_min=0.06, size_max=0.12, force_vector={"x": 0, "y": 0, "z": -9.8}, params=2,
                color_fraction=1.0, rotation_speed_min=-360, rotation_speed_max=360,
                visual_particle_quota=16, affector=[fade_out(1, 1, 1)]))
    systems["impact_dust"] = system(
        emitter(emission_mode="burst", duration=0.05, emission_rate=160, direction_type="object", angle=50,
                velocity_min=0.5, velocity_max=1.5, time_to_live_min=0.4, time_to_live_max=0.8, size_min=0.15,
                size_max=0.3, friction=2.0, color=colour(0.7, 0.68, 0.62, 0.5), visual_particle_quota=12,
                affector=[grow(1.0, 2.0), fade_out(1, 1, 1)]))
    systems["hit_sparks"] = system(
        emitter(diffuse="Textures/spark.tga", scene_blend="addative", emission_mode="burst", duration=0.05,
                emission_rate=240, direction_type="object", angle=70, velocity_min=2.0, velocity_max=5.0,
                time_to_live_min=0.15, time_to_live_max=0.35, size_min=0.04, size_max=0.08,
                force_vector={"x": 0, "y": 0, "z": -9.8}, color=colour(1.0, 0.8, 0.4, 1.0),
                billboard_type="axial_self", visual_particle_quota=16, affector=[fade_out(1, 1, 1)]))
    for material, (r, g, b) in MATERIAL_COLOURS.items():
        systems["hit_" + material.lower()] = system(
            emitter(diffuse="Textures/chip.tga", emission_mode="burst", duration=0.05, emission_rate=160,
                    direction_type="object", angle=55, velocity_min=1.0, velocity_max=3.0,
                    time_to_live_min=0.4, time_to_live_max=0.8, size_min=0.03, size_max=0.07,
                    force_vector={"x": 0, "y": 0, "z": -9.8}, color=colour(r, g, b, 1.0),
                    visual_particle_quota=12, affector=[fade_out(1, 1, 1)]),
            emitter(emission_mode="burst", duration=0.05, emission_rate=80, direction_type="object", angle=40,
                    velocity_min=0.3, velocity_max=0.8, time_to_live_min=0.5, time_to_live_max=0.9,
                    size_min=0.12, size_max=0.2, color=colour(r, g, b, 0.4), visual_particle_quota=8,
                    affector=[grow(1.0, 2.0), fade_out(1, 1, 1)]))
    systems["paint_smoke"] = system(
        emitter(emission_mode="burst", duration=0.05, emission_rate=60, type="box", box_width=0.2,
                box_height=0.2, box_depth=0.2, direction_type="object", angle=180, velocity_min=0.1,
                velocity_max=0.4, time_to_live_min=0.5, time_to_live_max=0.9, size_min=0.12, size_max=0.22,
                params=2, color_fraction=1.0, color=colour(1, 1, 1, 0.6), visual_particle_quota=4,
                affector=[grow(1.0, 2.0), fade_out(1, 1, 1)]))
    systems["construct_welding"] = system(
        emitter(diffuse="Textures/spark.tga", scene_blend="addative", emission_mode="burst", duration=0.05,
                emission_rate=300, type="sphere", sphere_radius=0.05, direction_type="shape", angle=20,
                velocity_min=1.0, velocity_max=3.0, time_to_live_min=0.2, time_to_live_max=0.4,
                size_min=0.03, size_max=0.06, force_vector={"x": 0, "y": 0, "z": -6.0},
                color=colour(0.6, 0.85, 1.0, 1.0), visual_particle_quota=20, affector=[fade_out(1, 1, 1)]))
    systems["atmospheric_dust"] = system(
        emitter(emission_mode="loop", emission_rate=6, type="box", box_width=16, box_height=16, box_depth=6,
                velocity_min=0.02, velocity_max=0.08, angle=180, time_to_live_min=4, time_to_live_max=6,
                size_min=0.015, size_max=0.03, wind_min=0.2, wind_max=0.5, color=colour(1, 0.97, 0.9, 0.35),
                visual_particle_quota=48, affector=[fade_out(1, 1, 1)]))
    systems["Pellet - Hit"] = system(
        emitter(emission_mode="burst", duration=0.05, emission_rate=120, direction_type="object", angle=45,
                velocity_min=0.5, velocity_max=1.5, time_to_live_min=0.2, time_to_live_max=0.4, size_min=0.05,
                size_max=0.1, color=colour(0.9, 0.9, 0.85, 0.8), visual_particle_quota=6,
                affector=[fade_out(1, 1, 1)]))
    systems["Slug - Hit"] = system(
        emitter(diffuse="Textures/spark.tga", scene_blend="addative", emission_mode="burst", duration=0.05,
                emission_rate=200, direction_type="object", angle=60, velocity_min=1.5, velocity_max=4.0,
                time_to_live_min=0.2, time_to_live_max=0.4, size_min=0.05, size_max=0.1,
                color=colour(1.0, 0.75, 0.35, 1.0), visual_particle_quota=10, affector=[fade_out(1, 1, 1)]))
    return systems


def write_particles():
    systems = particle_systems()
    names = []
    for name in sorted(systems):
        file_name = "Systems/" + re.sub(r"[^A-Za-z0-9_\- ]", "_", name) + ".json"
        write_json(os.path.join(PARTICLES, file_name), systems[name])
        names.append(file_name)
    write_json(os.path.join(PARTICLES, "particles.json"), {"particleSystemList": names})


# ---- Effect sets --------------------------------------------------------------------------------

def part(kind, name="", **keys):
    value = {"type": kind, "name": name}
    value.update(keys)
    return value


def effect_sets():
    vehicles = {
        "Thruster": {
            "maxInstances": 512,
            "parameterList": {"power": 0.0, "velocity": 0.0, "radius": 0.0, "intensity": 0.0, "color": "ff9a3c"},
            "effectList": [
                part("particle", "thruster_flame", offset={"x": 0, "y": 0, "z": 0.3}, direction={"x": 0, "y": 0, "z": 1}),
                part("pointLight", "", offset={"x": 0, "y": 0, "z": 0.6}),
            ],
        },
        "Thruster - Ground effect": {
            "maxInstances": 512,
            "parameterList": {"power": 0.0, "ground_distance": 1.0},
            "effectList": [part("particle", "thruster_dust")],
        },
    }
    destruction = {
        "Explosion": {
            "maxInstances": 64,
            "parameterList": {"shakeStrength": 1.0, "shakeRadius": 30.0, "radius": 8.0, "intensity": 3.0,
                              "color": "ffb060"},
            "parameterCurves": {"intensity": {"timeline": [{"time": 0.0, "value": 3.0}, {"time": 0.5, "value": 0.0}]}},
            "effectList": [
                part("particle", "explosion_fire", attached=False),
                part("particle", "explosion_smoke", attached=False, delay=0.05),
                part("pointLight", "", duration=0.5),
                part("cameraShake", "", duration=0.6),
            ],
        },
        "Explosion - DebrisPart": {
            "maxInstances": 48,
            "parameterList": {"Material": 0.0, "Renderable": 0.0, "Color": 0.0},
            "effectList": [part("particle", "debris_chips", attached=False)],
        },
        "Explosion - DebrisBlock": {
            "maxInstances": 96,
            "parameterList": {"Material": 0.0, "Size": 0.0, "Color": 0.0},
            "effectList": [part("particle", "debris_chips", attached=False)],
        },
        "Collision - Impact": {
            "maxInstances": 64,
            "parameterList": {"Material": 0.0, "Size": 0.0, "Velocity": 0.0},
            "effectList": [part("particle", "impact_dust", attached=False),
                           part("audio", "Collision - Single", parameters=["Size", "Material", "Velocity"])],
        },
        "Sledgehammer": {
            "maxInstances": 32,
            "parameterList": {},
            "effectList": [part("particle", "impact_dust", attached=False)],
        },
    }
    for tool in ("Sledgehammer", "Projectile"):
        for material in MATERIALS:
            system = "hit_" + material.lower()
            destruction[tool + " - Hit" + material] = {
                "maxInstances": 64,
                "parameterList": {"Material": 0.0, "Size": 0.0, "Velocity": 0.0},
                "effectList": [part("particle", system, attached=False)]
                + ([part("particle", "hit_sparks", attached=False)] if material == "Metal" else []),
            }
            destruction[tool + " - Destroy" + material] = {
                "maxInstances": 64,
                "parameterList": {"Material": 0.0, "Color": 0.0},
                "effectList": [part("particle", system, attached=False), part("particle", "impact_dust", attached=False)],
            }
    # Rolling wheels and sliding blocks: A follows the moving body, B the surface it runs on and
    # fades with "Intensity" once the contact is no longer reported.
    collisions = {}
    for kind in ("Rolling", "Sliding"):
        collisions["Collision - " + kind + "A"] = {
            "maxInstances": 128,
            "parameterList": {"Material": 0.0, "Size": 0.0, "Velocity": 0.0},
            "effectList": [part("audio", "Collision - " + kind + "Body", parameters=["Velocity"])],
        }
        collisions["Collision - " + kind + "B"] = {
            "maxInstances": 128,
            "parameterList": {"Material": 0.0, "Size": 0.0, "Velocity": 0.0, "Intensity": 0.0},
            "effectList": [part("audio", "Collision - " + kind, parameters=["Intensity", "Material"])],
        }
    environment = {
        "AtmosphericDust": {
            "maxInstances": 4,
            "parameterList": {},
            "effectList": [part("particle", "atmospheric_dust")],
        },
    }
    # A placed light part: a beam along the part's facing and a glow about it. The light
    # controller sets "color" (the part's paint) and "luminance".
    lights = {
        "Light - Spot": {
            "maxInstances": 512,
            "parameterList": {"color": "ffffff", "luminance": 0.5, "coneAngle": 60.0, "coneFade": 0.7,
                              "radius": 3.0, "intensity": 1.0},
            "effectList": [part("spotLight", ""), part("pointLight", "", offset={"x": 0, "y": 0, "z": 0.25})],
        },
    }
    return {"vehicles": vehicles, "destruction": destruction, "environment": environment, "lights": lights,
            "collisions": collisions}


def write_effect_sets():
    files = []
    for group, sets in sorted(effect_sets().items()):
        name = "EffectSets/" + group + ".json"
        write_json(os.path.join(EFFECTS, name), sets)
        files.append("$GAME_DATA/Effects/Database/" + name)
    write_json(os.path.join(EFFECTS, "effectsets.json"), {"effectSetList": files})


def main():
    write_textures()
    write_particles()
    write_effect_sets()


if __name__ == "__main__":
    main()
