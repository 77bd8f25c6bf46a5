dofile("input.lua")
local t = {}
t[1] = table.sort
t[2] = t
table.sort(t, table.sort)
