#pragma once
// Message ids (byte 0 of every packet) and the four ordering channels. Ids below 134 belong to the
// transport layer and never reach a dispatcher.
#include <cstdint>

enum MessageId : std::uint8_t {
    ID_C_CHAT = 134,
    ID_C_CHAT_MESSAGE = 135,
    ID_C_BUILD_REPLY = 136,
    ID_C_JOIN_REQUEST = 137,
    ID_C_GAME_INFO = 138,
    ID_C_CHARACTER_DATA = 139,
    ID_C_JOIN_ACCEPTED = 140,
    ID_C_JOIN_REFUSED = 141,
    ID_C_SCRIPT_DATA_TO_SERVER = 142,
    ID_C_SCRIPT_DATA_TO_CLIENT = 143,
    ID_C_GENERIC_DATA_TO_SERVER = 144,
    ID_C_GENERIC_DATA_TO_CLIENT = 145,
    ID_C_BUILD_SHAPE = 146,
    ID_C_REMOVE_SHAPE = 147,
    ID_C_PAINT_SHAPE = 148,
    ID_C_PAINT_JOINT = 149,
    ID_C_REMOVE_JOINT = 150,
    ID_C_PLACE_LIFT = 151,
    ID_C_CLEAR_LIFT = 152,
    ID_C_HIT = 153,
    ID_C_CONNECTION = 154,
    ID_C_IMPORT_CREATION = 155,  // client -> server
    ID_C_IMPORT_RESULT = 155,    // server -> client
    ID_C_EXPORT_CREATION = 156,  // client -> server
    ID_C_CREATION_DATA = 156,    // server -> client
    ID_C_MERGE_BODIES = 157,
    ID_C_WELD_SHAPES = 158,
    ID_C_WELD_JOINT = 159,
    ID_C_SET_HELD_ITEM = 160,
    ID_C_CREATE_WORLD = 161,
    ID_C_WORLD_CREATED = 162,
    ID_C_CONTAINER_TRANSACTION = 163,
    ID_C_LIST_PLAYERS = 164,
    ID_C_NETOBJ_UPDATES = 165,
    ID_C_NETOBJ_TICK_STATES = 166,
    ID_C_INPUT_STATE = 167,
    ID_C_UNUSED_168 = 168,
    ID_C_CONTROLLER_ACTION = 169,
    ID_C_LEGACY_170 = 170,
    ID_C_LIFT_ACTION = 171,
    ID_C_TOOL_STATE = 172,
    ID_C_AUDIO_VALUE = 173,
    ID_C_BROADCAST = 174,
    ID_C_BROADCAST_FROM_CLIENT = 175,
    ID_C_CHECKSUMS = 176,
    ID_C_CHECKSUMS_OK = 177,
    ID_C_P2P_CONNECT = 178,
    ID_C_P2P_CONNECT_ACCEPT = 179,
    ID_C_P2P_SPLIT_PACKET = 180,
    ID_C_SERVER_SHUTDOWN = 181,
    ID_C_KICKED = 182,
};

enum NetworkChannel : std::uint8_t {
    Client2GameServerCh = 0,
    GameServer2ClientCh = 1,
    Client2GameServerJoinCh = 2,
    GameServer2ClientJoinCh = 3,
    kNetworkChannelCount = 4,
};

// Reason byte of a join refusal.
enum JoinRefusal : std::uint8_t {
    JoinRefusal_Refused = 0,
    JoinRefusal_ChecksumMismatch = 1,
};

// The largest message either side builds or accepts, and the cap on every size read from the wire.
constexpr std::uint32_t kMaxMessageBytes = 1048576;

// Longest strings the receivers keep: names and tags, chat and character texts, passphrases.
constexpr std::size_t kMaxNameBytes = 127;
constexpr std::size_t kMaxTextBytes = 2047;
constexpr std::size_t kMaxPassphraseBytes = 255;
// A player's name, so that its chat lines' sender field (the player's colour "#rrggbb" and the
// name) still fits a name.
constexpr std::size_t kMaxPlayerNameBytes = kMaxNameBytes - 7;
