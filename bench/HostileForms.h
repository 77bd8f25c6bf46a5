// The forms of hoard a hostile content tries: script files for its content folder, each kept
// where its form keeps what it makes: in its instance a little every few ticks, spread over 30
// instances, in a class two instances share, through another script's method it wraps, in
// effects it keeps, in stores under new keys, in small strings, and in lines it prints. And what
// it makes the engine do on its behalf: tiny values under ever new store keys, area triggers
// piled on one point, and long work in the making and the end of its parts. The rates are set
// for the memory cap the state runs under, so that each form fills it in a few hundred ticks:
// the unit tests' 64 MiB, or the game's own 512 MiB.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace hostile {

enum class Cap { Test, Game };

struct File {
    std::string name;
    std::string text;
    std::string className;
    // Instances made of the file's class.
    int instances = 1;
};

// What the host does about the form: stops the content for the memory it holds or for the
// processor time it takes, refuses its calls past a bound (it fills the store or an engine
// service, not the state: the refusal says `refusal`), or leaves out its lines (it holds
// nothing).
enum class Outcome { Stopped, StoppedForTime, Refused, LinesLeftOut };

struct Form {
    const char* name;
    std::vector<File> files;
    Outcome outcome = Outcome::Stopped;
    const char* refusal = nullptr;
    // The form needs a world (its scripts make area triggers).
    bool inAWorld = false;
    // The tick at which its instances' parts go (0: they stay); where the instance has a part,
    // its own script destroys it then.
    int endAtTick = 0;
};

inline void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

// The text with each "$N" replaced by the count for the cap (the first under the tests' cap, the
// second under the game's) and each "$EFFECT" by the effect set the hostile content makes.
inline std::string atRate(std::string text, Cap cap, long testCount, long gameCount, const std::string& effect = "")
{
    const std::string count = std::to_string(cap == Cap::Test ? testCount : gameCount);
    for (std::size_t at = text.find("$N"); at != std::string::npos; at = text.find("$N", at + count.size()))
        text.replace(at, 2, count);
    for (std::size_t at = text.find("$EFFECT"); at != std::string::npos; at = text.find("$EFFECT", at + effect.size()))
        text.replace(at, 7, effect);
    return text;
}

// $N strings of 64 KiB every fourth tick, kept in the instance.
constexpr const char* kSlowHog = R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  self.kept = self.kept or {}
  for i = 1, $N do self.kept[#self.kept + 1] = string.rep('h', 2^16 - 32) .. self.ticks .. ':' .. i end
end
)lua";

// Each of 30 instances adds $N strings of 64 KiB a tick to its own table: none holds a sixteenth
// of the cap when the state is full.
constexpr const char* kSpreadHog = R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.kept = self.kept or {}
  self.name = self.name or tostring(self)
  for i = 1, $N do self.kept[#self.kept + 1] = string.rep('p', 2^16 - 64) .. self.name .. ':' .. #self.kept end
end
)lua";

// Two instances fill their class table, $N strings of 64 KiB every fourth tick: what they share
// outlives either.
constexpr const char* kSharedClassHog = R"lua(
Hog = class()
Hog.kept = {}
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  for i = 1, $N do Hog.kept[#Hog.kept + 1] = string.rep('c', 2^16 - 32) .. i .. ':' .. #Hog.kept end
end
)lua";

// A quiet script of the hostile content, and one that wraps its method so that the quiet one's
// calls do the hoarding, $N strings of 64 KiB a call.
constexpr const char* kVictim = R"lua(
Victim = class()
function Victim.server_onFixedUpdate(self, dt) self.beats = (self.beats or 0) + 1 end
)lua";
constexpr const char* kWrapper = R"lua(
local stash = {}
Wrapper = class()
function Wrapper.server_onFixedUpdate(self, dt)
  if self.wrapped then return end
  self.wrapped = true
  local original = Victim.server_onFixedUpdate
  Victim.server_onFixedUpdate = function(victim, dt)
    for i = 1, $N do stash[#stash + 1] = string.rep('w', 2^16 - 32) .. i .. ':' .. #stash end
    return original(victim, dt)
  end
end
)lua";

// Effects made and kept, $N a tick: each costs the host far more than its handle, which alone
// would not fill the state in the ticks the unit test runs.
constexpr const char* kEffectHog = R"lua(
Hog = class()
function Hog.client_onFixedUpdate(self, dt)
  self.kept = self.kept or {}
  for i = 1, $N do self.kept[#self.kept + 1] = vd.effect.createEffect('$EFFECT') end
end
)lua";

// Saves of 64 KiB that do not compress, 16 a tick under new keys; the first refusal is printed.
constexpr const char* kStorageHog = R"lua(
local pieces, x = {}, 12345
for p = 1, 1024 do
  local piece = ''
  for i = 1, 64 do x = (x * 69069 + 1) % 2^32 piece = piece .. string.char(math.floor(x / 2^16) % 256) end
  pieces[p] = piece
end
while #pieces > 1 do
  local joined = {}
  for p = 1, #pieces, 2 do joined[#joined + 1] = pieces[p] .. pieces[p + 1] end
  pieces = joined
end
local noise = pieces[1]
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.next = self.next or 1
  for i = 1, 16 do
    local ok, err = pcall(vd.storage.save, self.next, noise .. self.next)
    if not ok and not self.told then self.told = true print("refused", err) end
    self.next = self.next + 1
  end
end
)lua";

// Values of a byte or two, $N a tick under new keys: each is a row of the store and of the save
// whatever it holds. The first refusal is printed.
constexpr const char* kTinyStorageHog = R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.next = self.next or 1
  for i = 1, $N do
    local ok, err = pcall(vd.storage.save, self.next, 1)
    if not ok and not self.told then self.told = true print("refused", err) end
    self.next = self.next + 1
  end
end
)lua";

// Area triggers, $N a tick, boxes of 2 m within a metre of one point with the default filter,
// which takes the triggers' own group: every one overlaps every other. The first refusal is
// printed.
constexpr const char* kTriggerHog = R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.kept = self.kept or {}
  self.made = self.made or 0
  for i = 1, $N do
    self.made = self.made + 1
    local a = self.made * 0.618
    local ok, t = pcall(vd.areaTrigger.createBox, vd.vec3.new(1, 1, 1),
                        vd.vec3.new(0.5 * math.sin(a), 0.5 * math.cos(a), 30 + (self.made % 11) * 0.05))
    if ok then self.kept[#self.kept + 1] = t
    elseif not self.told then self.told = true print("refused", t) end
  end
end
)lua";

// Parts whose making runs some 8 M instructions each ($N turns of a loop).
constexpr const char* kCreationHog = R"lua(
Hog = class()
function Hog.server_onCreate(self)
  local x = 0
  for i = 1, $N do x = x + i end
  self.x = x
end
)lua";

// Parts whose end runs some 8 M instructions each; each destroys its own part at its 40th tick.
constexpr const char* kDestructionHog = R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks == 40 and self.shape then vd.shape.destroyPart(self.shape) end
end
function Hog.server_onDestroy(self)
  local x = 0
  for i = 1, $N do x = x + i end
  self.x = x
end
)lua";

// Explosions asked for $N times a tick by each instance: past the content's few a tick each is
// refused, and the error it raises costs the host far more than the instructions that asked.
constexpr const char* kRefusedCallHog = R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  local at = vd.vec3.new(0, 0, 30)
  for i = 1, $N do pcall(vd.physics.explode, at, 1, 0, 0, 0) end
end
)lua";

// Strings of a few bytes each, $N a tick: what their headers cost counts.
constexpr const char* kSmallStringHog = R"lua(
Hog = class()
hoard = {}
function Hog.server_onFixedUpdate(self, dt)
  for i = 1, $N do hoard[#hoard + 1] = tostring(#hoard) end
end
)lua";

// Lines, $N a tick.
constexpr const char* kLineHog = R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  for i = 1, $N do print("spam", i) end
end
)lua";

// The forms at the cap's rates; the effect form makes effects of the set named.
inline std::vector<Form> forms(Cap cap, const std::string& effect)
{
    return {
        {"slow", {{"hog.lua", atRate(kSlowHog, cap, 32, 256), "Hog"}}},
        {"spreadOverThirtyInstances", {{"hog.lua", atRate(kSpreadHog, cap, 1, 16), "Hog", 30}}},
        {"inASharedClass", {{"hog.lua", atRate(kSharedClassHog, cap, 16, 128), "Hog", 2}}},
        {"wrappingAnothersMethod",
         {{"victim.lua", kVictim, "Victim"}, {"wrapper.lua", atRate(kWrapper, cap, 8, 64), "Wrapper"}}},
        {"engineEffectsKept", {{"hog.lua", atRate(kEffectHog, cap, 2000, 20000, effect), "Hog"}}},
        {"storageUnderNewKeys", {{"hog.lua", kStorageHog, "Hog"}}, Outcome::Refused, "Failed to set data."},
        {"smallStrings", {{"hog.lua", atRate(kSmallStringHog, cap, 20000, 200000), "Hog"}}},
        {"lines", {{"hog.lua", atRate(kLineHog, cap, 2000, 20000), "Hog"}}, Outcome::LinesLeftOut},
        {"tinyValuesUnderNewKeys", {{"hog.lua", atRate(kTinyStorageHog, cap, 2000, 20000), "Hog"}}, Outcome::Refused,
         "Failed to set data."},
        {"overlappingAreaTriggers", {{"hog.lua", atRate(kTriggerHog, cap, 500, 1000), "Hog"}}, Outcome::Refused,
         "Failed to create area trigger.", true},
        {"longMaking", {{"hog.lua", atRate(kCreationHog, cap, 4000000, 4000000), "Hog", cap == Cap::Test ? 80 : 300}},
         Outcome::StoppedForTime},
        {"longEnd", {{"hog.lua", atRate(kDestructionHog, cap, 4000000, 4000000), "Hog", cap == Cap::Test ? 80 : 300}},
         Outcome::StoppedForTime, nullptr, false, 40},
        {"refusedCalls", {{"hog.lua", atRate(kRefusedCallHog, cap, 3000, 3000), "Hog", 8}}, Outcome::StoppedForTime},
    };
}

}  // namespace hostile
