// The payload steps of joints and interactables.
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/SaveGame/DatabaseBlobUpgrader.h"
#include "VorlixCommon/SaveGame/UpgradeStreams.h"

using namespace upgrade;

namespace {

enum TypeId : std::uint8_t {
    RotationalJoint = 3,
    SpringJoint = 4,
    ElectricMotor = 5,
    PetrolMotor = 6,
    SteeringController = 8,
    SequenceController = 9,
    SensorController = 12,
    ThrusterController = 13,
    ToneController = 16,
    TimerController = 21,
    SpringController = 23,
    SpotLightController = 25,
    ScriptController = 27,
    PistonJoint = 28,
};

void dropLeading(BitStream& payload)
{
    BitStream next;
    (void)take<std::uint32_t>(payload);
    copyRest(payload, next);
    replace(payload, next);
}

// Up to count u32 ids, copied while the stream still holds them.
void copyIds(BitStream& in, BitStream& out, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count && in.getNumberOfUnreadBits() >= 32; ++i) out.write(take<std::uint32_t>(in));
}

// A u32 count and that many ids, copied as they are.
void copyIdList(BitStream& in, BitStream& out)
{
    const auto count = take<std::uint32_t>(in);
    out.write(count);
    copyIds(in, out, count);
}

// A u32 count and that many ids; the count goes on as a byte.
void narrowIdList(BitStream& in, BitStream& out)
{
    const auto count = take<std::uint32_t>(in);
    out.write(static_cast<std::uint8_t>(count));
    copyIds(in, out, count);
}

// The u32 joint count of a kind that drives no joints: always none.
void copyEmptyJointList(BitStream& in, BitStream& out)
{
    const auto count = take<std::uint32_t>(in);
    VORLIX_ASSERT(count == 0);
    out.write(count);
}

// The timer's stored delay grows by one tick: seconds S, ticks in the low 6 bits of T.
void adjustTimer(std::uint8_t& seconds, std::uint8_t& ticks)
{
    const std::uint8_t high = ticks & 0xC0;
    const std::uint8_t t = ticks & 0x3F;
    if (t == 40) {
        if (seconds < 59) {
            seconds = static_cast<std::uint8_t>(seconds + 1);
            ticks = static_cast<std::uint8_t>(high | 1);
        }
        return;
    }
    ticks = static_cast<std::uint8_t>(high | ((t + 1) & 0x3F));
}

}  // namespace

void DatabaseBlobUpgrader::upgradeJoint(std::int32_t version, std::uint8_t typeId, BitStream& payload)
{
    const bool rotational = typeId == RotationalJoint;
    const bool spring = typeId == SpringJoint;
    if ((rotational || spring) && version < 11) {
        BitStream next;
        const auto l = take<std::uint32_t>(payload);
        const auto legacy = static_cast<std::int32_t>(take<std::uint32_t>(payload));
        next.write(l);
        next.write(legacyUuid(legacy, rotational ? "RotationalJoint" : "SpringJoint"));
        copyRest(payload, next);
        replace(payload, next);
    }
    // Below 12 the two sides' axes become rotation bytes and the colour moves behind them; a
    // spring drops two values and gets the middle stiffness level.
    if ((rotational || spring) && version < 12) {
        BitStream next;
        next.write(take<std::uint32_t>(payload));  // L
        Uuid uuid;
        (void)payload.read(uuid);
        const auto c = take<std::uint32_t>(payload);
        if (spring) (void)take<std::uint64_t>(payload);  // D1, D2
        const auto a = take<std::uint32_t>(payload);
        const auto b = take<std::uint32_t>(payload);
        const Vec3Unit p1 = takeVec3(payload), p2 = takeVec3(payload);
        const Vec3Unit x1 = takeVec3(payload), x2 = takeVec3(payload), x3 = takeVec3(payload), x4 = takeVec3(payload);
        next.write(uuid);
        next.write(a);
        next.write(b);
        put(next, p1);
        put(next, p2);
        next.write(rotationByte(axisCode(x1), axisCode(x2)));
        next.write(rotationByte(axisCode(x3), axisCode(x4)));
        next.write(c);
        if (spring)
            next.write(std::uint8_t(2));
        else
            copyRest(payload, next);  // T, Q1, Q2
        replace(payload, next);
    }
    // uuid, A, B, P1, P2, R1, R2, C: what both joints keep.
    constexpr std::size_t kJointBytes = 16 + 4 + 4 + 12 + 12 + 1 + 1 + 4;
    if (rotational && version < 20) {
        BitStream next;
        const auto l = take<std::uint32_t>(payload);
        copyBytes(payload, next, kJointBytes);
        RotationalEntry entry;
        entry.t = take<std::uint32_t>(payload);
        entry.q1 = take<std::uint64_t>(payload);
        entry.q2 = take<std::uint64_t>(payload);
        m_rotationalJointMap.emplace(l, entry);
        replace(payload, next);
    }
    if (spring && version < 17) {
        BitStream next;
        const auto l = take<std::uint32_t>(payload);
        next.write(l);
        copyBytes(payload, next, kJointBytes);
        m_springStiffnessMap[l] = take<std::uint8_t>(payload);
        replace(payload, next);
    }
    if ((spring || typeId == PistonJoint) && version < 20) dropLeading(payload);
}

void DatabaseBlobUpgrader::upgradeController(std::int32_t version, std::uint8_t typeId, BitStream& payload)
{
    // 1. Thrusters below 7 gain their level table.
    if (typeId == ThrusterController && version < 7) {
        BitStream next;
        std::uint32_t v[7];
        for (auto& value : v) value = take<std::uint32_t>(payload);
        next.write(v[0]);
        next.write(v[1]);
        next.write(v[2]);
        next.write(std::uint8_t(7));
        const float levels[7][2] = {{2222.22f, 59.2592f}, {3333.33f, 88.8889f}, {5000.0f, 133.333f}, {7500.0f, 200.0f},
                                    {11250.0f, 300.0f}, {16875.0f, 450.0f}, {25312.5f, 675.0f}};
        for (const auto& level : levels) {
            next.write(level[0]);
            next.write(level[1]);
        }
        next.write(v[5]);
        next.write(v[6]);
        next.write(std::uint8_t(3));
        replace(payload, next);
    }
    // 2. Sensors below 9.
    if (typeId == SensorController && version < 9) {
        BitStream next;
        next.write(take<std::uint32_t>(payload));  // L
        (void)take<std::uint32_t>(payload);
        copyIdList(payload, next);
        next.write(take<std::uint32_t>(payload));  // M
        const bool f = take<bool>(payload);
        next.write(std::uint8_t(10));
        next.write(true);
        next.write(true);
        next.write(f);
        replace(payload, next);
    }
    // 3. Tones below 9.
    if (typeId == ToneController && version < 9) {
        BitStream next;
        copyBytes(payload, next, 4 + 4 + 4 + 1 + 4);
        next.write(std::uint8_t(50));
        replace(payload, next);
    }
    // 4. Every kind but springs and spot lights gains its host (its own id on a child shape).
    if (version < 12 && typeId != SpringController && typeId != SpotLightController) {
        BitStream next;
        const auto l = take<std::uint32_t>(payload);
        next.write(l);
        next.write(l);
        next.write(std::uint8_t(1));
        copyRest(payload, next);
        replace(payload, next);
    }
    // 5. Springs below 17 take the stiffness their joint had.
    if (typeId == SpringController && version < 17) {
        BitStream next;
        next.write(take<std::uint32_t>(payload));
        const auto host = take<std::uint32_t>(payload);
        next.write(host);
        copyRest(payload, next);
        const auto it = m_springStiffnessMap.find(host);
        VORLIX_ASSERT(it != m_springStiffnessMap.end());
        next.write(it != m_springStiffnessMap.end() ? it->second : std::uint8_t(2));
        replace(payload, next);
    }
    // 6. Sensors below 18.
    if (typeId == SensorController && version < 18) {
        BitStream next;
        copyBytes(payload, next, 4 + 4 + 1);
        copyIdList(payload, next);
        next.write(take<std::uint32_t>(payload));  // M
        next.write(take<std::uint8_t>(payload));   // R
        const bool f1 = take<bool>(payload), f2 = take<bool>(payload), f3 = take<bool>(payload);
        next.write(f1);
        next.write(f2);
        next.write(false);
        next.write(std::uint32_t(0));
        next.write(f3);
        replace(payload, next);
    }
    // 7. Below 20 every kind loses L; some change further.
    if (version < 20) {
        BitStream next;
        (void)take<std::uint32_t>(payload);
        if (typeId == ElectricMotor || typeId == PetrolMotor) {
            copyBytes(payload, next, 5);
            const auto k = take<std::uint32_t>(payload);
            for (std::uint32_t i = 0; i < k && payload.getNumberOfUnreadBits() >= 64; ++i) (void)take<std::uint64_t>(payload);
            copyIdList(payload, next);
            const auto m = take<std::uint32_t>(payload);
            next.write(m);
            for (std::uint32_t i = 0; i < m && payload.getNumberOfUnreadBits() >= 33; ++i) copyBits(payload, next, 33);
            next.write(static_cast<std::uint8_t>(take<std::uint32_t>(payload)));
        } else if (typeId == SteeringController) {
            copyBytes(payload, next, 5);
            copyIdList(payload, next);
            const auto m = take<std::uint32_t>(payload);
            next.write(m);
            for (std::uint32_t i = 0; i < m && payload.getNumberOfUnreadBits() >= 33; ++i) {
                copyBits(payload, next, 33);
                next.write(0.0);
            }
            next.write(take<std::uint32_t>(payload));  // E1
            next.write(std::uint32_t(0));
        } else if (typeId == SequenceController) {
            copyBytes(payload, next, 5);
            const auto n = take<std::uint32_t>(payload);
            next.write(n);
            for (std::uint32_t i = 0; i < n && payload.getNumberOfUnreadBits() >= 64; ++i) {
                next.write(take<std::uint32_t>(payload));
                copyIdList(payload, next);
                next.write(take<std::uint32_t>(payload));
                next.write(take<std::uint32_t>(payload));
            }
            const auto m = take<std::uint32_t>(payload);
            next.write(m);
            for (std::uint32_t i = 0; i < m && payload.getNumberOfUnreadBits() >= 64; ++i) {
                const auto joint = take<std::uint32_t>(payload);
                next.write(joint);
                const auto k = take<std::uint32_t>(payload);
                next.write(k);
                copyIds(payload, next, 2 * k);
                copyBits(payload, next, 3 * 32 + 1);
                const auto it = m_rotationalJointMap.find(joint);
                VORLIX_ASSERT(it != m_rotationalJointMap.end());
                // A joint missing from the save leaves a stopped entry behind.
                const RotationalEntry entry = it != m_rotationalJointMap.end() ? it->second : RotationalEntry{};
                next.write(entry.t);
                next.write(entry.q2);
                next.write(entry.q1);
            }
            copyBytes(payload, next, 4 * 4 + 8);
        } else if (typeId == SensorController) {
            copyBytes(payload, next, 5);
            copyIdList(payload, next);
            copyEmptyJointList(payload, next);
            const auto r = take<std::uint8_t>(payload);
            const bool f1 = take<bool>(payload), f2 = take<bool>(payload), f3 = take<bool>(payload);
            const auto x = take<std::uint32_t>(payload);
            const bool f4 = take<bool>(payload);
            next.write((std::uint32_t(r) << 24) | (x & 0xFFFFFFu));
            next.write(f1);
            next.write(f2);
            next.write(f3);
            next.write(f4);
        } else if (typeId == ThrusterController) {
            copyBytes(payload, next, 5 + 4 + 4);
            const auto pairs = take<std::uint8_t>(payload);
            for (std::uint8_t i = 0; i < pairs; ++i) (void)take<std::uint64_t>(payload);
            copyIdList(payload, next);
            copyEmptyJointList(payload, next);
            next.write(take<std::uint8_t>(payload));
        } else if (typeId == TimerController) {
            copyBytes(payload, next, 5);
            const auto count = take<std::uint16_t>(payload);
            next.write(count);
            copyBytes(payload, next, count);
            copyIdList(payload, next);
            copyEmptyJointList(payload, next);
            copyBytes(payload, next, 2);
        } else if (typeId == SpotLightController) {
            copyBytes(payload, next, 5);
            copyIdList(payload, next);
            copyEmptyJointList(payload, next);
            next.write(take<std::uint32_t>(payload));
            next.write(take<std::uint8_t>(payload));
            (void)take<std::uint8_t>(payload);
        } else {
            copyRest(payload, next);
        }
        replace(payload, next);
    }
    // 8. Below 21 the connection counts shrink to one byte.
    if (version < 21) {
        BitStream next;
        copyBytes(payload, next, 5);
        if (typeId == ThrusterController) {
            copyBytes(payload, next, 8);
            narrowIdList(payload, next);
            narrowIdList(payload, next);
            copyRest(payload, next);
        } else if (typeId == TimerController) {
            const auto count = take<std::uint16_t>(payload);
            next.write(count);
            copyBytes(payload, next, count);
            narrowIdList(payload, next);
            narrowIdList(payload, next);
            auto seconds = take<std::uint8_t>(payload);
            auto ticks = take<std::uint8_t>(payload);
            adjustTimer(seconds, ticks);
            next.write(seconds);
            next.write(ticks);
        } else if (typeId == SequenceController) {
            const auto n = take<std::uint32_t>(payload);
            next.write(static_cast<std::uint8_t>(n));
            for (std::uint32_t i = 0; i < n && payload.getNumberOfUnreadBits() >= 64; ++i) {
                next.write(take<std::uint32_t>(payload));
                narrowIdList(payload, next);
                copyBytes(payload, next, 8);
            }
            const auto m = take<std::uint32_t>(payload);
            next.write(static_cast<std::uint8_t>(m));
            for (std::uint32_t i = 0; i < m && payload.getNumberOfUnreadBits() >= 64; ++i) {
                next.write(take<std::uint32_t>(payload));
                const auto k = take<std::uint32_t>(payload);
                next.write(static_cast<std::uint8_t>(k));
                copyIds(payload, next, 2 * k);
                copyBits(payload, next, 3 * 32 + 1 + 32 + 64 + 64);
            }
            next.write(static_cast<std::uint8_t>(take<std::uint32_t>(payload)));
            copyBytes(payload, next, 3 * 4 + 8);
        } else {
            narrowIdList(payload, next);
            narrowIdList(payload, next);
            copyRest(payload, next);
        }
        replace(payload, next);
    }
    // 9. Script controllers below 22: a bit after each joint id.
    if (typeId == ScriptController && version < 22) {
        BitStream next;
        copyBytes(payload, next, 5);
        const auto n = take<std::uint8_t>(payload);
        next.write(n);
        copyIds(payload, next, n);
        const auto m = take<std::uint8_t>(payload);
        next.write(m);
        for (std::uint8_t i = 0; i < m; ++i) {
            next.write(take<std::uint32_t>(payload));
            next.write(false);
        }
        next.write(take<bool>(payload));
        next.write(take<std::uint32_t>(payload));
        replace(payload, next);
    }
}
