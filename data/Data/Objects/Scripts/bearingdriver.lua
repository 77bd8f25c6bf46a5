-- Turns every bearing connected to it: steadily while its parent is on, back to angle 0 while it
-- is off. Reversed connections turn the other way.
BearingDriver = class()
BearingDriver.maxParentCount = 1
BearingDriver.maxChildCount = 8
BearingDriver.connectionInput = 1
BearingDriver.connectionOutput = 4
BearingDriver.colorNormal = vd.color.new(0.3, 0.8, 0.3, 1)
BearingDriver.colorHighlight = vd.color.new(0.5, 1, 0.5, 1)

function BearingDriver.server_onCreate(self)
	self.speed = (self.data and self.data.speed) or 2
	self.impulse = (self.data and self.data.impulse) or 1000
end

function BearingDriver.server_onFixedUpdate(self, dt)
	local parent = self.interactable:getSingleParent()
	local on = parent ~= nil and parent:isActive()
	for _, bearing in ipairs(self.interactable:getBearings()) do
		if on then
			bearing:setMotorVelocity(self.speed, self.impulse)
		else
			bearing:setTargetAngle(0, self.speed, self.impulse)
		end
	end
	self.interactable:setActive(on)
end
