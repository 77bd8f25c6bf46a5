-- Casts a ray along the part's facing every tick and outputs the distance to what it hits as
-- power (0 when nothing lies within `range` metres), and logic on while something does.
RangeFinder = class()
RangeFinder.maxParentCount = 0
RangeFinder.maxChildCount = 255
RangeFinder.connectionOutput = 3
RangeFinder.colorNormal = vd.color.new(0.8, 0.1, 0.1, 1)
RangeFinder.colorHighlight = vd.color.new(1, 0.3, 0.3, 1)

function RangeFinder.server_onCreate(self)
	self.range = (self.data and self.data.range) or 20
end

function RangeFinder.server_onFixedUpdate(self, dt)
	local start = self.shape.worldPosition
	local hit, result = vd.physics.raycast(start + self.shape.at * 0.2, start + self.shape.at * self.range, self.shape.body)
	if hit then
		self.interactable:setPower(result.fraction * self.range)
	else
		self.interactable:setPower(0)
	end
	self.interactable:setActive(hit)
end
