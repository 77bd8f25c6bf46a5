-- A scripted tool: while held, each press of the build button starts or ends a measurement, and
-- the attack button clears it. It only reports what it does; it changes nothing in the world.
TapeMeasure = class()

function TapeMeasure.client_onCreate(self)
	self.measuring = false
	self.presses = 0
end

function TapeMeasure.client_onEquip(self)
	print("TapeMeasure equipped")
end

function TapeMeasure.client_onUnequip(self)
	self.measuring = false
	print("TapeMeasure unequipped")
end

-- state: 1 pressed, 2 held, 3 released, 0 up; one call per change.
function TapeMeasure.client_onPrimaryUse(self, state)
	if state == 1 then
		self.presses = self.presses + 1
		self.measuring = not self.measuring
		print("TapeMeasure press " .. self.presses .. (self.measuring and " start" or " end"))
	end
end

function TapeMeasure.client_onSecondaryUse(self, state)
	if state == 1 and self.measuring then
		self.measuring = false
		print("TapeMeasure cleared")
	end
end
