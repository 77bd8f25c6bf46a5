#!/usr/bin/env python3
"""Writes the content fixtures of the content kind tests and the mod game run:

tests/fixtures/content/FixtureMod    a block and part mod: one block and one part with its own
                                     rotation set, a sound, a particle, an effect set, item icons,
                                     item descriptions and a preview
tests/fixtures/content/FixtureTile   a tile with its image
tests/fixtures/content/FixtureWorld  a world
tests/fixtures/content/FixtureAssets a terrain asset mod with one asset set and its icons
tests/fixtures/content/BrokenMods/*  the block mod with one fault each, broken or hostile, under
                                     an id of its own

The variants that name the test's own files (an absolute path, links out of the mod) are made by
the tests. Run from the repository root; the output is deterministic."""
import json
import math
import os
import shutil
import struct
import wave
import zlib

ROOT = os.path.join("tests", "fixtures", "content")
GAME = os.path.join("data", "Data")

MOD_ID = "6d6f6400-0000-4000-8000-000000000001"
BLOCK_UUID = "6d6f6400-0000-4000-8000-0000000000b1"
PART_UUID = "6d6f6400-0000-4000-8000-0000000000a1"
TILE_ID = "6d6f6400-0000-4000-8000-000000000002"
WORLD_ID = "6d6f6400-0000-4000-8000-000000000003"
ASSETS_ID = "6d6f6400-0000-4000-8000-000000000004"
ASSET_UUID = "6d6f6400-0000-4000-8000-0000000000c1"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode) as out:
        out.write(data)


def write_json(path, value):
    write(path, json.dumps(value, indent=2, sort_keys=True) + "\n")


def png(width, height, pixel):
    """An RGBA PNG whose pixel (x, y) is pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def description(kind, name, local_id):
    return {"type": kind, "name": name, "localId": local_id, "version": 0, "fileId": 0, "description": name}


def copy_game(relative, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(os.path.join(GAME, relative), target)


def block_mod():
    mod = os.path.join(ROOT, "FixtureMod")
    shutil.rmtree(mod, ignore_errors=True)
    write_json(os.path.join(mod, "description.json"), description("Blocks and Parts", "Fixture Mod", MOD_ID))
    # A loud magenta picture: a preview that is not rescaled shows at once.
    write(os.path.join(mod, "preview.png"), png(64, 36, lambda x, y: (220, 40, 200, 255)))

    write_json(os.path.join(mod, "Objects", "Database", "rotationsets.json"), {
        "rotationSet": [{"name": "Spin", "rotation": [
            {"up": "Z", "east": "X"}, {"up": "Z", "east": "Y"}, {"up": "Z", "east": "-X"}, {"up": "Z", "east": "-Y"}]}]})
    for kind, colour in (("dif", (200, 60, 30, 255)), ("asg", (0, 128, 0, 255)), ("nor", (128, 128, 255, 255))):
        write(os.path.join(mod, "Objects", "Textures", "crate_" + kind + ".png"), png(16, 16, lambda x, y, c=colour: c))
    copy_game(os.path.join("Objects", "Mesh", "Construction", "obj_wedge.obj"), os.path.join(mod, "Objects", "Mesh", "lamp.obj"))
    write_json(os.path.join(mod, "Objects", "Database", "ShapeSets", "fixture.json"), {
        "blockList": [{
            "uuid": BLOCK_UUID, "tiling": 1, "physicsMaterial": "Wood", "color": "c83c1e", "density": 250,
            "dif": "$MOD_DATA/Objects/Textures/crate_dif.png",
            "asg": "$MOD_DATA/Objects/Textures/crate_asg.png",
            "nor": "$MOD_DATA/Objects/Textures/crate_nor.png"}],
        "partList": [{
            "uuid": PART_UUID, "rotationSet": "Spin", "physicsMaterial": "Metal", "color": "20a0e0",
            "box": {"x": 1, "y": 1, "z": 1},
            "renderable": {"lodList": [{
                "mesh": "$MOD_DATA/Objects/Mesh/lamp.obj",
                "subMeshList": [{"material": "DifAsgNor", "textureList": [
                    "$MOD_DATA/Objects/Textures/crate_dif.png", "", "$MOD_DATA/Objects/Textures/crate_nor.png"]}]}]},
            "lever": {"enterAudio": "Fixture Click", "effect": "Fixture Sparks"}}]})

    write_json(os.path.join(mod, "Effects", "Audio", "audio_database.json"), {
        "banks": [{"file": "Fixture.bank"}],
        "events": [{"game event": "Fixture Click", "audio event": "fixture/click", "network id": 9001}]})
    # The mod's own bank: one short click, in the bank form of the game's audio layer.
    rate = 22050
    click = [int(12000 * math.sin(2 * math.pi * 880 * i / rate) * (1 - i / 1100)) for i in range(1100)]
    wav_path = os.path.join(mod, "Effects", "Audio", "Sounds", "click.wav")
    os.makedirs(os.path.dirname(wav_path), exist_ok=True)
    with wave.open(wav_path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", v) for v in click))
    write_json(os.path.join(mod, "Effects", "Audio", "Banks", "Fixture.bank"), {"events": [
        {"path": "fixture/click", "sound": "Sounds/click.wav", "looping": False, "length": round(1100 / rate, 4), "bus": "bus:/Effect"}]})
    write_json(os.path.join(mod, "Effects", "Particles", "particles.json"), {"particleSystemList": ["Systems/fixture_spark.json"]})
    copy_game(os.path.join("Particles", "Systems", "atmospheric_dust.json"),
              os.path.join(mod, "Effects", "Particles", "Systems", "fixture_spark.json"))
    write_json(os.path.join(mod, "Effects", "Database", "EffectSets", "fixture.json"), {
        "Fixture Sparks": {"maxInstances": 8, "parameterList": {}, "effectList": [
            {"type": "particle", "name": "fixture_spark"},
            {"type": "audio", "name": "Fixture Click", "parameters": []},
            {"type": "audio", "name": "Collision - Rolling", "parameters": []}]}})

    # Two 64-pixel icons side by side, each named by its item's uuid, in colours no game icon has
    # (the block magenta e61ea0, the part green 1ee6a0), so that a run finds them on screen.
    write(os.path.join(mod, "Gui", "FixtureIcons.png"),
          png(128, 64, lambda x, y: (230, 30, 160, 255) if x < 64 else (30, 230, 160, 255)))
    write(os.path.join(mod, "Gui", "FixtureIcons.xml"), """<?xml version="1.0" encoding="UTF-8"?>
<MyGUI type="Resource" version="1.1">
    <Resource type="ResourceImageSet" name="FixtureIcons">
        <Group name="FixtureIconGroup" texture="FixtureIcons.png" size="64 64">
            <Index name="%s">
                <Frame point="0 0"/>
            </Index>
            <Index name="%s">
                <Frame point="64 0"/>
            </Index>
        </Group>
    </Resource>
</MyGUI>
""" % (BLOCK_UUID, PART_UUID))
    write_json(os.path.join(mod, "Gui", "Language", "English", "inventoryDescriptions.json"), {
        BLOCK_UUID: {"title": "Fixture Crate", "description": "A crate block of the fixture mod.", "keywords": ["crate"]},
        PART_UUID: {"title": "Fixture Lamp", "description": "A lamp part of the fixture mod.", "keywords": ["lamp"]}})


def read_json(path):
    with open(path) as source:
        return json.load(source)


def edit_json(path, edit):
    value = read_json(path)
    edit(value)
    write_json(path, value)


def broken_block_mods():
    """One folder per fault, each a copy of the fixture mod with that one change."""
    shape_set = os.path.join("Objects", "Database", "ShapeSets", "fixture.json")
    icons = os.path.join("Gui", "FixtureIcons.xml")

    def part(edit):
        return lambda mod: edit_json(os.path.join(mod, shape_set), lambda root: edit(root["partList"][0]))

    def lod(edit):
        return part(lambda p: edit(p["renderable"]["lodList"][0]))

    def setting(key, value):
        def apply(target):
            target[key] = value
        return apply

    def removing(key):
        return lambda target: target.pop(key)

    def mesh(path):
        return lod(setting("mesh", path))

    def remove(relative):
        return lambda mod: os.remove(os.path.join(mod, relative))

    def unparsable(mod):
        write(os.path.join(mod, shape_set), "{ \"partList\": [ ")

    def icon_texture(texture):
        def apply(mod):
            path = os.path.join(mod, icons)
            with open(path) as source:
                xml = source.read()
            write(path, xml.replace('texture="FixtureIcons.png"', 'texture="%s"' % texture))
        return apply

    def lever_script(mod):
        part(lambda p: p["lever"].update({"filename": "$MOD_DATA/../x.lua"}))(mod)

    faults = [
        ("UnparsableShapeSet", unparsable),
        ("PartWithoutUuid", part(removing("uuid"))),
        ("UuidThatIsNoUuid", part(setting("uuid", "1234"))),
        ("LodWithoutMesh", lod(removing("mesh"))),
        ("MissingMesh", remove(os.path.join("Objects", "Mesh", "lamp.obj"))),
        ("MissingTexture", remove(os.path.join("Objects", "Textures", "crate_nor.png"))),
        ("TwoInteractables", part(setting("seat", {}))),
        ("InteractableNotAnObject", part(setting("lever", 5))),
        ("LodListOfTheWrongType", part(lambda p: p["renderable"].update({"lodList": "x"}))),
        ("BlockWithoutNor", lambda mod: edit_json(os.path.join(mod, shape_set), lambda r: r["blockList"][0].pop("nor"))),
        ("MeshThroughParent", mesh("$MOD_DATA/../../../../Canary/canary.png")),
        ("MeshOfAnotherMod", mesh("$MOD_6d6f6400-0000-4000-8000-00000000ffff/Objects/Mesh/lamp.obj")),
        ("ScriptThroughParent", lever_script),
        ("IconTextureThroughParent", icon_texture("../../x")),
        ("MissingIconTexture", remove(os.path.join("Gui", "FixtureIcons.png"))),
    ]
    root = os.path.join(ROOT, "BrokenMods")
    shutil.rmtree(root, ignore_errors=True)
    for number, (name, fault) in enumerate(faults, 1):
        mod = os.path.join(root, name)
        shutil.copytree(os.path.join(ROOT, "FixtureMod"), mod)
        edit_json(os.path.join(mod, "description.json"),
                  setting("localId", "6d6f6400-0000-4000-8000-%012x" % (0x100 + number)))
        fault(mod)


def tile():
    folder = os.path.join(ROOT, "FixtureTile")
    shutil.rmtree(folder, ignore_errors=True)
    write_json(os.path.join(folder, "description.json"), description("Tile", "Fixture Tile", TILE_ID))
    copy_game(os.path.join("Terrain", "Tiles", "normal_ridge.tile"), os.path.join(folder, "ridge.tile"))
    write(os.path.join(folder, "ridge.png"), png(22, 15, lambda x, y: (90, 160, 60, 255)))


def world():
    folder = os.path.join(ROOT, "FixtureWorld")
    shutil.rmtree(folder, ignore_errors=True)
    write_json(os.path.join(folder, "description.json"), description("World", "Fixture World", WORLD_ID))
    write_json(os.path.join(folder, "fixture_world.json"), {"cellData": [{"x": 0, "y": 0, "path": "$TILE_" + TILE_ID + "/ridge.tile"}]})


def asset_mod():
    folder = os.path.join(ROOT, "FixtureAssets")
    shutil.rmtree(folder, ignore_errors=True)
    write_json(os.path.join(folder, "description.json"), description("Terrain Assets", "Fixture Assets", ASSETS_ID))
    write_json(os.path.join(folder, "Database", "assetsets.json"), {
        "assetSetList": [{"assetSet": "$MOD_DATA/Sets/rocks.json", "category": "Rocks"},
                         {"assetSet": "$MOD_DATA/Sets/more.json"}]})
    copy_game(os.path.join("Objects", "Mesh", "Construction", "obj_wedge.obj"), os.path.join(folder, "Mesh", "rock.obj"))
    write(os.path.join(folder, "Textures", "rock_dif.png"), png(16, 16, lambda x, y: (120, 120, 110, 255)))
    write_json(os.path.join(folder, "Sets", "rocks.json"), {"assetListRenderable": [{
        "uuid": ASSET_UUID, "name": "Fixture Rock",
        "col": "$MOD_DATA/Mesh/rock.obj",
        "renderable": {"lodList": [{"mesh": "$MOD_DATA/Mesh/rock.obj", "subMeshList": [
            {"textureList": ["$MOD_DATA/Textures/rock_dif.png", "", "$GAME_DATA/Objects/Textures/Blocks/blk_bricks_nor.png"]}]}]}}]})
    write_json(os.path.join(folder, "Sets", "more.json"), {"assetListRenderable": [{
        "uuid": "6d6f6400-0000-4000-8000-0000000000c2",
        "renderable": {"lodList": [{"mesh": "$MOD_DATA/Mesh/rock.obj", "subMeshMap": {
            "stone": {"textureList": ["$MOD_DATA/Textures/rock_dif.png"]}}}]}}]})
    write(os.path.join(folder, "Icons", ASSET_UUID + ".png"), png(16, 16, lambda x, y: (120, 120, 110, 255)))


if __name__ == "__main__":
    block_mod()
    broken_block_mods()
    tile()
    world()
    asset_mod()
