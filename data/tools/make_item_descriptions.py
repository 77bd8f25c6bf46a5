#!/usr/bin/env python3
"""Writes the inventory item descriptions of every language the game has:
Data/Gui/Language/<language>/InventoryItemDescriptions.json, one member per item uuid with its
"title", "description" and search "keywords".

The items are those the game data defines: the blocks of Objects/Database/basicmaterials.json,
the parts of the shape sets that Objects/Database/shapesets.json lists (the game's and the
survival folder's) and the tools of Character/tool_database.json. Their uuids are read from
those files; the texts below are found by the names make_shape_data.py gives the shapes and by
each tool's kind (a script tool by its class). An item of the data without texts here, or texts
for a name the data does not have, stops the run, so no item goes without a title.

Run from anywhere: python3 data/tools/make_item_descriptions.py
Every run writes the same files.
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_shape_data  # noqa: E402
from make_tool_previews import tool_name  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
FOLDERS = {"$GAME_DATA": os.path.join(ROOT, "Data"), "$SURVIVAL_DATA": os.path.join(ROOT, "Survival")}
LANGUAGES = ["English", "German"]

# name: {language: (title, description, keywords)}
TEXTS = {
    # Blocks
    "blk_wood": {"English": ("Wood Block", "A light block of sawn wood. Easy to shape, easy to break.", ["wood", "timber", "block"]),
                 "German": ("Holzblock", "Ein leichter Block aus gesägtem Holz. Leicht zu formen, leicht zu zerbrechen.", ["holz", "block"])},
    "blk_concrete": {"English": ("Concrete Block", "A heavy block of poured concrete for foundations and walls.", ["concrete", "stone", "block"]),
                     "German": ("Betonblock", "Ein schwerer Block aus gegossenem Beton für Fundamente und Wände.", ["beton", "stein", "block"])},
    "blk_metal": {"English": ("Metal Block", "A solid block of metal: heavy and tough.", ["metal", "steel", "block"]),
                  "German": ("Metallblock", "Ein massiver Block aus Metall: schwer und zäh.", ["metall", "stahl", "block"])},
    "blk_plastic": {"English": ("Plastic Block", "A light white block that takes any colour.", ["plastic", "block"]),
                    "German": ("Kunststoffblock", "Ein leichter weißer Block, der jede Farbe annimmt.", ["kunststoff", "plastik", "block"])},
    "blk_bricks": {"English": ("Brick Block", "Red bricks laid in mortar.", ["brick", "bricks", "stone", "block"]),
                   "German": ("Ziegelblock", "Rote Ziegel, in Mörtel gesetzt.", ["ziegel", "stein", "block"])},
    "blk_glass": {"English": ("Glass Block", "A clear block to look through.", ["glass", "window", "block"]),
                  "German": ("Glasblock", "Ein klarer Block zum Durchsehen.", ["glas", "fenster", "block"])},
    "blk_grate": {"English": ("Metal Grate", "A metal mesh that light and air pass through.", ["grate", "mesh", "metal", "block"]),
                  "German": ("Metallgitter", "Ein Metallgitter, durch das Licht und Luft gehen.", ["gitter", "metall", "block"])},
    "blk_plank": {"English": ("Wood Plank Block", "Planks of light wood nailed together.", ["wood", "plank", "timber", "block"]),
                  "German": ("Holzbrettblock", "Bretter aus hellem Holz, zusammengenagelt.", ["holz", "brett", "block"])},
    "blk_cobble": {"English": ("Cobblestone Block", "Rough stones set together, for paths and old walls.", ["cobblestone", "stone", "block"]),
                   "German": ("Kopfsteinblock", "Grobe Steine, zusammengesetzt, für Wege und alte Mauern.", ["kopfstein", "stein", "block"])},
    "blk_tile": {"English": ("Tile Block", "Smooth pale tiles for floors.", ["tile", "floor", "block"]),
                 "German": ("Fliesenblock", "Glatte helle Fliesen für Böden.", ["fliesen", "boden", "block"])},
    "blk_sheet": {"English": ("Sheet Metal Block", "Thin metal sheets over a frame: lighter than solid metal.", ["sheet", "metal", "block"]),
                  "German": ("Blechblock", "Dünne Bleche über einem Rahmen: leichter als massives Metall.", ["blech", "metall", "block"])},
    "blk_foam": {"English": ("Foam Block", "Soft yellow foam. A sledgehammer knocks pieces out of it.", ["foam", "soft", "block"]),
                 "German": ("Schaumstoffblock", "Weicher gelber Schaumstoff. Ein Vorschlaghammer schlägt Stücke heraus.", ["schaumstoff", "weich", "block"])},
    "blk_slate": {"English": ("Slate Block", "Dark slate, split into layers.", ["slate", "stone", "block"]),
                  "German": ("Schieferblock", "Dunkler Schiefer, in Schichten gespalten.", ["schiefer", "stein", "block"])},
    # Plain parts
    "obj_beam": {"English": ("Metal Beam", "A long metal beam for frames and chassis.", ["beam", "metal", "frame"]),
                 "German": ("Metallträger", "Ein langer Metallträger für Rahmen und Fahrgestelle.", ["träger", "metall", "rahmen"])},
    "obj_pipe": {"English": ("Pipe", "A round metal pipe.", ["pipe", "tube", "metal"]),
                 "German": ("Rohr", "Ein rundes Metallrohr.", ["rohr", "metall"])},
    "obj_wheel": {"English": ("Wheel", "A wheel. Put it on a bearing and drive it with an engine.", ["wheel", "tyre", "vehicle"]),
                  "German": ("Rad", "Ein Rad. Setze es auf ein Lager und treibe es mit einem Motor an.", ["rad", "reifen", "fahrzeug"])},
    "obj_wedge": {"English": ("Wedge", "A sloped part for ramps and noses.", ["wedge", "ramp", "slope"]),
                  "German": ("Keil", "Ein schräges Teil für Rampen und Spitzen.", ["keil", "rampe", "schräge"])},
    "obj_bracket": {"English": ("Bracket", "A small bracket that sticks only at its two ends.", ["bracket", "holder", "metal"]),
                    "German": ("Halterung", "Eine kleine Halterung, die nur an ihren beiden Enden haftet.", ["halterung", "halter", "metall"])},
    # Joints
    "jnt_bearing": {"English": ("Bearing", "Lets the parts on either side turn freely. An engine can drive it.", ["bearing", "joint", "rotate"]),
                    "German": ("Lager", "Lässt die Teile auf beiden Seiten frei drehen. Ein Motor kann es antreiben.", ["lager", "gelenk", "drehen"])},
    "jnt_spring": {"English": ("Suspension Spring", "A spring between two parts. Its stiffness has three levels.", ["spring", "suspension", "joint"]),
                   "German": ("Federung", "Eine Feder zwischen zwei Teilen. Ihre Härte hat drei Stufen.", ["feder", "federung", "gelenk"])},
    "jnt_piston": {"English": ("Piston", "Pushes the part on its end out and pulls it back, at the speed and length you set.", ["piston", "joint", "push"]),
                   "German": ("Kolben", "Schiebt das Teil an seinem Ende hinaus und zieht es zurück, mit der eingestellten Geschwindigkeit und Länge.", ["kolben", "gelenk", "schieben"])},
    # Interactable parts
    "int_engine_gas": {"English": ("Gas Engine", "A strong engine with three gears. Connect it to bearings and a seat.", ["engine", "gas", "motor", "drive"]),
                       "German": ("Benzinmotor", "Ein starker Motor mit drei Gängen. Verbinde ihn mit Lagern und einem Sitz.", ["motor", "benzin", "antrieb"])},
    "int_engine_electric": {"English": ("Electric Engine", "A quiet engine with two gears.", ["engine", "electric", "motor", "drive"]),
                            "German": ("Elektromotor", "Ein leiser Motor mit zwei Gängen.", ["motor", "elektro", "antrieb"])},
    "int_engine_generic": {"English": ("Small Engine", "A small engine with one gear.", ["engine", "small", "motor", "drive"]),
                           "German": ("Kleiner Motor", "Ein kleiner Motor mit einem Gang.", ["motor", "klein", "antrieb"])},
    "int_driverseat": {"English": ("Driver's Seat", "Sit here to steer: it drives the bearings and parts connected to it.", ["seat", "driver", "steering", "vehicle"]),
                       "German": ("Fahrersitz", "Setz dich hierhin, um zu lenken: Er steuert die damit verbundenen Lager und Teile.", ["sitz", "fahrer", "lenkung", "fahrzeug"])},
    "int_seat": {"English": ("Seat", "A seat for a passenger.", ["seat", "chair", "passenger"]),
                 "German": ("Sitz", "Ein Sitz für einen Mitfahrer.", ["sitz", "stuhl", "mitfahrer"])},
    "int_sequence": {"English": ("Sequence Controller", "Plays a timed sequence of moves on the bearings and pistons connected to it.", ["controller", "sequence", "logic"]),
                     "German": ("Ablaufsteuerung", "Spielt eine zeitliche Folge von Bewegungen auf den verbundenen Lagern und Kolben ab.", ["steuerung", "ablauf", "logik"])},
    "int_button": {"English": ("Button", "Sends a signal while it is pressed.", ["button", "switch", "logic"]),
                   "German": ("Taster", "Sendet ein Signal, solange er gedrückt ist.", ["taster", "knopf", "logik"])},
    "int_lever": {"English": ("Switch", "Sends a signal until it is switched off again.", ["switch", "lever", "logic"]),
                  "German": ("Schalter", "Sendet ein Signal, bis er wieder ausgeschaltet wird.", ["schalter", "hebel", "logik"])},
    "int_sensor": {"English": ("Sensor", "Sends a signal when something comes within its range.", ["sensor", "detector", "logic"]),
                   "German": ("Sensor", "Sendet ein Signal, wenn etwas in seine Reichweite kommt.", ["sensor", "melder", "logik"])},
    "int_thruster": {"English": ("Thruster", "Pushes the creation forward. Its force has three levels.", ["thruster", "jet", "engine"]),
                     "German": ("Schubdüse", "Schiebt die Konstruktion voran. Ihre Kraft hat drei Stufen.", ["schubdüse", "düse", "antrieb"])},
    "int_radio": {"English": ("Radio", "Plays music while it is on.", ["radio", "music", "sound"]),
                  "German": ("Radio", "Spielt Musik, solange es an ist.", ["radio", "musik", "klang"])},
    "int_horn": {"English": ("Horn", "Sounds while it gets a signal.", ["horn", "sound"]),
                 "German": ("Hupe", "Ertönt, solange sie ein Signal bekommt.", ["hupe", "klang"])},
    "int_tone": {"English": ("Tone Block", "Plays a note of the instrument you choose while it gets a signal.", ["tone", "note", "music", "sound"]),
                 "German": ("Tonblock", "Spielt einen Ton des gewählten Instruments, solange er ein Signal bekommt.", ["ton", "note", "musik", "klang"])},
    "int_logic": {"English": ("Logic Gate", "Combines its input signals: And, Or, Xor, Nand, Nor or Xnor.", ["logic", "gate", "and", "or", "xor", "nand", "nor", "xnor"]),
                  "German": ("Logikgatter", "Verknüpft seine Eingangssignale: Und, Oder, Xor, Nand, Nor oder Xnor.", ["logik", "gatter", "und", "oder", "xor", "nand", "nor", "xnor"])},
    "int_timer": {"English": ("Timer", "Passes its input signal on after the delay you set.", ["timer", "delay", "logic"]),
                  "German": ("Zeitgeber", "Gibt sein Eingangssignal nach der eingestellten Verzögerung weiter.", ["zeitgeber", "verzögerung", "logik"])},
    "int_particlepreview": {"English": ("Particle Preview", "Shows the particle effect you choose.", ["particle", "effect", "preview"]),
                            "German": ("Partikelvorschau", "Zeigt den gewählten Partikeleffekt.", ["partikel", "effekt", "vorschau"])},
    "int_spotlight": {"English": ("Spotlight", "Throws a cone of light where it points.", ["light", "spotlight", "lamp"]),
                      "German": ("Scheinwerfer", "Wirft einen Lichtkegel dorthin, wohin er zeigt.", ["licht", "scheinwerfer", "lampe"])},
    "int_pointlight": {"English": ("Light", "Lights up everything around it.", ["light", "lamp", "bulb"]),
                       "German": ("Leuchte", "Erhellt alles um sich herum.", ["licht", "leuchte", "lampe"])},
    "int_scripted": {"English": ("Blinker", "Switches its signal on and off at a steady pace.", ["blinker", "pulse", "logic"]),
                     "German": ("Blinker", "Schaltet sein Signal in gleichmäßigem Takt an und aus.", ["blinker", "takt", "logik"])},
    "int_door": {"English": ("Door", "Opens and closes when it is used or gets a signal.", ["door", "gate", "hatch"]),
                 "German": ("Tür", "Öffnet und schließt sich, wenn man sie benutzt oder sie ein Signal bekommt.", ["tür", "tor", "luke"])},
    "int_counter": {"English": ("Counter", "Counts the signals it gets and shows the number.", ["counter", "count", "logic"]),
                    "German": ("Zähler", "Zählt die Signale, die er bekommt, und zeigt die Zahl.", ["zähler", "zählen", "logik"])},
    "int_rangefinder": {"English": ("Range Finder", "Measures the distance to what is in front of it.", ["range", "distance", "sensor"]),
                        "German": ("Entfernungsmesser", "Misst die Entfernung zu dem, was vor ihm liegt.", ["entfernung", "abstand", "sensor"])},
    "int_charge": {"English": ("Explosive Charge", "Explodes a short while after it gets a signal. Keep your distance.", ["explosive", "charge", "bomb"]),
                   "German": ("Sprengladung", "Explodiert kurz nachdem sie ein Signal bekommt. Halte Abstand.", ["sprengladung", "sprengstoff", "bombe"])},
    "int_bearingdriver": {"English": ("Bearing Driver", "Turns the bearings connected to it while it gets a signal.", ["bearing", "driver", "motor"]),
                          "German": ("Lagerantrieb", "Dreht die verbundenen Lager, solange er ein Signal bekommt.", ["lager", "antrieb", "motor"])},
    "int_terminal": {"English": ("Terminal", "A small screen that shows text.", ["terminal", "screen", "display"]),
                     "German": ("Terminal", "Ein kleiner Bildschirm, der Text zeigt.", ["terminal", "bildschirm", "anzeige"])},
    "int_target": {"English": ("Practice Target", "Counts the shots that hit it and notices who comes near.", ["target", "practice", "shooting"]),
                   "German": ("Übungsziel", "Zählt die Treffer und bemerkt, wer in die Nähe kommt.", ["ziel", "übung", "schießen"])},
    # Survival parts
    "obj_crate": {"English": ("Crate", "A wooden crate.", ["crate", "box", "wood"]),
                  "German": ("Kiste", "Eine Holzkiste.", ["kiste", "holz"])},
    "int_chest": {"English": ("Chest", "Holds twenty stacks of items. Open it to move items in and out.", ["chest", "storage", "container"]),
                  "German": ("Truhe", "Fasst zwanzig Stapel Gegenstände. Öffne sie, um Gegenstände hinein- und herauszulegen.", ["truhe", "lager", "behälter"])},
    "hvs_stone": {"English": ("Stone", "A lump of stone broken from a rock.", ["stone", "rock", "resource"]),
                  "German": ("Stein", "Ein Stück Stein, von einem Felsen geschlagen.", ["stein", "fels", "rohstoff"])},
    # Tools
    "connect": {"English": ("Connect Tool", "Connects the controls of interactable parts: drag from one part to the part it should drive.", ["connect", "wire", "tool"]),
                "German": ("Verbindungswerkzeug", "Verbindet die Steuerung interaktiver Teile: Ziehe von einem Teil zu dem Teil, das es steuern soll.", ["verbinden", "kabel", "werkzeug"])},
    "sledgehammer": {"English": ("Sledgehammer", "Hits things hard. Knocks pieces out of soft blocks.", ["sledgehammer", "hammer", "tool"]),
                     "German": ("Vorschlaghammer", "Schlägt kräftig zu. Schlägt Stücke aus weichen Blöcken.", ["vorschlaghammer", "hammer", "werkzeug"])},
    "lift": {"English": ("Lift", "Places your lift, and creations on it, wherever you point.", ["lift", "place", "tool"]),
             "German": ("Hebebühne", "Stellt deine Hebebühne, mit den Konstruktionen darauf, dorthin, wohin du zeigst.", ["hebebühne", "platzieren", "werkzeug"])},
    "paint": {"English": ("Paint Tool", "Paints blocks and parts in the colour you pick.", ["paint", "colour", "color", "tool"]),
              "German": ("Farbwerkzeug", "Malt Blöcke und Teile in der gewählten Farbe an.", ["farbe", "malen", "werkzeug"])},
    "weld": {"English": ("Weld Tool", "Welds two creations together where they touch.", ["weld", "join", "tool"]),
             "German": ("Schweißgerät", "Schweißt zwei Konstruktionen dort zusammen, wo sie sich berühren.", ["schweißen", "verbinden", "werkzeug"])},
    "handbook": {"English": ("Handbook", "Explains how to build and play.", ["handbook", "help", "guide"]),
                 "German": ("Handbuch", "Erklärt, wie man baut und spielt.", ["handbuch", "hilfe", "anleitung"])},
    "TapeMeasure": {"English": ("Tape Measure", "Measures the distance between two points.", ["tape", "measure", "distance", "tool"]),
                    "German": ("Maßband", "Misst den Abstand zwischen zwei Punkten.", ["maßband", "messen", "abstand", "werkzeug"])},
    "PelletLauncher": {"English": ("Pellet Launcher", "Fires small pellets that push what they hit.", ["pellet", "launcher", "gun", "tool"]),
                       "German": ("Kugelwerfer", "Schießt kleine Kugeln, die wegstoßen, was sie treffen.", ["kugel", "werfer", "werkzeug"])},
}


def read_json(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return json.loads(re.sub(r"^\s*//.*$", "", text, flags=re.M))


def expand(path):
    variable, _, rest = path.partition("/")
    return os.path.join(FOLDERS[variable], rest)


def shape_names():
    names = {}
    for name, uuid, *_ in make_shape_data.BLOCKS:
        names[uuid] = name
    for _, name, uuid, *_ in make_shape_data.PARTS + make_shape_data.SURVIVAL_PARTS:
        names[uuid] = name
    return names


def items():
    """(uuid, name) of every item the game data defines, in database order."""
    names = shape_names()
    found = []
    database = os.path.join(FOLDERS["$GAME_DATA"], "Objects", "Database")
    for block in read_json(os.path.join(database, "basicmaterials.json"))["blockList"]:
        found.append((block["uuid"], names.get(block["uuid"], "")))
    for shape_set in read_json(os.path.join(database, "shapesets.json"))["shapeSetList"]:
        for part in read_json(expand(shape_set)).get("partList", []):
            found.append((part["uuid"], names.get(part["uuid"], "")))
    tools = read_json(os.path.join(FOLDERS["$GAME_DATA"], "Character", "tool_database.json"))
    for tool in tools["toolList"]:
        found.append((tool["uuid"], tool_name(tool)))
    return found


def main():
    found = items()
    missing = [uuid for uuid, name in found if name not in TEXTS]
    unused = sorted(set(TEXTS) - {name for _, name in found})
    if missing or unused:
        sys.exit("items without texts: %s; texts without items: %s" % (missing, unused))
    for language in LANGUAGES:
        table = {}
        for uuid, name in found:
            title, description, keywords = TEXTS[name][language]
            table[uuid.lower()] = {"title": title, "description": description, "keywords": keywords}
        body = json.dumps(dict(sorted(table.items())), indent=2, ensure_ascii=False)
        path = os.path.join(FOLDERS["$GAME_DATA"], "Gui", "Language", language, "InventoryItemDescriptions.json")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write("// The inventory items' titles, descriptions and search keywords, by item uuid.\n")
            f.write("// Written by data/tools/make_item_descriptions.py.\n")
            f.write(body + "\n")
    print("%d items in %s" % (len(found), ", ".join(LANGUAGES)))


if __name__ == "__main__":
    main()
