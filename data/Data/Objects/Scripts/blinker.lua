-- A logic part that switches its output on and off every `interval` ticks (from the part's
-- data) and remembers how often it has switched across saves.
Blinker = class()
Blinker.maxParentCount = 1
Blinker.maxChildCount = 255
Blinker.connectionInput = 1
Blinker.connectionOutput = 1
Blinker.colorNormal = vd.color.new(0.9, 0.6, 0.1, 1)
Blinker.colorHighlight = vd.color.new(1, 0.8, 0.3, 1)
Blinker.poseWeightCount = 1

function Blinker.server_onCreate(self)
	self.interval = (self.data and self.data.interval) or 40
	self.ticks = 0
	local stored = self.storage:load()
	self.switches = stored and stored.switches or 0
end

function Blinker.server_onFixedUpdate(self, dt)
	local parent = self.interactable:getSingleParent()
	if parent and not parent:isActive() then
		self.interactable:setActive(false)
		return
	end
	self.ticks = self.ticks + 1
	if self.ticks >= self.interval then
		self.ticks = 0
		self.switches = self.switches + 1
		self.interactable:setActive(not self.interactable:isActive())
		self.storage:save({ switches = self.switches })
	end
end

function Blinker.client_onUpdate(self, dt)
	self.interactable:setPoseWeight(0, self.interactable:isActive() and 1 or 0)
end
