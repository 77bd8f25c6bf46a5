dofile("input.lua")
