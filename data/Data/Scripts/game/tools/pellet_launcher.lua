-- A scripted tool that fires pellets. The holder swings the impact driver's animation on each
-- shot, a puff shows at the muzzle and the shot is heard where it starts. Only the holder's own
-- game fires; the others see the shot through the projectile's own record.
PelletLauncher = class()

local tpRenderables = { "$GAME_DATA/Character/Char_Tools/Char_impactdriver/char_impactdriver_tp.rend" }
local fpRenderables = { "$GAME_DATA/Character/Char_Tools/Char_impactdriver/char_impactdriver_fp.rend" }
local useClip = "impactdriver_use"
local muzzleSpeed = 40

function PelletLauncher.client_onCreate(self)
	self.useTime = -1
	self.shots = 0
	vd.tool.preloadRenderables(tpRenderables)
	vd.tool.preloadRenderables(fpRenderables)
end

function PelletLauncher.client_onEquip(self)
	self.tool:setTpRenderables(tpRenderables)
	if self.tool:isLocal() then
		self.tool:setFpRenderables(fpRenderables)
	end
	print("PelletLauncher equipped")
end

function PelletLauncher.client_onUnequip(self)
	self.useTime = -1
end

function PelletLauncher.client_onUpdate(self, dt)
	if self.useTime < 0 then
		return
	end
	self.useTime = self.useTime + dt
	local info = self.tool:getAnimationInfo(useClip)
	local duration = info and info.duration or 0.5
	local weight = self.useTime < duration and 1 or 0
	self.tool:updateAnimation(useClip, math.min(self.useTime, duration), weight)
	if self.tool:isLocal() then
		self.tool:updateFpAnimation(useClip, math.min(self.useTime, duration), weight, false)
	end
	if weight == 0 then
		self.useTime = -1
	end
end

-- state: 1 pressed, 2 held, 3 released, 0 up; one call per change.
function PelletLauncher.client_onPrimaryUse(self, state)
	if state ~= vd.tool.interactState.start or not self.tool:isLocal() then
		return
	end
	local direction = vd.camera.getDirection()
	local muzzle = vd.localPlayer.getRaycastStart() + direction * 0.5
	vd.projectile.playerFire("pellet", muzzle, direction * muzzleSpeed)
	vd.effect.playEffect("Projectile - HitDefault", muzzle)
	vd.audio.play("Sledgehammer - Swing", muzzle)
	self.useTime = 0
	self.shots = self.shots + 1
	print("PelletLauncher shot " .. self.shots)
end
