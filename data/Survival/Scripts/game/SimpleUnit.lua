-- The host's side of a simple unit. Its character chases the nearest player on its own; the
-- script only hears when the unit comes and goes.
SimpleUnit = class()

function SimpleUnit.server_onCreate(self)
	print("SimpleUnit: on duty")
end

function SimpleUnit.server_onDestroy(self)
	print("SimpleUnit: off duty")
end
