#pragma once
// The save file's bytes: one PlayerData object in the binary object-graph format, as
// platform/storage/Nrbf reads and writes it. Pure code, no files: the fuzz target builds it alone.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/PlayerData.h"

namespace sf {

/// The code module that the save file names as the declarer of PlayerData. The reader takes
/// any name, so a file written under another module name still loads.
inline constexpr std::string_view kPlayerDataLibrary = "Stairfall";

/// The whole file for `data`: header, library `libraryName`, the PlayerData class with its
/// eight primitive members and their values, message end.
std::vector<uint8_t> EncodePlayerData(const PlayerData& data,
                                      std::string_view libraryName = kPlayerDataLibrary);

struct PlayerDataDecodeResult {
  /// The record, when the bytes were a PlayerData file.
  std::optional<PlayerData> data;
  /// Why they were not ("class is Foo, not PlayerData"); empty on success.
  std::string error;
};

/// Accepts exactly one PlayerData object with the eight members of the record, named, typed
/// and ordered as EncodePlayerData writes them, under any library name, and nothing after the
/// message end. Never throws; every other input gives an error.
PlayerDataDecodeResult DecodePlayerData(std::span<const uint8_t> bytes);

}  // namespace sf
