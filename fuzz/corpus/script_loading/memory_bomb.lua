local t, s = {}, string.rep("x", 2^20)
for i = 1, 1e9 do t[i] = s .. i end
