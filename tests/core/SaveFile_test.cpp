// The save file: its exact bytes, reading back what was written, refusing everything else, and
// loading it from disk (the file helpers themselves are tested beside the platform's).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "core/PlayerDataCodec.h"
#include "core/PlayerDataFile.h"
#include "platform/storage/File.h"
#include "support/TempDir.h"

namespace sf {
namespace {

using Bytes = std::vector<uint8_t>;

// A first launch's file, written out by hand from the format, record by record.
const Bytes kNewRecordFile = {
    // Stream header: record type 0, root object id 1, header id -1, version 1.0.
    0x00,
    0x01, 0x00, 0x00, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF,
    0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,
    // Library: record type 12, library id 2, name "Stairfall" (length 9).
    0x0C,
    0x02, 0x00, 0x00, 0x00,
    0x09, 'S', 't', 'a', 'i', 'r', 'f', 'a', 'l', 'l',
    // Class with members and types: record type 5, object id 1, class name "PlayerData" (10),
    0x05,
    0x01, 0x00, 0x00, 0x00,
    0x0A, 'P', 'l', 'a', 'y', 'e', 'r', 'D', 'a', 't', 'a',
    // member count 8, the member names,
    0x08, 0x00, 0x00, 0x00,
    0x15, 'f', 'i', 'r', 's', 't', '_', 's', 'h', 'o', 'w', 'n', '_', 'h', 'o', 'w', 'T', 'o', 'P',
    'l', 'a', 'y',
    0x04, 'c', 'o', 'i', 'n',
    0x03, 'g', 'e', 'm',
    0x0A, 'b', 'e', 's', 't', '_', 's', 'c', 'o', 'r', 'e',
    0x0A, 'v', 'o', 'l', 'u', 'm', 'e', '_', 'b', 'g', 'm',
    0x0A, 'v', 'o', 'l', 'u', 'm', 'e', '_', 's', 'f', 'x',
    0x0B, 'p', 'r', 'o', 'g', 'r', 'e', 's', 's', '_', 'l', 'v',
    0x15, 'l', 'a', 's', 't', 'T', 'i', 'm', 'e', 's', 't', 'a', 'm', 'p', '_', 't', 'i', 'm', 'm',
    'i', 'n', 'g',
    // eight times binary type Primitive, then the primitive types:
    // Boolean, Int32, Int32, Int32, Single, Single, Int32, Int64,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x08, 0x08, 0x08, 0x0B, 0x0B, 0x08, 0x09,
    // and library id 2.
    0x02, 0x00, 0x00, 0x00,
    // The values: false, coin 0, gem 0, best score 0, volumes 0.5 (0x3F000000) and 0.5,
    // progress 1, timestamp 0.
    0x00,
    0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x3F,
    0x00, 0x00, 0x00, 0x3F,
    0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // Message end: record type 11.
    0x0B,
};

// --- a hand-made file with knobs, for the variants the reader must refuse ------------------

void PutI32(Bytes& out, int32_t v) {
  // The cast to uint32_t comes first so that shifting a negative value is plain bit work. The low
  // byte goes out first: 1 becomes 01 00 00 00 and -1 becomes four FF bytes.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// 7 bits at a time, low group first, high bit set on every byte but the last.
Bytes LengthPrefix(size_t length) {
  // The loop tests at its end, so a length of 0 still yields one byte, 0x00.
  Bytes out;
  do {
    uint8_t b = length & 0x7F;
    length >>= 7;
    // The length has already been shifted here, so a nonzero rest means another group follows. For
    // 200 the low group is 0x48 and the rest is 1, which gives 0xC8 and then 0x01.
    out.push_back(length ? (b | 0x80) : b);
  } while (length);
  return out;
}

// A given prefix replaces the computed one and is not checked against the string, so a case can
// claim a length that its characters do not have.
void PutString(Bytes& out, const std::string& s, const std::optional<Bytes>& prefix = std::nullopt) {
  Bytes p = prefix ? *prefix : LengthPrefix(s.size());
  out.insert(out.end(), p.begin(), p.end());
  out.insert(out.end(), s.begin(), s.end());
}

// One member as it is spread over the file. The value is raw bytes that nothing matches against
// primitiveType, so a case that changes the type to one of another size must change the value too
// if the rest of the file is to stay aligned.
struct HandMember {
  std::string name;
  uint8_t primitiveType;
  Bytes value;
  uint8_t binaryType = 0;
  std::optional<Bytes> namePrefix = std::nullopt;
};

// The defaults describe a good file, equal to kNewRecordFile. A case changes one knob and calls
// Build, which writes what it is given and checks nothing.
struct HandFile {
  uint8_t headerRecord = 0;
  int32_t rootId = 1, headerId = -1, major = 1, minor = 0;
  uint8_t libraryRecord = 12;
  int32_t libraryId = 2;
  std::string libraryName = "Stairfall";
  std::optional<Bytes> libraryNamePrefix;
  uint8_t classRecord = 5;
  int32_t objectId = 1;
  std::string className = "PlayerData";
  std::optional<Bytes> classNamePrefix;
  std::optional<int32_t> memberCount;  // the number of members below unless set
  // The cases pick members by position (0 is the flag, 1 coin, 2 gem, 3 best score, 4 music
  // volume), so a change of order here changes what they test.
  std::vector<HandMember> members = {
      {"first_shown_howToPlay", 1, {0x00}},
      {"coin", 8, {0x00, 0x00, 0x00, 0x00}},
      {"gem", 8, {0x00, 0x00, 0x00, 0x00}},
      {"best_score", 8, {0x00, 0x00, 0x00, 0x00}},
      {"volume_bgm", 11, {0x00, 0x00, 0x00, 0x3F}},
      {"volume_sfx", 11, {0x00, 0x00, 0x00, 0x3F}},
      {"progress_lv", 8, {0x01, 0x00, 0x00, 0x00}},
      {"lastTimestamp_timming", 9, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Kept apart from libraryId, although the two agree in a good file, so that a case can make the
  // class name a library that was not declared.
  int32_t classLibraryId = 2;
  uint8_t endRecord = 11;
  Bytes trailing;

  // Puts the parts out in the order the reader expects them. Every field is written even when it
  // is wrong, so one bad knob leaves the bytes around it as they were.
  Bytes Build() const {
    Bytes out;
    out.push_back(headerRecord);
    PutI32(out, rootId);
    PutI32(out, headerId);
    PutI32(out, major);
    PutI32(out, minor);
    out.push_back(libraryRecord);
    PutI32(out, libraryId);
    PutString(out, libraryName, libraryNamePrefix);
    out.push_back(classRecord);
    PutI32(out, objectId);
    PutString(out, className, classNamePrefix);
    // Without an override the count follows the list, so removing or adding a member gives a file
    // that agrees with itself and is refused for its count alone.
    PutI32(out, memberCount ? *memberCount : static_cast<int32_t>(members.size()));
    // The format keeps names, binary types, primitive types and values in four separate runs, with
    // the library id before the values. That is why the list is walked four times instead of
    // writing each member whole.
    for (const HandMember& m : members) PutString(out, m.name, m.namePrefix);
    for (const HandMember& m : members) out.push_back(m.binaryType);
    for (const HandMember& m : members) out.push_back(m.primitiveType);
    PutI32(out, classLibraryId);
    for (const HandMember& m : members) out.insert(out.end(), m.value.begin(), m.value.end());
    out.push_back(endRecord);
    // These bytes come after the message end, where a good file has none.
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
  }
};

// Turns bytes into text so that a failed comparison prints both files readably. The buffer holds
// two digits, the space and the terminating zero.
std::string Hex(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    s += b;
  }
  return s;
}

// --- the bytes -----------------------------------------------------------------------------

TEST(SaveFile, NewRecordIsExactlyTheHandWrittenFile) {
  // The expected bytes were not made by the encoder, so a mistake shared by writer and reader
  // cannot hide here as it could in a round trip.
  EXPECT_EQ(Hex(EncodePlayerData(PlayerData{})), Hex(kNewRecordFile));
  // The knob builder below starts from the same file, so its variants differ from a good file
  // only by what each case changes.
  EXPECT_EQ(Hex(HandFile{}.Build()), Hex(kNewRecordFile));

  // Decodes the hand-written bytes, not the encoder's output, which tests the reader on its own.
  PlayerDataDecodeResult decoded = DecodePlayerData(kNewRecordFile);
  ASSERT_TRUE(decoded.data) << decoded.error;
  const PlayerData& d = *decoded.data;
  EXPECT_FALSE(d.first_shown_howToPlay);
  EXPECT_EQ(d.coin, 0);
  EXPECT_EQ(d.gem, 0);
  EXPECT_EQ(d.best_score, 0);
  // 0.5 is exact in binary (0x3F000000), so the volumes can be compared without a tolerance.
  EXPECT_EQ(d.volume_bgm, 0.5f);
  EXPECT_EQ(d.volume_sfx, 0.5f);
  EXPECT_EQ(d.progress_lv, 1);
  EXPECT_EQ(d.lastTimestamp_timming, 0);
}

// The three records cover negative values, the ends of the ranges and fractions that binary cannot
// hold exactly.
TEST(SaveFile, WrittenRecordsReadBackEqualInEveryField) {
  PlayerData negative;
  negative.first_shown_howToPlay = true;
  negative.coin = -5;
  // The smallest Int32 has only its top bit set, so it is lost if the last of the four bytes is
  // dropped or masked.
  negative.gem = std::numeric_limits<int32_t>::min();
  negative.best_score = -1;
  negative.volume_bgm = 0.0f;
  negative.volume_sfx = 1.0f;
  negative.progress_lv = -3;
  negative.lastTimestamp_timming = -1;

  PlayerData large;
  large.coin = std::numeric_limits<int32_t>::max();
  // This is 0x075BCD15: four different bytes, so any mix-up in their order changes the number.
  large.gem = 123456789;
  large.best_score = 40000;
  large.volume_bgm = 0.25f;
  large.volume_sfx = 0.0f;
  large.progress_lv = 1000;
  large.lastTimestamp_timming = 9'000'000'000'000'000'123;  // above 2^62: all 8 bytes matter

  PlayerData stamp;
  stamp.lastTimestamp_timming = 1712345678;
  // 0.1 and 0.9 have no exact binary form. They come back equal only if the four bytes are carried
  // over as they are, without passing through rounded text.
  stamp.volume_bgm = 0.1f;
  stamp.volume_sfx = 0.9f;

  int index = 0;
  // The list holds copies of the three records. The index serves only to tell them apart in a
  // failure message.
  for (const PlayerData& record : {negative, large, stamp}) {
    SCOPED_TRACE("record " + std::to_string(index++));
    Bytes file = EncodePlayerData(record);
    PlayerDataDecodeResult decoded = DecodePlayerData(file);
    ASSERT_TRUE(decoded.data) << decoded.error;
    EXPECT_EQ(*decoded.data, record);
    // Field by field too, so a failure names the field.
    EXPECT_EQ(decoded.data->first_shown_howToPlay, record.first_shown_howToPlay);
    EXPECT_EQ(decoded.data->coin, record.coin);
    EXPECT_EQ(decoded.data->gem, record.gem);
    EXPECT_EQ(decoded.data->best_score, record.best_score);
    EXPECT_EQ(decoded.data->volume_bgm, record.volume_bgm);
    EXPECT_EQ(decoded.data->volume_sfx, record.volume_sfx);
    EXPECT_EQ(decoded.data->progress_lv, record.progress_lv);
    EXPECT_EQ(decoded.data->lastTimestamp_timming, record.lastTimestamp_timming);
    // Same bytes again: nothing is lost or normalised on the way.
    EXPECT_EQ(Hex(EncodePlayerData(*decoded.data)), Hex(file));
  }
}

// Works in both directions: the reader must accept each prefix written out by hand, and the writer
// must produce the same bytes for the same name.
TEST(SaveFile, LongLibraryNamesNeedLongerLengthPrefixesAndStillLoad) {
  struct Case {
    size_t length;
    Bytes prefix;
  };
  // The lengths sit where the prefix grows. 127 fills seven bits, 128 needs an eighth and so a
  // second byte, and 16384 is 1 << 14, which leaves two empty low groups that still carry the high
  // bit before the final 1.
  const Case cases[] = {
      {127, {0x7F}},              // the longest one-byte prefix
      {128, {0x80, 0x01}},        // the first two-byte one
      {200, {0xC8, 0x01}},        // 200 = 0x48 | 1 << 7
      {16384, {0x80, 0x80, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("library name of " + std::to_string(c.length) + " bytes");
    std::string name;
    while (name.size() < c.length) name += "Stairfall.Records.";
    // The loop adds 18 characters at a time and overshoots, for example to 144 for a length of
    // 127, so the name is cut to the exact size.
    name.resize(c.length);
    HandFile hand;
    hand.libraryName = name;
    hand.libraryNamePrefix = c.prefix;  // spelled out, not computed
    hand.members[1].value = {0x07, 0x00, 0x00, 0x00};  // coin 7
    const Bytes file = hand.Build();

    PlayerDataDecodeResult decoded = DecodePlayerData(file);
    ASSERT_TRUE(decoded.data) << decoded.error;
    // Coin comes after the long name, so reading 7 shows that the reader skipped exactly the right
    // number of bytes.
    EXPECT_EQ(decoded.data->coin, 7);
    PlayerData expected;
    expected.coin = 7;
    const Bytes written = EncodePlayerData(expected, name);
    // Compared as a plain truth value, since printing two files of over 16000 bytes would bury the
    // message. The stream header takes 1 + 4 * 4 = 17 bytes, so the nine bytes from offset 17 are
    // the library's record type, its four-byte id and the start of the length prefix.
    EXPECT_TRUE(written == file) << "the writer's library record starts "
                                 << Hex(Bytes(written.begin() + 17, written.begin() + 26));
  }
}

// --- everything else is refused, with a reason ---------------------------------------------

TEST(SaveFile, EveryTruncationOfAGoodFileIsRefused) {
  // Starts at 0, the empty file, and stops one short of the full size, so every cut point is
  // tried.
  for (size_t n = 0; n < kNewRecordFile.size(); ++n) {
    Bytes cut(kNewRecordFile.begin(), kNewRecordFile.begin() + static_cast<long>(n));
    PlayerDataDecodeResult decoded = DecodePlayerData(cut);
    EXPECT_FALSE(decoded.data) << "first " << n << " bytes decoded";
    EXPECT_FALSE(decoded.error.empty()) << "first " << n << " bytes gave no reason";
  }
  // Two bytes less removes the message end and the last byte of the timestamp, so the reader must
  // stop inside the values and not at the missing end record.
  Bytes cut(kNewRecordFile.begin(), kNewRecordFile.end() - 2);
  EXPECT_EQ(DecodePlayerData(cut).error, "truncated in member values");
}

TEST(SaveFile, BadFilesAreRefusedWithTheirReason) {
  // Four bytes of seven set bits give 28 bits. A last byte of 0x07 adds three for 31, the largest
  // positive Int32, while 0x0F adds a fourth and passes the limit.
  const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0x07};     // 2^31 - 1
  const Bytes tooLong = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};  // over 31 bits
  struct Case {
    const char* what;
    std::function<void(HandFile&)> change;
    const char* reason;  // a part of the expected error
  };
  // Most cases keep the rest of the file consistent, so the named fault is what the reader meets.
  // The Int64 and Double members bring eight value bytes, the Byte flag keeps its one, and coin
  // and gem are both Int32, so after their swap only the names tell.
  const Case cases[] = {
      {"another first record", [](HandFile& f) { f.headerRecord = 7; },
       "unexpected record type 7 where the stream header"},
      {"format version 2.0", [](HandFile& f) { f.major = 2; }, "format version 2.0, expected 1.0"},
      {"a header object", [](HandFile& f) { f.headerId = 3; }, "header id 3"},
      {"root is another object", [](HandFile& f) { f.rootId = 5; }, "root id 5 does not name the object"},
      {"a string record for the library", [](HandFile& f) { f.libraryRecord = 6; },
       "unexpected record type 6 where the library record"},
      {"a system class", [](HandFile& f) { f.classRecord = 4; },
       "unexpected record type 4 where the class record"},
      {"a class by id", [](HandFile& f) { f.classRecord = 1; }, "unexpected record type 1"},
      {"a null object for the end", [](HandFile& f) { f.endRecord = 10; },
       "unexpected record type 10 where the message end"},
      {"class of another library", [](HandFile& f) { f.classLibraryId = 3; }, "class names library 3"},
      {"another class", [](HandFile& f) { f.className = "Foo"; }, "class is Foo, not PlayerData"},
      {"seven members", [](HandFile& f) { f.members.pop_back(); }, "PlayerData has 7 members, expected 8"},
      {"nine members", [](HandFile& f) { f.members.push_back({"extra", 8, {1, 0, 0, 0}}); },
       "PlayerData has 9 members, expected 8"},
      {"best score as Int64",
       [](HandFile& f) { f.members[3] = {"best_score", 9, {0, 0, 0, 0, 0, 0, 0, 0}}; },
       "member 3 (best_score) is Int64, expected Int32"},
      {"music volume as Double",
       [](HandFile& f) { f.members[4] = {"volume_bgm", 6, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}}; },
       "member 4 (volume_bgm) is Double, expected Single"},
      {"the flag as Byte", [](HandFile& f) { f.members[0].primitiveType = 2; },
       "member 0 (first_shown_howToPlay) is Byte, expected Boolean"},
      {"a member renamed", [](HandFile& f) { f.members[1].name = "coins"; },
       "member 1 is named coins, expected coin"},
      {"coin and gem swapped", [](HandFile& f) { std::swap(f.members[1], f.members[2]); },
       "member 1 is named gem, expected coin"},
      {"a string member", [](HandFile& f) { f.members[2].binaryType = 1; },
       "member 2 (gem) has binary type 1"},
      {"a Char member", [](HandFile& f) { f.members[2].primitiveType = 3; }, "member 2 (gem) has type Char"},
      {"an unused primitive type", [](HandFile& f) { f.members[2].primitiveType = 4; },
       "has type primitive type 4"},
      {"a Boolean byte of 2", [](HandFile& f) { f.members[0].value = {2}; },
       "member 0 (first_shown_howToPlay) holds Boolean byte 2"},
      {"a huge library name length", [&](HandFile& f) { f.libraryNamePrefix = huge; },
       "truncated in library name: length 2147483647"},
      {"a library name length over 31 bits", [&](HandFile& f) { f.libraryNamePrefix = tooLong; },
       "length prefix of library name is too large"},
      {"a huge class name length", [&](HandFile& f) { f.classNamePrefix = huge; },
       "truncated in class name: length 2147483647"},
      {"a huge member name length", [&](HandFile& f) { f.members[5].namePrefix = huge; },
       "truncated in member names: length 2147483647"},
      {"a huge member count", [](HandFile& f) { f.memberCount = 0x7FFFFFFF; },
       "member count 2147483647 does not fit"},
      {"a negative member count", [](HandFile& f) { f.memberCount = -1; }, "member count -1"},
      {"a trailing byte", [](HandFile& f) { f.trailing = {0x00}; },
       "trailing bytes after message end (1 more)"},
      {"a second message end", [](HandFile& f) { f.trailing = {0x0B}; }, "trailing bytes after message end"},
  };
  for (const Case& c : cases) {
    // A fresh file for each case, so that no change carries over into the next.
    HandFile hand;
    c.change(hand);
    PlayerDataDecodeResult decoded = DecodePlayerData(hand.Build());
    EXPECT_FALSE(decoded.data) << c.what << ": decoded";
    // Looks for a part of the message, so the wording around it may change without breaking the
    // case.
    EXPECT_NE(decoded.error.find(c.reason), std::string::npos)
        << c.what << ": error \"" << decoded.error << "\", expected \"" << c.reason << "\"";
  }

  EXPECT_EQ(DecodePlayerData(Bytes{}).error, "empty input");
  // The file ends right after the length prefix, so the message must report 0 bytes remaining. The
  // cases above still have bytes behind their huge lengths.
  Bytes onlyPrefix = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0,
                      0x0C, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07};
  EXPECT_NE(DecodePlayerData(onlyPrefix).error.find("length 2147483647 but only 0 bytes remain"),
            std::string::npos);
}

TEST(SaveFile, AHugeMemberCountIsRefusedBeforeAnythingIsMadeForTheMembers) {
  // 16 MB claiming four million members: room enough in the bytes, but the record has eight.
  // The count is refused as it is read, not after four million members were made and read.
  HandFile hand;
  // Unlike the count of 0x7FFFFFFF above, this one passes a check against the bytes left: 16 << 20
  // is 16777216, more than four bytes for each claimed member. Only the known number of members
  // can refuse it.
  hand.memberCount = 4'000'000;
  hand.trailing = Bytes(16u << 20, 0x00);
  PlayerDataDecodeResult decoded = DecodePlayerData(hand.Build());
  EXPECT_FALSE(decoded.data);
  EXPECT_NE(decoded.error.find("PlayerData has 4000000 members, expected 8 or fewer"), std::string::npos)
      << decoded.error;
}

// --- the file on disk -----------------------------------------------------------------------

TEST(SaveFileOnDisk, LoadTellsAbsentGoodAndBadFilesApart) {
  // The steps build on each other: the path is first read with no file there, then with a good
  // one, then with a bad one written over it.
  test::TempDir dir("stairfall-save");
  ASSERT_FALSE(dir.path().empty()) << "no temporary folder";
  const std::string path = dir / "save.dat";
  PlayerDataLoad absent = LoadPlayerDataFile(path);
  EXPECT_EQ(absent.status, PlayerDataLoad::Status::Absent);
  // An absent file still gives a new record, so a first launch needs no special handling of the
  // data.
  EXPECT_EQ(absent.data, PlayerData{});

  PlayerData saved;
  saved.coin = 42;
  saved.progress_lv = 7;
  ASSERT_TRUE(SavePlayerDataFile(path, saved).ok);
  PlayerDataLoad ok = LoadPlayerDataFile(path);
  EXPECT_EQ(ok.status, PlayerDataLoad::Status::Ok) << ok.reason;
  EXPECT_EQ(ok.data, saved);

  // Written through the file helper and not the encoder, so that arbitrary bytes reach the disk.
  // The reader takes the first byte as a record type, and 'h' is 104.
  ASSERT_TRUE(WriteFileAtomic(path, Bytes{'h', 'e', 'l', 'l', 'o'}).ok);
  PlayerDataLoad bad = LoadPlayerDataFile(path);
  EXPECT_EQ(bad.status, PlayerDataLoad::Status::Bad);
  EXPECT_EQ(bad.data, PlayerData{}) << "a bad file still leaves a usable new record";
  EXPECT_NE(bad.reason.find("unexpected record type 104"), std::string::npos) << bad.reason;

  // A folder under the expected name exists but cannot be read as a save, so it must count as Bad
  // and not as Absent.
  ASSERT_EQ(::mkdir((dir / "dir.dat").c_str(), 0755), 0);
  PlayerDataLoad notFile = LoadPlayerDataFile(dir / "dir.dat");
  EXPECT_EQ(notFile.status, PlayerDataLoad::Status::Bad);
  EXPECT_NE(notFile.reason.find("not a regular file"), std::string::npos) << notFile.reason;
}

}  // namespace
}  // namespace sf
