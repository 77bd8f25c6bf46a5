-- A practice target. Every game counts the projectiles that hit it, and the host notes who steps
-- up to it: a character coming within `reach` metres, standing there (once a second) and leaving.
Target = class()
Target.maxParentCount = 0
Target.maxChildCount = 0

function Target.server_onCreate(self)
	local reach = (self.data and self.data.reach) or 2
	self.stayTicks = 0
	self.trigger = vd.areaTrigger.createBox(vd.vec3.new(reach, reach, reach), self.shape.worldPosition,
		vd.areaTrigger.filter.character)
	if self.trigger then
		self.trigger:bindOnEnter("server_onVisitorEnter")
		self.trigger:bindOnStay("server_onVisitorStay")
		self.trigger:bindOnExit("server_onVisitorExit")
	end
end

function Target.server_onDestroy(self)
	if self.trigger then
		vd.areaTrigger.destroy(self.trigger)
		self.trigger = nil
	end
end

function Target.server_onVisitorEnter(self, trigger, results)
	self.stayTicks = 0
	print("Target: " .. #results .. " came up")
end

function Target.server_onVisitorStay(self, trigger, results)
	if self.stayTicks % 40 == 0 then
		print("Target: " .. #results .. " standing by")
	end
	self.stayTicks = self.stayTicks + 1
end

function Target.server_onVisitorExit(self, trigger, results)
	print("Target: " .. #results .. " went away")
end

function Target.client_onCreate(self)
	self.hits = 0
end

function Target.client_onProjectile(self, position)
	self.hits = self.hits + 1
	print("Target: hit " .. self.hits)
end
