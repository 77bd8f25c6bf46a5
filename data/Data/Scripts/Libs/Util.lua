-- Small helpers shared by the game's own scripts.

-- Nearest integer; halves round away from zero.
function round(value)
	if value >= 0 then
		return math.floor(value + 0.5)
	end
	return math.ceil(value - 0.5)
end

-- -1, 0 or 1.
function sign(value)
	if value > 0 then
		return 1
	elseif value < 0 then
		return -1
	end
	return 0
end

-- True when value equals one of the entries of list.
function isAnyOf(value, list)
	for _, entry in ipairs(list) do
		if entry == value then
			return true
		end
	end
	return false
end
