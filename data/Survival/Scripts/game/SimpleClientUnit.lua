-- Every game's view of a simple unit: it hears the unit's events (2 is an attack on the player it
-- reached) and its end.
SimpleClientUnit = class()

local EVENT_NAMES = { [0] = "death", [1] = "hit", [2] = "attack" }

function SimpleClientUnit.client_onCreate(self)
	print("SimpleClientUnit " .. self.clientUnit.id .. ": created")
end

function SimpleClientUnit.client_onEvent(self, event)
	print("SimpleClientUnit " .. self.clientUnit.id .. ": event " .. event .. " (" .. (EVENT_NAMES[event] or "unknown") .. ")")
end

function SimpleClientUnit.client_onDestroy(self)
	print("SimpleClientUnit " .. self.clientUnit.id .. ": destroyed")
end
