#pragma once
// A small reader and writer of the binary object-graph format (MS-NRBF) for the one shape the
// save file has: a stream header, one library, one class object whose members are all
// primitives with their values inline, and the message end. Anything else is refused with a
// reason; nothing here throws, and no length read from the input is trusted before it has been
// checked against the bytes that remain.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sf::nrbf {

/// Record kinds of the format that this codec knows by number (others are reported by number).
enum class RecordType : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithMembersAndTypes = 5,
  MessageEnd = 11,
  BinaryLibrary = 12,
};

/// How a member's type is described. Only Primitive members are supported.
enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

/// Primitive types of the format. The fixed-size ones can be read and written; Char and Decimal
/// (variable length) and Null and String (not member types) are refused.
enum class PrimitiveType : uint8_t {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

/// "Int32", "Single", ... for messages; "type 4" style text for numbers that name no type.
std::string PrimitiveTypeName(uint8_t type);
/// Bytes a value of the type takes in the stream; 0 when the codec cannot read or write it.
size_t PrimitiveSize(PrimitiveType type);

/// One member of a class record: its name, primitive type and value. The value is kept as its
/// little-endian bits in the low bytes of `bits`, so a member read and written again is the
/// same bytes (a NaN keeps its payload, a Boolean its byte).
struct Member {
  std::string name;
  PrimitiveType type = PrimitiveType::Int32;
  uint64_t bits = 0;

  static Member Boolean(std::string name, bool value);
  static Member Int32(std::string name, int32_t value);
  static Member Int64(std::string name, int64_t value);
  static Member Single(std::string name, float value);

  /// The value as the type asks; call only when `type` is that type.
  bool AsBoolean() const { return bits != 0; }
  int32_t AsInt32() const { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }
  int64_t AsInt64() const { return static_cast<int64_t>(bits); }
  float AsSingle() const;
};

/// One serialised object graph of the supported shape.
struct Message {
  /// The code module named by the library record; any name is accepted on reading.
  std::string libraryName;
  int32_t libraryId = 2;
  int32_t objectId = 1;
  std::string className;
  std::vector<Member> members;
};

struct ReadResult {
  std::optional<Message> message;
  /// Why the bytes were refused, naming the place ("truncated in member values"); empty on success.
  std::string error;
};

/// Writes the header (root = the object, no header object, version 1.0), the library, the class
/// with its member names and types, the values and the message end.
std::vector<uint8_t> Write(const Message& message);

/// Reads exactly the records that `Write` produces, in that order, with no bytes after the end.
/// A class claiming more than `maxMembers` members is refused before anything is allocated for
/// them (the save's class has 8; the default only keeps the count within the input).
ReadResult Read(std::span<const uint8_t> bytes, size_t maxMembers = SIZE_MAX);

}  // namespace sf::nrbf
