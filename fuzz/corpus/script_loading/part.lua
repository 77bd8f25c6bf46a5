Part = class()
Part.maxChildCount = 2
function Part.server_onCreate(self)
  self.count = 0
  local v = vd.vec3.new(1, 2, 3)
  self.length = v:length()
end
function Part.server_onFixedUpdate(self, dt)
  self.count = self.count + 1
  local text = string.format("%d %s", self.count, tostring(dt))
  return text:gsub("%d", function(d) return d .. d end)
end
