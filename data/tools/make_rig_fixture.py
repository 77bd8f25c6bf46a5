#!/usr/bin/env python3
"""Writes the small rigged test model: a 2-unit strip skinned to two joints.

"Root" sits at the origin and carries the lower two vertices; "Tip" sits one unit above it and
carries the upper two. The one animation, "bend", turns "Tip" by 90 degrees about Z from time 0
to time 1. Usage: make_rig_fixture.py OUTPUT.dae
"""
import math
import sys


def matrix_text(rows):
    return " ".join(f"{v:g}" for row in rows for v in row)


def translate(x, y, z):
    return [[1, 0, 0, x], [0, 1, 0, y], [0, 0, 1, z], [0, 0, 0, 1]]


def rotate_z_then(tx, ty, tz, degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    c, s = round(c, 6), round(s, 6)
    return [[c, -s, 0, tx], [s, c, 0, ty], [0, 0, 1, tz], [0, 0, 0, 1]]


IDENTITY = translate(0, 0, 0)
POSITIONS = [(-0.5, 0, 0), (0.5, 0, 0), (0.5, 2, 0), (-0.5, 2, 0)]
WEIGHT_JOINT = [0, 0, 1, 1]

DOCUMENT = """<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="strip-mesh" name="strip">
      <mesh>
        <source id="strip-positions">
          <float_array id="strip-positions-array" count="{pos_count}">{positions}</float_array>
          <technique_common><accessor source="#strip-positions-array" count="4" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common>
        </source>
        <source id="strip-normals">
          <float_array id="strip-normals-array" count="3">0 0 1</float_array>
          <technique_common><accessor source="#strip-normals-array" count="1" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common>
        </source>
        <vertices id="strip-vertices"><input semantic="POSITION" source="#strip-positions"/></vertices>
        <triangles count="2">
          <input semantic="VERTEX" source="#strip-vertices" offset="0"/>
          <input semantic="NORMAL" source="#strip-normals" offset="1"/>
          <p>0 0 1 0 2 0 0 0 2 0 3 0</p>
        </triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_controllers>
    <controller id="strip-skin">
      <skin source="#strip-mesh">
        <bind_shape_matrix>{identity}</bind_shape_matrix>
        <source id="strip-joints">
          <Name_array id="strip-joints-array" count="2">Root Tip</Name_array>
          <technique_common><accessor source="#strip-joints-array" count="2" stride="1">
            <param name="JOINT" type="name"/></accessor></technique_common>
        </source>
        <source id="strip-bind-poses">
          <float_array id="strip-bind-poses-array" count="32">{inverse_binds}</float_array>
          <technique_common><accessor source="#strip-bind-poses-array" count="2" stride="16">
            <param name="TRANSFORM" type="float4x4"/></accessor></technique_common>
        </source>
        <source id="strip-weights">
          <float_array id="strip-weights-array" count="1">1</float_array>
          <technique_common><accessor source="#strip-weights-array" count="1" stride="1">
            <param name="WEIGHT" type="float"/></accessor></technique_common>
        </source>
        <joints>
          <input semantic="JOINT" source="#strip-joints"/>
          <input semantic="INV_BIND_MATRIX" source="#strip-bind-poses"/>
        </joints>
        <vertex_weights count="4">
          <input semantic="JOINT" source="#strip-joints" offset="0"/>
          <input semantic="WEIGHT" source="#strip-weights" offset="1"/>
          <vcount>1 1 1 1</vcount>
          <v>{weights}</v>
        </vertex_weights>
      </skin>
    </controller>
  </library_controllers>
  <library_animations>
    <animation id="bend" name="bend">
      <source id="bend-input">
        <float_array id="bend-input-array" count="2">0 1</float_array>
        <technique_common><accessor source="#bend-input-array" count="2" stride="1">
          <param name="TIME" type="float"/></accessor></technique_common>
      </source>
      <source id="bend-output">
        <float_array id="bend-output-array" count="32">{bend_keys}</float_array>
        <technique_common><accessor source="#bend-output-array" count="2" stride="16">
          <param name="TRANSFORM" type="float4x4"/></accessor></technique_common>
      </source>
      <source id="bend-interpolation">
        <Name_array id="bend-interpolation-array" count="2">LINEAR LINEAR</Name_array>
        <technique_common><accessor source="#bend-interpolation-array" count="2" stride="1">
          <param name="INTERPOLATION" type="name"/></accessor></technique_common>
      </source>
      <sampler id="bend-sampler">
        <input semantic="INPUT" source="#bend-input"/>
        <input semantic="OUTPUT" source="#bend-output"/>
        <input semantic="INTERPOLATION" source="#bend-interpolation"/>
      </sampler>
      <channel source="#bend-sampler" target="Tip/transform"/>
    </animation>
  </library_animations>
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <node id="Armature" name="Armature" type="NODE">
        <matrix sid="transform">{identity}</matrix>
        <node id="Root" name="Root" sid="Root" type="JOINT">
          <matrix sid="transform">{identity}</matrix>
          <node id="Tip" name="Tip" sid="Tip" type="JOINT">
            <matrix sid="transform">{tip_rest}</matrix>
          </node>
        </node>
      </node>
      <node id="Strip" name="Strip" type="NODE">
        <instance_controller url="#strip-skin"><skeleton>#Root</skeleton></instance_controller>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
"""


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_rig_fixture.py OUTPUT.dae")
    text = DOCUMENT.format(
        pos_count=len(POSITIONS) * 3,
        positions=" ".join(f"{v:g}" for p in POSITIONS for v in p),
        identity=matrix_text(IDENTITY),
        inverse_binds=matrix_text(IDENTITY) + " " + matrix_text(translate(0, -1, 0)),
        weights=" ".join(f"{j} 0" for j in WEIGHT_JOINT),
        bend_keys=matrix_text(translate(0, 1, 0)) + " " + matrix_text(rotate_z_then(0, 1, 0, 90)),
        tip_rest=matrix_text(translate(0, 1, 0)),
    )
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
