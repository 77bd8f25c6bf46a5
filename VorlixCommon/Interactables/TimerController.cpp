/*
 * Delays an on/off signal by passing it through a line of bits, where a bit's position is the
 * number of evaluates left before it comes out. evaluate puts the parent's state in at the delay,
 * takes position 0 out into m_next and shifts the line; commit then makes m_next the active state.
 * Only the server decides that state, while clients play back received tick states and shift a
 * line of their own for the display. Whenever the delay changes, the line is emptied, because its
 * bits were placed for the old one.
 */
#include "VorlixCommon/Interactables/TimerController.h"

#include <algorithm>

#include <lz4.h>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"

namespace {

// LZ4's bound for the 304-byte line.
constexpr int kCompressedCapacity = 321;

std::uint8_t clampSeconds(std::uint32_t seconds)
{
    return static_cast<std::uint8_t>(std::min(seconds, TimerController::kMaxSeconds));
}

std::uint8_t clampTicks(std::uint32_t ticks)
{
    return static_cast<std::uint8_t>(std::min(ticks, TimerController::kMaxTicks));
}

// Position 19 is bit 3 of byte 2. The range test comes first, so a position past the end reads as
// unlit without touching the array.
bool bitAt(const std::array<std::uint8_t, TimerController::kLineBytes>& line, std::uint32_t position)
{
    return position < TimerController::kLineBits && ((line[position / 8] >> (position % 8)) & 1u) != 0;
}

}  // namespace

// The bound is 304 + 304 / 255 + 16 = 321, with the division rounded down. A buffer of that size
// means LZ4 cannot run out of room.
static_assert(LZ4_COMPRESSBOUND(TimerController::kLineBytes) == kCompressedCapacity);
// The longest delay, at 40 ticks a second, must be a valid position, since setLineBit drops
// anything beyond the line without a word.
static_assert(TimerController::kMaxSeconds * 40 + TimerController::kMaxTicks < TimerController::kLineBits);

TimerController::TimerController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Timer;
    m_maxParentCount = 1;
}

std::int32_t TimerController::getTickStatePriorityBonus(std::uint64_t) const
{
    // The bonus lasts from the change of state until postSynchronize clears the flag.
    return m_tickStateChanged ? 20 : 0;
}

float TimerController::getPoseWeight(std::int32_t) const
{
    return m_active ? 1.0f : 0.0f;
}

bool TimerController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook(self());
}

std::int32_t TimerController::getFreeChildSlots(std::uint32_t connectionType, bool alert) const
{
    return freeChildSlots(connectionType, alert, 255, "#{ALERT_MAX_CONNECTIONS_TIMER}");
}

bool TimerController::getLineBit(std::uint32_t position) const
{
    return bitAt(m_line, position);
}

void TimerController::setLineBit(std::uint32_t position)
{
    if (position >= kLineBits) return;
    m_line[position / 8] = static_cast<std::uint8_t>(m_line[position / 8] | (1u << (position % 8)));
}

void TimerController::shiftLine()
{
    // Moves each bit one position closer to the exit, so bit 0 of byte 1 becomes bit 7 of byte 0.
    // Going upwards matters: byte i + 1 must be read before it is shifted itself.
    for (std::uint32_t i = 0; i + 1 < kLineBytes; ++i)
        m_line[i] = static_cast<std::uint8_t>((m_line[i] >> 1) | (m_line[i + 1] << 7));
    m_line[kLineBytes - 1] = static_cast<std::uint8_t>(m_line[kLineBytes - 1] >> 1);
}

bool TimerController::lineEmpty() const
{
    return std::all_of(m_line.begin(), m_line.end(), [](std::uint8_t b) { return b == 0; });
}

std::uint16_t TimerController::displayMask(const std::array<std::uint8_t, kLineBytes>& line, std::uint32_t delay,
                                           bool active)
{
    // With no delay nothing stays in the line after the shift, so all ten segments follow the
    // active state.
    if (delay == 0) return active ? 0x3FF : 0;
    std::uint16_t mask = 0;
    const std::uint32_t length = delay / 10;
    for (std::uint32_t k = 0; k < 10; ++k) {
        // Segment k starts at k tenths of the delay. For a delay of 40 each covers four positions,
        // and k = 3 looks at 12 to 15 and sets bit 6. The segment nearest the exit is the highest
        // bit.
        const std::uint32_t start = k * delay / 10;
        bool lit = false;
        // Below ten the segment length rounds down to 0, so one position is tested and neighbours
        // share it: with a delay of 4, a signal at position 2 lights k = 5, 6 and 7.
        if (delay <= 9) {
            lit = bitAt(line, start);
        } else {
            for (std::uint32_t p = start; p < start + length && !lit; ++p) lit = bitAt(line, p);
        }
        if (lit) mask = static_cast<std::uint16_t>(mask | (1u << (9 - k)));
    }
    return mask;
}

void TimerController::onGameTick(std::uint32_t)
{
    if (!SharedCore::isServer()) playBackTickState(m_tickStates, m_active);
}

void TimerController::evaluate()
{
    const std::uint32_t delay = getDelay();
    // Must come before the read of position 0, so a delay of 0 passes within the same evaluate.
    // With a delay of 3 the bit is read three evaluates later.
    if (!m_parentList.empty() && m_parentList.front()->isActive()) setLineBit(delay);
    if (SharedCore::isServer()) m_next = getLineBit(0);
    // Shifting before the read above would lose the bit that is due now.
    shiftLine();
    m_uvFrame = displayMask(m_line, delay, m_active);
}

void TimerController::commit()
{
    if (!SharedCore::isServer()) return;
    // The state changes here and not in evaluate, so controllers that read this timer during
    // evaluate see the same value whatever order they run in.
    if (m_active != m_next) m_tickStateChanged = true;
    m_active = m_next;
}

void TimerController::postSynchronize(std::uint32_t tickCount)
{
    // A call with a tickCount of 0 keeps the flag, so the change is not forgotten before a tick
    // has passed.
    if (SharedCore::isServer() && tickCount != 0) m_tickStateChanged = false;
}

void TimerController::deactivate()
{
    if (!SharedCore::isServer()) return;
    if (!m_active && lineEmpty()) return;
    // Signals still in the line would switch the timer on again later, and a leftover m_next would
    // do so at the next commit, so both are cleared.
    clearLine();
    m_active = false;
    m_next = false;
    m_tickStateChanged = true;
}

void TimerController::writeCreationData(BitStream& stream, bool toDatabase) const
{
    ControllerBase::writeCreationData(stream, toDatabase);
    char compressed[kCompressedCapacity];
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(m_line.data()), compressed,
                                          static_cast<int>(kLineBytes), kCompressedCapacity);
    // The length goes first because the compressed size varies with the line's content.
    stream.write(static_cast<std::uint16_t>(size > 0 ? size : 0));
    if (size > 0) stream.writeBytes(compressed, static_cast<std::size_t>(size));
}

void TimerController::readCreationData(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readCreationData(stream, fromDatabase);
    std::uint16_t size = 0;
    if (!stream.read(size)) {
        LOG_ERROR("Timer ", getId(), ": creation data ends before the delay line");
        return;
    }
    char compressed[kCompressedCapacity];
    if (size > kCompressedCapacity || !stream.readBytes(compressed, size)) {
        // A length beyond LZ4's bound for the line (or beyond the record) is not ours: the bytes
        // are not taken and the line starts empty.
        LOG_ERROR("Timer ", getId(), ": delay line of ", size, " bytes refused");
        // Steps over the refused bytes when the stream holds them, so that whatever follows is
        // read from the right place.
        if (size <= stream.getNumberOfUnreadBits() / 8) (void)stream.ignoreBytes(size);
        clearLine();
        return;
    }
    // Unpacks into a zeroed local array: a failure cannot leave m_line half written, and a shorter
    // result leaves the rest empty.
    std::array<std::uint8_t, kLineBytes> line{};
    const int produced = LZ4_decompress_safe(compressed, reinterpret_cast<char*>(line.data()), size,
                                             static_cast<int>(kLineBytes));
    if (produced < 0) {
        LOG_ERROR("Timer ", getId(), ": delay line does not decompress");
        clearLine();
        return;
    }
    m_line = line;
    // The bytes above the line's 2408 positions stay empty whatever the record held.
    std::fill(m_line.begin() + kLineBits / 8, m_line.end(), std::uint8_t(0));
}

void TimerController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_seconds);
    // Bit 7 is the active state, bit 6 marks an initial state and the low six bits hold the ticks:
    // active with 5 ticks is 0x85, or 0xC5 when initial.
    stream.write(static_cast<std::uint8_t>((m_active ? 0x80u : 0u) | (initial ? 0x40u : 0u) | (m_ticks & 0x3Fu)));
}

void TimerController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    std::uint8_t seconds = 0;
    std::uint8_t state = 0;
    if (!stream.read(seconds) || !stream.read(state)) return;
    // Limited before the comparison below, so an oversized value that ends up equal to the current
    // delay does not empty the line.
    const std::uint8_t newSeconds = clampSeconds(seconds);
    const std::uint8_t newTicks = clampTicks(state & 0x3Fu);
    // The update state that follows the creation data keeps the line the creation data restored.
    if ((state & 0x40u) == 0 && (newSeconds != m_seconds || newTicks != m_ticks)) clearLine();
    m_seconds = newSeconds;
    m_ticks = newTicks;
    m_active = (state & 0x80u) != 0;
}

void TimerController::writeTickState(BitStream& stream) const
{
    stream.write(m_active);
    stream.write(m_uvFrame);
}

void TimerController::readTickState(std::int32_t tick, BitStream& stream)
{
    // The active bit goes into m_tickStates for onGameTick to play back, while the display frame
    // takes effect at once, cut to its ten segments.
    readTickStateBit(m_tickStates, tick, stream);
    std::uint16_t frame = 0;
    if (stream.read(frame)) m_uvFrame = static_cast<std::uint16_t>(frame & 0x3FFu);
}

void TimerController::writeClientState(BitStream& stream) const
{
    stream.write(m_requestedSeconds);
    stream.write(m_requestedTicks);
}

void TimerController::readClientState(BitStream& stream)
{
    std::uint8_t seconds = 0;
    std::uint8_t ticks = 0;
    if (!stream.read(seconds) || !stream.read(ticks)) return;
    seconds = clampSeconds(seconds);
    ticks = clampTicks(ticks);
    // A request that repeats the current delay keeps the signals already on their way.
    if (seconds != m_seconds || ticks != m_ticks) {
        clearLine();
        m_active = false;
        m_next = false;
    }
    m_seconds = seconds;
    m_ticks = ticks;
    markChanged();
}

void TimerController::saveJson(Json::Value& object) const
{
    object["seconds"] = static_cast<Json::Int>(m_seconds);
    object["ticks"] = static_cast<Json::Int>(m_ticks);
    object["active"] = m_active;
}

void TimerController::loadJson(const Json::Value& object, std::int32_t version, bool)
{
    const Json::Value& secondsValue = object["seconds"];
    const Json::Value& ticksValue = object["ticks"];
    std::uint32_t seconds = secondsValue.isUInt() ? std::min(secondsValue.asUInt(), 255u) : 0;
    std::uint32_t ticks = ticksValue.isUInt() ? std::min(ticksValue.asUInt(), 255u) : 0;
    // Before version 3 a stored delay was one tick short.
    if (version < 3) {
        // Adding a tick to a full 40 carries over: 2 seconds and 40 ticks, 120 in all, become 3
        // seconds and 1 tick, 121. At the highest second there is no room to carry, so the delay
        // stays as stored.
        if (ticks == 40) {
            if (seconds < kMaxSeconds) {
                seconds += 1;
                ticks = 1;
            }
        } else {
            ticks += 1;
        }
    }
    // This only records a request; m_seconds and m_ticks change when the client state is read. The
    // active state below is set directly.
    requestDelay(clampSeconds(seconds), clampTicks(ticks));
    const Json::Value& active = object["active"];
    m_active = active.isBool() && active.asBool();
}

void TimerController::requestDelay(std::uint8_t seconds, std::uint8_t ticks)
{
    m_requestedSeconds = seconds;
    m_requestedTicks = ticks;
    m_clientStateDirty = true;
}
