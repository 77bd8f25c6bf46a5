-- A demolition charge. It goes off `fuse` ticks after a character comes within `reach` metres of
-- it, or after the part wired into it turns on: the blocks and parts of up to quality `level`
-- within `radius` metres are blown out of their bodies, and what stands within `pushRadius` metres
-- is pushed away with strength `push`, and every player is sent the effect set `effect`, its flash
-- and the shake of the view (all from the part's data).
Charge = class()
Charge.maxParentCount = 1
Charge.maxChildCount = 0
Charge.connectionInput = 1
Charge.colorNormal = vd.color.new(0.8, 0.2, 0.1, 1)
Charge.colorHighlight = vd.color.new(1, 0.4, 0.3, 1)

function Charge.server_onCreate(self)
	local data = self.data or {}
	self.fuse = data.fuse or 40
	self.level = data.level or 3
	self.radius = data.radius or 1.5
	self.pushRadius = data.pushRadius or 8
	self.push = data.push or 12
	self.effect = data.effect
	local reach = data.reach or 3
	self.countdown = nil
	self.trigger = vd.areaTrigger.createBox(vd.vec3.new(reach, reach, reach), self.shape.worldPosition,
		vd.areaTrigger.filter.character)
	if self.trigger then
		self.trigger:bindOnEnter("server_onApproach")
	end
end

function Charge.server_onDestroy(self)
	if self.trigger then
		vd.areaTrigger.destroy(self.trigger)
		self.trigger = nil
	end
end

function Charge.server_onApproach(self, trigger, results)
	self:server_arm()
end

function Charge.server_arm(self)
	if self.countdown == nil and not self.exploded then
		self.countdown = self.fuse
	end
end

function Charge.server_onFixedUpdate(self, dt)
	local parent = self.interactable:getSingleParent()
	if parent and parent:isActive() then
		self:server_arm()
	end
	if self.countdown == nil then
		return
	end
	self.countdown = self.countdown - 1
	if self.countdown > 0 then
		return
	end
	self.countdown = nil
	self.exploded = true
	vd.physics.explode(self.shape.worldPosition, self.level, self.radius, self.pushRadius, self.push, self.effect)
end
