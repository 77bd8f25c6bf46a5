#!/usr/bin/env python3
"""Writes the terrain editor's own data folder (data/OrdwrightData): "procedural.json", the
parameters of the procedural asset placement (F6). Asset names are those of the game's asset
database (Data/Terrain/Database/AssetSets).

Run from anywhere: python3 data/tools/make_ordwright_data.py
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
EDITOR = os.path.join(ROOT, "OrdwrightData")

# Large assets first: the ones placed later keep their radius away from them.
PROCEDURAL = {
    "seed": 1234,
    "debug_path": False,
    "debug_spread": False,
    "debug_grid": False,
    "debug_circles": False,
    "assets": [
        {
            "name": "Pine",
            "radius": 3.0,
            "spacing": 9.0,
            "startingSamples": 6,
            "maxSamples": 400,
            "spacingMultiplier": 1.5,
            "simplexOctaves": 3,
            "simplexFrequency": 0.02,
            "simplexAmplitude": 1.0,
            "simplexThreshold": 0.7,
        },
        {
            "name": "Rock",
            "radius": 1.0,
            "spacing": 5.0,
            "startingSamples": 4,
            "maxSamples": 300,
            "spacingMultiplier": 2.0,
            "simplexOctaves": 0,
            "simplexFrequency": 0.0,
            "simplexAmplitude": 0.0,
            "simplexThreshold": 1.0,
        },
    ],
}


def main():
    os.makedirs(EDITOR, exist_ok=True)
    with open(os.path.join(EDITOR, "procedural.json"), "w") as out:
        json.dump(PROCEDURAL, out, indent=2)
        out.write("\n")


if __name__ == "__main__":
    main()
