#include "core/PlayerDataFile.h"

#include "core/PlayerDataCodec.h"

namespace sf {

PlayerDataLoad LoadPlayerDataFile(const std::string& path) {
  PlayerDataLoad load;
  // The name itself is looked at: a link there (even one that leads nowhere) is not "no save".
  if (KindOf(path) == NameKind::Missing) {
    load.status = PlayerDataLoad::Status::Absent;
    return load;
  }
  // A link at the save's name is not the player's save (in a folder others can write, it may
  // lead to someone else's): it is refused unread, and the caller keeps it aside.
  FileReadResult read = ReadWholeFile(path, Links::NotFollow);
  if (!read.bytes) {
    load.status = PlayerDataLoad::Status::Bad;
    load.reason = read.error;
    return load;
  }
  PlayerDataDecodeResult decoded = DecodePlayerData(*read.bytes);
  if (!decoded.data) {
    load.status = PlayerDataLoad::Status::Bad;
    load.reason = decoded.error;
    return load;
  }
  load.status = PlayerDataLoad::Status::Ok;
  load.data = *decoded.data;
  return load;
}

FileResult SavePlayerDataFile(const std::string& path, const PlayerData& data) {
  return WriteFileAtomic(path, EncodePlayerData(data));
}

}  // namespace sf
