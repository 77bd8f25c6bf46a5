-- A button that counts its presses on the host, keeps the count in its storage and shows it on
-- every player's copy through the texture frame.
Counter = class()
Counter.maxParentCount = 0
Counter.maxChildCount = 255
Counter.connectionOutput = 2
Counter.colorNormal = vd.color.new(0.2, 0.6, 0.9, 1)
Counter.colorHighlight = vd.color.new(0.4, 0.8, 1, 1)

function Counter.server_onCreate(self)
	local stored = self.storage:load()
	self.count = stored and stored.count or 0
	self.interactable:setPower(self.count)
end

function Counter.client_onInteract(self)
	self.network:sendToServer("server_press")
end

function Counter.server_press(self, data, player)
	self.count = self.count + 1
	self.storage:save({ count = self.count, lastPlayer = player:getId() })
	self.interactable:setPower(self.count)
	self.network:sendToClients("client_show", self.count)
end

function Counter.client_show(self, count)
	self.interactable:setUvFrameIndex(count % 10)
end
