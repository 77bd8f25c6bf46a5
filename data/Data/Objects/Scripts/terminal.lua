-- A terminal. Using it opens its window on that player's screen: a button and a line of text, which
-- the button's press changes.
Terminal = class()
Terminal.maxParentCount = 0
Terminal.maxChildCount = 0

function Terminal.client_onInteract(self)
	if self.gui == nil then
		self.gui = vd.gui.load("TerminalGui.layout", true)
		self.status = self.gui:find("Status")
		self.gui:find("Press"):bindClick("client_onPress")
	end
	self.gui:setVisible(true)
end

function Terminal.client_onPress(self)
	self.status:setCaption("PRESSED")
end

function Terminal.client_onDestroy(self)
	if self.gui then
		self.gui:destroy()
		self.gui = nil
	end
end
