/*
 * Turns a PlayerData record into save-file bytes and back, with an nrbf::Message as the step
 * between. One table of names and types serves both directions: encoding takes its member names
 * from it, and decoding holds the members it reads against it. Decoding checks the class, then the
 * member count, then each member, and reads the values by position after that, so a failed check
 * returns an error and no record.
 */
#include "core/PlayerDataCodec.h"

#include <iterator>

#include "platform/storage/Nrbf.h"

namespace sf {

namespace {

using nrbf::PrimitiveType;

struct MemberLayout {
  const char* name;
  PrimitiveType type;
};

// The record's fields in declaration order, which is their order in the file.
constexpr MemberLayout kMembers[] = {
    {"first_shown_howToPlay", PrimitiveType::Boolean},
    {"coin", PrimitiveType::Int32},
    {"gem", PrimitiveType::Int32},
    {"best_score", PrimitiveType::Int32},
    {"volume_bgm", PrimitiveType::Single},
    {"volume_sfx", PrimitiveType::Single},
    {"progress_lv", PrimitiveType::Int32},
    {"lastTimestamp_timming", PrimitiveType::Int64},
};
constexpr size_t kMemberCount = std::size(kMembers);

}  // namespace

std::vector<uint8_t> EncodePlayerData(const PlayerData& data, std::string_view libraryName) {
  nrbf::Message message;
  message.libraryName = std::string(libraryName);
  message.className = "PlayerData";
  // Values pair with kMembers by index. A member added to just the table or just this list would
  // make every newly saved file fail to load.
  message.members = {
      nrbf::Member::Boolean(kMembers[0].name, data.first_shown_howToPlay),
      nrbf::Member::Int32(kMembers[1].name, data.coin),
      nrbf::Member::Int32(kMembers[2].name, data.gem),
      nrbf::Member::Int32(kMembers[3].name, data.best_score),
      nrbf::Member::Single(kMembers[4].name, data.volume_bgm),
      nrbf::Member::Single(kMembers[5].name, data.volume_sfx),
      nrbf::Member::Int32(kMembers[6].name, data.progress_lv),
      nrbf::Member::Int64(kMembers[7].name, data.lastTimestamp_timming),
  };
  return nrbf::Write(message);
}

PlayerDataDecodeResult DecodePlayerData(std::span<const uint8_t> bytes) {
  PlayerDataDecodeResult result;
  nrbf::ReadResult read = nrbf::Read(bytes, kMemberCount);
  if (!read.message) {
    result.error = read.error;
    return result;
  }
  const nrbf::Message& m = *read.message;

  if (m.className != "PlayerData") {
    result.error = "class is " + m.className + ", not PlayerData";
    return result;
  }
  // Settled before the loop, which indexes m.members up to kMemberCount - 1; a message with 7
  // members would be read past its end.
  if (m.members.size() != kMemberCount) {
    result.error = "PlayerData has " + std::to_string(m.members.size()) + " members, expected " +
                   std::to_string(kMemberCount);
    return result;
  }
  // Position counts as well as name: with coin and gem swapped, i = 1 finds gem where coin is
  // expected and the file is refused.
  for (size_t i = 0; i < kMemberCount; ++i) {
    const nrbf::Member& member = m.members[i];
    const std::string index = "member " + std::to_string(i);
    if (member.name != kMembers[i].name) {
      result.error = index + " is named " + member.name + ", expected " + kMembers[i].name;
      return result;
    }
    // The typed reads below rely on this: a coin stored as Int64 is refused, not narrowed.
    if (member.type != kMembers[i].type) {
      result.error = index + " (" + member.name + ") is " +
                     nrbf::PrimitiveTypeName(static_cast<uint8_t>(member.type)) + ", expected " +
                     nrbf::PrimitiveTypeName(static_cast<uint8_t>(kMembers[i].type));
      return result;
    }
  }

  // Values are taken as stored, without range checks; GameManager::load_playerData repairs a
  // progress_lv of 0 or a NaN volume.
  PlayerData data;
  data.first_shown_howToPlay = m.members[0].AsBoolean();
  data.coin = m.members[1].AsInt32();
  data.gem = m.members[2].AsInt32();
  data.best_score = m.members[3].AsInt32();
  data.volume_bgm = m.members[4].AsSingle();
  data.volume_sfx = m.members[5].AsSingle();
  data.progress_lv = m.members[6].AsInt32();
  data.lastTimestamp_timming = m.members[7].AsInt64();
  result.data = data;
  return result;
}

}  // namespace sf
