#include "core/PlayerDataFile.h"

#include "core/PlayerDataCodec.h"

namespace sf {

PlayerDataLoad LoadPlayerDataFile(const std::string& path) {
  PlayerDataLoad load;
  if (!FileExists(path)) {
    load.status = PlayerDataLoad::Status::Absent;
    return load;
  }
  FileReadResult read = ReadWholeFile(path);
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
