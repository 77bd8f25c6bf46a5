#!/usr/bin/env python3
"""Writes the game's sounds (small mono WAV files), the sound bank that names them and the audio
database that maps the game's event names onto the bank's events.

Run from anywhere: python3 data/tools/make_sounds.py
Every run writes the same bytes (the noise comes from a seeded generator).
"""
import json
import math
import os
import random
import struct
import wave

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
AUDIO = os.path.join(ROOT, "Data", "Audio")
RATE = 22050
TAU = 2.0 * math.pi


def samples(seconds):
    return int(round(seconds * RATE))


def write_wav(name, values):
    """16-bit mono; values are floats in -1..1 and are clipped."""
    path = os.path.join(AUDIO, "Sounds", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32000)) for v in values)
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(frames)


def tone(freq, t, shape="sine"):
    phase = (freq * t) % 1.0
    if shape == "sine":
        return math.sin(TAU * phase)
    if shape == "saw":
        return 2.0 * phase - 1.0
    if shape == "square":
        return 1.0 if phase < 0.5 else -1.0
    raise ValueError(shape)


def envelope(t, length, attack=0.005, release=0.05):
    """Linear attack and release inside a sound of `length` seconds."""
    rise = min(1.0, t / attack) if attack > 0 else 1.0
    fall = min(1.0, max(0.0, length - t) / release) if release > 0 else 1.0
    return rise * fall


class Noise:
    """Seeded white noise through a one-pole low-pass, so each file is the same on every run."""

    def __init__(self, seed, smoothing):
        self.random = random.Random(seed)
        self.smoothing = smoothing
        self.value = 0.0

    def next(self):
        self.value += (self.random.uniform(-1.0, 1.0) - self.value) * self.smoothing
        return self.value


# Loops hold whole periods of every tone in them, so they join without a click.

def electric_engine():
    n = samples(1.0)
    return [0.35 * tone(120, i / RATE) + 0.15 * tone(240, i / RATE, "saw") + 0.05 * tone(960, i / RATE)
            for i in range(n)]


def gas_engine():
    noise = Noise(1, 0.3)
    n = samples(1.0)
    out = []
    for i in range(n):
        t = i / RATE
        beat = (t * 20.0) % 1.0  # twenty firings a second
        thump = math.exp(-beat * 12.0)
        out.append(0.45 * thump * (tone(60, t) + 0.6 * noise.next()) + 0.1 * tone(40, t, "saw"))
    return out


def brake():
    noise = Noise(2, 0.9)
    n = samples(0.5)
    return [0.25 * tone(1800, i / RATE) * (0.6 + 0.4 * noise.next()) for i in range(n)]


def horn():
    n = samples(0.5)
    return [0.3 * (tone(360, i / RATE, "square") + tone(450, i / RATE, "square")) * 0.5 +
            0.2 * tone(720, i / RATE) for i in range(n)]


def tone_bass():
    n = samples(0.5)
    return [0.5 * tone(110, i / RATE) + 0.2 * tone(220, i / RATE) for i in range(n)]


def tone_bell():
    n = samples(0.5)
    return [(0.35 * tone(880, i / RATE) + 0.15 * tone(2200, i / RATE)) * (0.8 + 0.2 * tone(6, i / RATE))
            for i in range(n)]


def tone_synth():
    n = samples(0.5)
    return [0.25 * tone(440, i / RATE, "saw") + 0.15 * tone(442, i / RATE, "saw") for i in range(n)]


def radio():
    """A short tune of eight notes over a soft hiss, four seconds, looping."""
    notes = [262, 330, 392, 523, 392, 330, 294, 247]
    noise = Noise(3, 0.5)
    step = 0.5
    out = []
    for i in range(samples(step * len(notes))):
        t = i / RATE
        k = int(t / step)
        local = t - k * step
        note = notes[k]
        voice = 0.3 * tone(note, t) + 0.1 * tone(note * 2, t, "saw")
        out.append(voice * envelope(local, step, 0.01, 0.15) + 0.03 * noise.next())
    return out


def servo():
    n = samples(0.5)
    return [0.2 * tone(300, i / RATE, "saw") + 0.1 * tone(600, i / RATE) for i in range(n)]


def piston():
    noise = Noise(4, 0.15)
    n = samples(0.5)
    return [0.5 * noise.next() + 0.08 * tone(90, i / RATE) for i in range(n)]


def suspension():
    noise = Noise(5, 0.05)
    n = samples(0.5)
    return [0.3 * noise.next() * (0.5 + 0.5 * tone(8, i / RATE)) for i in range(n)]


def lift():
    n = samples(1.0)
    return [0.25 * tone(80, i / RATE) + 0.1 * tone(160, i / RATE, "saw") for i in range(n)]


def beep(freq, seconds=0.12):
    n = samples(seconds)
    return [0.4 * tone(freq, i / RATE) * envelope(i / RATE, seconds) for i in range(n)]


def click(seed, freq, seconds=0.06):
    noise = Noise(seed, 0.6)
    n = samples(seconds)
    return [(0.5 * noise.next() + 0.4 * tone(freq, i / RATE)) * math.exp(-i / RATE * 80.0) for i in range(n)]


def thump(seed, freq, seconds=0.25):
    noise = Noise(seed, 0.1)
    n = samples(seconds)
    return [(0.6 * tone(freq, i / RATE) + 0.3 * noise.next()) * math.exp(-i / RATE * 18.0) for i in range(n)]


def slide(seed, start, end, seconds=0.4):
    noise = Noise(seed, 0.2)
    n = samples(seconds)
    out = []
    phase = 0.0
    for i in range(n):
        f = start + (end - start) * i / n
        phase += f / RATE
        out.append((0.25 * math.sin(TAU * phase) + 0.2 * noise.next()) * envelope(i / RATE, seconds, 0.02, 0.1))
    return out


def rumble(seed, smoothing, seconds=1.0):
    """Filtered noise that loops without a click: the last samples fade into the first."""
    noise = Noise(seed, smoothing)
    n = samples(seconds)
    raw = [noise.next() for _ in range(n)]
    blend = samples(0.05)
    out = []
    for i in range(n):
        value = raw[i]
        if i >= n - blend:
            t = (i - (n - blend)) / blend
            value = value * (1.0 - t) + raw[i - (n - blend)] * t
        out.append(0.5 * value)
    return out


def sweep(start, end, seconds):
    n = samples(seconds)
    out = []
    phase = 0.0
    for i in range(n):
        f = start * (end / start) ** (i / n)
        phase += f / RATE
        out.append((0.3 * math.sin(TAU * phase) + 0.15 * (2.0 * (phase % 1.0) - 1.0)) *
                   envelope(i / RATE, seconds, 0.02, 0.15))
    return out


# The windows' own sounds, on the interface's bus: short clicks and chimes.
def page(seed):
    noise = Noise(seed, 0.3)
    n = samples(0.18)
    return [0.35 * noise.next() * envelope(i / RATE, 0.18, 0.03, 0.1) for i in range(n)]


def chime(freqs, seconds=0.18):
    n = samples(seconds)
    return [sum(0.25 * tone(f, i / RATE) for f in freqs) * envelope(i / RATE, seconds, 0.005, 0.12) for i in range(n)]


GUI_EVENTS = [
    ("gui/item_clicked", "gui_item_clicked.wav", lambda: click(21, 900, 0.05)),
    ("gui/item_released", "gui_item_released.wav", lambda: click(22, 600, 0.07)),
    ("gui/inventory_highlight", "gui_inventory_highlight.wav", lambda: beep(1400, 0.04)),
    ("gui/inventory_opened", "gui_inventory_opened.wav", lambda: chime([523.25, 783.99])),
    ("gui/inventory_closed", "gui_inventory_closed.wav", lambda: chime([783.99, 523.25])),
    ("gui/handbook_open", "gui_handbook_open.wav", lambda: page(23)),
    ("gui/handbook_close", "gui_handbook_close.wav", lambda: page(24)),
    ("gui/handbook_page", "gui_handbook_page.wav", lambda: page(25)),
    ("gui/handbook_highlight", "gui_handbook_highlight.wav", lambda: beep(1200, 0.035)),
    ("gui/sequence_rotation", "gui_sequence_rotation.wav", lambda: click(26, 1100, 0.03)),
    # The creation screens' sounds; appended, so that the events before them keep their ids.
    ("gui/blueprint_open", "gui_blueprint_open.wav", lambda: chime([392.0, 587.33])),
    ("gui/blueprint_close", "gui_blueprint_close.wav", lambda: chime([587.33, 392.0])),
    ("gui/blueprint_select", "gui_blueprint_select.wav", lambda: click(60, 1000, 0.04)),
    ("gui/blueprint_build", "gui_blueprint_build.wav", lambda: thump(61, 130, 0.3)),
    ("gui/blueprint_delete", "gui_blueprint_delete.wav", lambda: sweep(400, 120, 0.3)),
    ("gui/blueprint_share", "gui_blueprint_share.wav", lambda: chime([523.25, 659.25, 783.99])),
    ("gui/blueprint_camera", "gui_blueprint_camera.wav", lambda: click(62, 1800, 0.05)),
    ("gui/blueprint_save", "gui_blueprint_save.wav", lambda: chime([659.25, 880.0])),
]


# Bank event path, file, sound, looping, and what the event's parameters change on its voice.
# A parameter maps its value from 0..1 onto the given range of the voice's pitch or volume.
EVENTS = [
    ("engine/electric", "electric_engine.wav", electric_engine, True, {"rpm": {"pitch": [0.6, 2.2]}}),
    ("engine/gas", "gas_engine.wav", gas_engine, True, {"rpm": {"pitch": [0.5, 2.5]}}),
    ("engine/brake", "brake.wav", brake, True, {}),
    ("horn/horn", "horn.wav", horn, True, {"pitch": {"pitch": [0.5, 1.5]}}),
    ("horn/bass", "tone_bass.wav", tone_bass, True, {"pitch": {"pitch": [0.5, 2.0]}}),
    ("horn/bell", "tone_bell.wav", tone_bell, True, {"pitch": {"pitch": [0.5, 2.0]}}),
    ("horn/synth", "tone_synth.wav", tone_synth, True, {"pitch": {"pitch": [0.5, 2.0]}}),
    ("radio/radio", "radio.wav", radio, True, {}),
    ("joint/servo", "servo.wav", servo, True, {"velocity": {"pitch": [0.7, 1.6]}}),
    ("joint/piston", "piston.wav", piston, True, {"velocity": {"volume": [0.2, 1.0]}}),
    ("joint/suspension", "suspension.wav", suspension, True, {"velocity": {"volume": [0.0, 1.0]}}),
    ("lift/usage", "lift.wav", lift, True, {}),
    ("switch/sensor_on", "sensor_on.wav", lambda: beep(1200), False, {}),
    ("switch/sensor_off", "sensor_off.wav", lambda: beep(800), False, {}),
    ("switch/lever_on", "lever_on.wav", lambda: click(6, 900), False, {}),
    ("switch/lever_off", "lever_off.wav", lambda: click(7, 600), False, {}),
    ("switch/button_on", "button_on.wav", lambda: click(8, 1500, 0.04), False, {}),
    ("switch/button_off", "button_off.wav", lambda: click(9, 1100, 0.04), False, {}),
    ("seat/enter", "seat_enter.wav", lambda: thump(10, 90), False, {}),
    ("seat/exit", "seat_exit.wav", lambda: thump(11, 120, 0.2), False, {}),
    ("part/door_open", "door_open.wav", lambda: slide(12, 200, 320), False, {}),
    ("part/door_close", "door_close.wav", lambda: slide(13, 320, 180), False, {}),
    ("part/engine_start", "engine_start.wav", lambda: sweep(60, 180, 0.6), False, {}),
    ("part/engine_stop", "engine_stop.wav", lambda: sweep(180, 50, 0.6), False, {}),
    ("tool/equip", "tool_equip.wav", lambda: click(14, 700, 0.08), False, {}),
    ("tool/unequip", "tool_unequip.wav", lambda: click(15, 450, 0.08), False, {}),
    ("tool/connect_hum", "connect_hum.wav", lambda: sweep(220, 240, 1.0), True, {}),
    ("tool/connect_idle", "connect_idle.wav", lambda: slide(16, 300, 340, 0.8), False, {}),
    ("tool/connect_selected", "connect_selected.wav", lambda: beep(1000), False, {}),
    ("tool/connect_released", "connect_released.wav", lambda: click(17, 1300, 0.06), False, {}),
    ("tool/connect_rotate", "connect_rotate.wav", lambda: slide(18, 260, 420, 0.3), False, {}),
    ("tool/paint_open", "paint_open.wav", lambda: slide(40, 260, 420, 0.2), False, {}),
    ("tool/paint_close", "paint_close.wav", lambda: slide(41, 420, 260, 0.2), False, {}),
    ("tool/paint_pick", "paint_pick.wav", lambda: click(42, 1300, 0.05), False, {}),
    ("tool/paint_reload", "paint_reload.wav", lambda: thump(43, 140, 0.3), False, {}),
    ("tool/paint_spray", "paint_spray.wav", lambda: slide(44, 900, 700, 0.3), False, {}),
    ("tool/hammer_swing", "hammer_swing.wav", lambda: sweep(120, 60, 0.3), False, {}),
    ("collision/single", "collision_single.wav", lambda: thump(50, 110, 0.25), False,
     {"Size": {"volume": [0.3, 1.0]}, "Material": {"pitch": [0.8, 1.2]}, "Velocity": {"volume": [0.4, 1.0]}}),
    ("collision/vehicle", "collision_vehicle.wav", lambda: thump(51, 70, 0.4), False,
     {"size": {"volume": [0.4, 1.0]}, "parts": {"pitch": [1.0, 0.8]}, "velocity": {"volume": [0.3, 1.0]}}),
    ("construction/block_placed", "block_placed.wav", lambda: click(52, 500, 0.08), False, {}),
    # A block broken by a hammer or a projectile: the material, the block's size and the blow's
    # speed, as a collision's impact gives them.
    ("destruction/block_destroyed", "block_destroyed.wav", lambda: thump(53, 160, 0.3), False,
     {"Size": {"volume": [0.4, 1.0]}, "Material": {"pitch": [0.8, 1.2]}, "Velocity": {"volume": [0.5, 1.0]}}),
    ("lift/placed", "lift_placed.wav", lambda: thump(54, 90, 0.3), False, {}),
    # Added later: new events go last, so the network ids of the others stay.
    ("collision/rolling", "collision_rolling.wav", lambda: rumble(55, 0.55), True,
     {"Intensity": {"volume": [0.0, 1.0]}, "Material": {"pitch": [0.8, 1.2]}}),
    ("collision/sliding", "collision_sliding.wav", lambda: rumble(56, 0.9), True,
     {"Intensity": {"volume": [0.0, 1.0]}, "Material": {"pitch": [0.8, 1.2]}}),
    ("collision/rolling_body", "collision_rolling_body.wav", lambda: rumble(57, 0.4), True,
     {"Velocity": {"volume": [0.0, 0.4]}}),
    ("collision/sliding_body", "collision_sliding_body.wav", lambda: rumble(58, 0.8), True,
     {"Velocity": {"volume": [0.0, 0.4]}}),
]

# The volume groups of the options page; every bank event plays through the effects group.
AUDIO_GROUPS = [
    {"name": "Ambient", "localization_tag": "AUDIO_AMBIENT", "bus": "bus:/Ambient"},
    {"name": "Effect", "localization_tag": "AUDIO_EFFECT", "bus": "bus:/Effect"},
    {"name": "GUI", "localization_tag": "AUDIO_GUI", "bus": "bus:/GUI"},
    {"name": "Music", "localization_tag": "AUDIO_MUSIC", "bus": "bus:/Music"},
]

# The names game code plays (and part definitions give) and the bank event each one plays.
GAME_EVENTS = [
    ("ElectricEngine", "engine/electric"),
    ("GasEngine", "engine/gas"),
    ("Brake", "engine/brake"),
    ("Horn", "horn/horn"),
    ("Tone - Bass", "horn/bass"),
    ("Tone - Bell", "horn/bell"),
    ("Tone - Synth", "horn/synth"),
    ("Radio", "radio/radio"),
    ("SequenceController", "joint/servo"),
    ("Piston", "joint/piston"),
    ("Suspension", "joint/suspension"),
    ("Lift usage", "lift/usage"),
    ("Sensor on", "switch/sensor_on"),
    ("Sensor off", "switch/sensor_off"),
    ("Lever on", "switch/lever_on"),
    ("Lever off", "switch/lever_off"),
    ("Button on", "switch/button_on"),
    ("Button off", "switch/button_off"),
    ("Lever - On", "switch/lever_on"),
    ("Lever - Off", "switch/lever_off"),
    ("Button - On", "switch/button_on"),
    ("Button - Off", "switch/button_off"),
    ("Seat - Enter", "seat/enter"),
    ("Seat - Exit", "seat/exit"),
    ("Door - Open", "part/door_open"),
    ("Door - Close", "part/door_close"),
    ("Engine - Start", "part/engine_start"),
    ("Engine - Stop", "part/engine_stop"),
    ("ConnectTool - Equip", "tool/equip"),
    ("ConnectTool - Unequip", "tool/unequip"),
    ("ConnectTool", "tool/connect_hum"),
    ("ConnectTool - Idle", "tool/connect_idle"),
    ("ConnectTool - Selected", "tool/connect_selected"),
    ("ConnectTool - Released", "tool/connect_released"),
    ("ConnectTool - Rotate", "tool/connect_rotate"),
    ("Sledgehammer - Equip", "tool/equip"),
    ("Sledgehammer - Unequip", "tool/unequip"),
    ("PaintTool - Equip", "tool/equip"),
    ("PaintTool - Unequip", "tool/unequip"),
    ("PaintTool - Open", "tool/paint_open"),
    ("PaintTool - Close", "tool/paint_close"),
    ("PaintTool - ColorPick", "tool/paint_pick"),
    ("PaintTool - Reload", "tool/paint_reload"),
    ("PaintTool - Paint", "tool/paint_spray"),
    ("PaintTool - Erase", "tool/paint_spray"),
    ("Sledgehammer - Swing", "tool/hammer_swing"),
    ("Handbook - Equip", "tool/equip"),
    ("Handbook - Unequip", "tool/unequip"),
    ("WeldTool - Equip", "tool/equip"),
    ("WeldTool - Unequip", "tool/unequip"),
    ("Collision - Single", "collision/single"),
    ("Collision - Vehicle", "collision/vehicle"),
    ("Collision - Rolling", "collision/rolling"),
    ("Collision - Sliding", "collision/sliding"),
    ("Collision - RollingBody", "collision/rolling_body"),
    ("Collision - SlidingBody", "collision/sliding_body"),
    ("Character hit", "collision/single"),
    ("Construction - Block placed", "construction/block_placed"),
    ("Construction - Block attached to joint", "construction/block_placed"),
    ("GUI Shape rotate", "tool/connect_rotate"),
    ("GUI Item clicked", "gui/item_clicked"),
    ("GUI Item released", "gui/item_released"),
    ("GUI Inventory highlight", "gui/inventory_highlight"),
    ("GUI Inventory opened", "gui/inventory_opened"),
    ("GUI Inventory closed", "gui/inventory_closed"),
    ("Handbook - Open", "gui/handbook_open"),
    ("Handbook - Close", "gui/handbook_close"),
    ("Handbook - Turn page", "gui/handbook_page"),
    ("Handbook - Highlight", "gui/handbook_highlight"),
    ("SequenceController change rotation", "gui/sequence_rotation"),
    ("Destruction - Block destroyed", "destruction/block_destroyed"),
    ("Lift placed", "lift/placed"),
    ("Blueprint - Open", "gui/blueprint_open"),
    ("Blueprint - Close", "gui/blueprint_close"),
    ("Blueprint - Select", "gui/blueprint_select"),
    ("Blueprint - Build", "gui/blueprint_build"),
    ("Blueprint - Delete", "gui/blueprint_delete"),
    ("Blueprint - Share", "gui/blueprint_share"),
    ("Blueprint - Camera", "gui/blueprint_camera"),
    ("Blueprint - Save", "gui/blueprint_save"),
]

# The physics materials' hit and destroy sounds (data/Data/Objects/Database/physicsmaterials.json),
# which hammers, projectiles and the server's requests play and send to every player.
MATERIALS = ["Default", "Wood", "Plastic", "Metal", "Concrete", "Glass", "Stone", "Dirt", "Grass", "Sand"]
GAME_EVENTS += [("Collision - Hit" + material, "collision/single") for material in MATERIALS]
GAME_EVENTS += [("Collision - Destroy" + material, "destruction/block_destroyed") for material in MATERIALS]


def main():
    bank = []
    for path, file_name, make, looping, parameters in EVENTS:
        values = make()
        write_wav(file_name, values)
        entry = {"path": path, "sound": "Sounds/" + file_name, "looping": looping,
                 "length": round(len(values) / RATE, 4), "bus": "bus:/Effect"}
        if parameters:
            entry["parameters"] = parameters
        bank.append(entry)
    for path, file_name, make in GUI_EVENTS:
        values = make()
        write_wav(file_name, values)
        bank.append({"path": path, "sound": "Sounds/" + file_name, "looping": False,
                     "length": round(len(values) / RATE, 4), "bus": "bus:/GUI"})
    banks = os.path.join(AUDIO, "Banks")
    os.makedirs(banks, exist_ok=True)
    with open(os.path.join(banks, "Interactables.bank"), "w") as f:
        json.dump({"events": bank}, f, indent=2)
        f.write("\n")
    known = {path for path, *_ in EVENTS} | {path for path, *_ in GUI_EVENTS}
    for game, audio in GAME_EVENTS:
        assert audio in known, game
    database = {
        "systemsettings": {"virtual_voices": 64, "doppler_scale": 1.0, "distance_factor": 1.0, "rolloff_scale": 1.0},
        "banks": [{"file": "Interactables.bank"}],
        # Every bank event has a network id (its place in the bank), so any sound can travel.
        "events": [{"game event": game, "audio event": audio,
                    "network id": [entry["path"] for entry in bank].index(audio) + 1} for game, audio in GAME_EVENTS],
        "audiogroups": AUDIO_GROUPS,
    }
    os.makedirs(os.path.join(AUDIO, "Database"), exist_ok=True)
    with open(os.path.join(AUDIO, "Database", "audio_database.json"), "w") as f:
        json.dump(database, f, indent=2)
        f.write("\n")
    with open(os.path.join(AUDIO, "Database", "audio_objects.json"), "w") as f:
        json.dump({"asset events": [], "attached events": []}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
