/*
 * Turns a Message into a byte stream and back, with one fixed record order shared by Write and
 * Read. Write appends to a Writer and hands over its buffer at the end. Read pulls fields through
 * a Reader, whose cursor and first error are shared by the reading steps, so a step can simply
 * stop and let Read report that error. Values pass through as raw little-endian bits whose width
 * comes from PrimitiveSize, which both directions must agree on. A change to the layout in Write
 * therefore needs the same change in Read.
 */
#include "platform/storage/Nrbf.h"

#include <cassert>
#include <cstdio>
#include <cstring>

namespace sf::nrbf {

namespace {

// Both arguments arrive as long long, so a format may use at most two %lld and no other
// conversion. Text goes in by concatenation outside this call, which keeps names read from the
// input out of the format string and clear of the 160-byte cut-off.
std::string Str(const char* format, long long a = 0, long long b = 0) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// --- writing -------------------------------------------------------------------------------

class Writer {
 public:
  void U8(uint8_t v) { out_.push_back(v); }
  // Emits the low `size` bytes, lowest first, by shifting, so the result doesn't depend on the
  // host's byte order. `size` must not exceed 8, or the shift would pass the width of `v`.
  void Bits(uint64_t v, size_t size) {
    for (size_t i = 0; i < size; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { Bits(static_cast<uint32_t>(v), 4); }
  /// A string: its byte length as a 7-bit variable-length integer, then the bytes.
  void String(std::string_view s) {
    uint32_t length = static_cast<uint32_t>(s.size());
    // Seven bits go out per byte, lowest group first, with the top bit saying that more follow. A
    // length of 200 becomes C8 01: 200 | 0x80 is 0xC8, then 200 >> 7 is 1. Length 0 skips the loop
    // and still writes one zero byte.
    while (length >= 0x80) {
      U8(static_cast<uint8_t>(length | 0x80));
      length >>= 7;
    }
    U8(static_cast<uint8_t>(length));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  // Moves the buffer out, so this is the last call on a Writer.
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// --- reading -------------------------------------------------------------------------------

// A cursor over the input. Every read names what it was reading, so that a short input says
// where it ended ("truncated in member values"). After the first failure every read fails.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  size_t Remaining() const { return bytes_.size() - pos_; }

  void Fail(std::string reason) {
    // The first reason wins, because later failures are only consequences of it.
    if (error_.empty()) error_ = std::move(reason);
  }

  bool U8(uint8_t& v, const char* where) {
    if (!Need(1, where)) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool Bits(uint64_t& v, size_t size, const char* where) {
    // The check covers the whole width before anything changes, so on failure `v` and the cursor
    // keep their values.
    if (!Need(size, where)) return false;
    v = 0;
    for (size_t i = 0; i < size; ++i) v |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += size;
    return true;
  }
  bool I32(int32_t& v, const char* where) {
    uint64_t bits = 0;
    if (!Bits(bits, 4, where)) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return true;
  }
  /// A length-prefixed string. The prefix holds at most 5 groups of 7 bits and a length below
  /// 2^31; the length is checked against what remains before any byte is copied.
  bool String(std::string& s, const char* where) {
    uint32_t length = 0;
    for (int group = 0;; ++group) {
      uint8_t b = 0;
      if (!U8(b, where)) return false;
      // The fifth group lands at bit 28, so only its low three bits fit below 2^31. The comparison
      // also catches a set continuation bit, since 0x80 is above 0x07, so the loop cannot reach a
      // sixth group. FF FF FF FF 07 is the largest prefix accepted, giving 2^31 - 1.
      if (group == 4 && b > 0x07) {
        Fail(std::string("length prefix of ") + where + " is too large (over 2^31 - 1)");
        return false;
      }
      length |= static_cast<uint32_t>(b & 0x7F) << (7 * group);
      if ((b & 0x80) == 0) break;
    }
    if (length > Remaining()) {
      Fail(std::string("truncated in ") + where + ": length " + std::to_string(length) +
           " but only " + std::to_string(Remaining()) + " bytes remain");
      return false;
    }
    s.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return true;
  }

 private:
  bool Need(size_t n, const char* where) {
    if (Failed()) return false;
    // `pos_` moves only after this check, so it never passes the end and the unsigned subtraction
    // in Remaining() cannot wrap.
    if (Remaining() < n) {
      Fail(std::string("truncated in ") + where);
      return false;
    }
    return true;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  std::string error_;
};

// Reads the record type byte and checks that it is the one this place of the stream holds.
bool ExpectRecord(Reader& in, RecordType expected, const char* what) {
  uint8_t type = 0;
  if (!in.U8(type, what)) return false;
  // A mismatch is recorded in the Reader rather than returned as text, so the caller reports it
  // the same way as a truncated read. The type byte has been consumed by then.
  if (type != static_cast<uint8_t>(expected)) {
    in.Fail(Str("unexpected record type %lld where the ", type) + what + Str(" (%lld) belongs",
                                                                             static_cast<int>(expected)));
    return false;
  }
  return true;
}

std::string MemberLabel(size_t index, const std::string& name) {
  return "member " + std::to_string(index) + " (" + name + ")";
}

}  // namespace

std::string PrimitiveTypeName(uint8_t type) {
  switch (static_cast<PrimitiveType>(type)) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
  }
  // Reached for numbers without an enumerator, such as 4; the switch has no default, so these fall
  // through to here.
  return "primitive type " + std::to_string(type);
}

size_t PrimitiveSize(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    // Covers Char, Decimal, Null and String as well as numbers that name no type. Read relies on
    // this 0 to refuse a type byte straight from the input.
    default: return 0;
  }
}

Member Member::Boolean(std::string name, bool value) {
  return Member{std::move(name), PrimitiveType::Boolean, value ? 1u : 0u};
}

Member Member::Int32(std::string name, int32_t value) {
  // Going through uint32_t keeps the upper half of `bits` zero: -1 is stored as 0xFFFFFFFF, not
  // sign-extended to 64 bits. This matches what Read stores for the same four bytes.
  return Member{std::move(name), PrimitiveType::Int32, static_cast<uint32_t>(value)};
}

Member Member::Int64(std::string name, int64_t value) {
  return Member{std::move(name), PrimitiveType::Int64, static_cast<uint64_t>(value)};
}

Member Member::Single(std::string name, float value) {
  uint32_t bits = 0;
  // Copies the representation instead of converting the number: 1.0f is stored as 0x3F800000, not
  // as 1.
  std::memcpy(&bits, &value, sizeof bits);
  return Member{std::move(name), PrimitiveType::Single, bits};
}

float Member::AsSingle() const {
  uint32_t low = static_cast<uint32_t>(bits);
  float value = 0.0f;
  std::memcpy(&value, &low, sizeof value);
  return value;
}

std::vector<uint8_t> Write(const Message& message) {
  Writer out;

  out.U8(static_cast<uint8_t>(RecordType::SerializedStreamHeader));
  out.I32(message.objectId);  // root object
  out.I32(-1);                // no header object
  out.I32(1);                 // major version
  out.I32(0);                 // minor version

  out.U8(static_cast<uint8_t>(RecordType::BinaryLibrary));
  out.I32(message.libraryId);
  out.String(message.libraryName);

  out.U8(static_cast<uint8_t>(RecordType::ClassWithMembersAndTypes));
  out.I32(message.objectId);
  out.String(message.className);
  out.I32(static_cast<int32_t>(message.members.size()));
  for (const Member& m : message.members) out.String(m.name);
  // All binary types come first, then the extra type information of each member in turn.
  for (size_t i = 0; i < message.members.size(); ++i) out.U8(static_cast<uint8_t>(BinaryType::Primitive));
  for (const Member& m : message.members) out.U8(static_cast<uint8_t>(m.type));
  out.I32(message.libraryId);
  for (const Member& m : message.members) {
    // A type of size 0 would put no value bytes in the stream, and Read refuses such a type, so
    // callers must supply only fixed-size types.
    assert(PrimitiveSize(m.type) != 0 && "give every member a fixed-size primitive type");
    out.Bits(m.bits, PrimitiveSize(m.type));
  }

  out.U8(static_cast<uint8_t>(RecordType::MessageEnd));
  return out.Take();
}

ReadResult Read(std::span<const uint8_t> bytes, size_t maxMembers) {
  Reader in(bytes);
  Message message;
  ReadResult result;
  // For failures the Reader recorded. Checks on values that were read correctly set result.error
  // themselves. Either way `message` stays a local until the end, so a refused input never yields
  // a half-filled Message.
  auto fail = [&]() {
    result.error = in.Error();
    return result;
  };

  // Gives empty input its own reason; otherwise it would be reported as truncated in the stream
  // header.
  if (bytes.empty()) {
    result.error = "empty input";
    return result;
  }

  // 1. The stream header.
  int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
  if (!ExpectRecord(in, RecordType::SerializedStreamHeader, "stream header")) return fail();
  if (!in.I32(rootId, "stream header") || !in.I32(headerId, "stream header") ||
      !in.I32(major, "stream header") || !in.I32(minor, "stream header"))
    return fail();
  if (major != 1 || minor != 0) {
    result.error = Str("format version %lld.%lld, expected 1.0", major, minor);
    return result;
  }
  if (headerId != -1) {
    result.error = Str("header id %lld names a header object, which is not supported", headerId);
    return result;
  }

  // 2. The library that declares the class.
  if (!ExpectRecord(in, RecordType::BinaryLibrary, "library record")) return fail();
  if (!in.I32(message.libraryId, "library record") || !in.String(message.libraryName, "library name"))
    return fail();

  // 3. The object: class description, then the values inline.
  if (!ExpectRecord(in, RecordType::ClassWithMembersAndTypes, "class record")) return fail();
  int32_t memberCount = 0;
  if (!in.I32(message.objectId, "class record") || !in.String(message.className, "class name") ||
      !in.I32(memberCount, "member count"))
    return fail();
  if (message.objectId != rootId) {
    result.error = Str("root id %lld does not name the object (id %lld)", rootId, message.objectId);
    return result;
  }
  // Each member needs at least a name length, a binary type, a primitive type and a value byte;
  // the class's library id and the message end follow.
  constexpr size_t kLeastPerMember = 4, kAfterMembers = 5;
  // The order matters: the second test keeps the subtraction in the third from wrapping below
  // zero. Dividing what remains, instead of multiplying the count, avoids overflow. With 37 bytes
  // left, (37 - 5) / 4 allows at most 8 members.
  if (memberCount < 0 || in.Remaining() < kAfterMembers ||
      static_cast<size_t>(memberCount) > (in.Remaining() - kAfterMembers) / kLeastPerMember) {
    result.error = Str("member count %lld does not fit the %lld bytes that remain", memberCount,
                       static_cast<long long>(in.Remaining()));
    return result;
  }
  if (static_cast<size_t>(memberCount) > maxMembers) {
    // The class name comes from the input and may be very long, so only its first 64 bytes go into
    // the message.
    result.error = message.className.substr(0, 64) + Str(" has %lld members, expected %lld or fewer", memberCount,
                                           static_cast<long long>(maxMembers));
    return result;
  }
  message.members.resize(static_cast<size_t>(memberCount));
  for (Member& m : message.members) {
    if (!in.String(m.name, "member names")) return fail();
  }
  // The binary types form one block ahead of the primitive types, so this loop must finish before
  // the next begins. Refusing non-primitive members here also means that the following block holds
  // exactly one byte per member.
  for (size_t i = 0; i < message.members.size(); ++i) {
    uint8_t binaryType = 0;
    if (!in.U8(binaryType, "member types")) return fail();
    if (binaryType != static_cast<uint8_t>(BinaryType::Primitive)) {
      result.error = MemberLabel(i, message.members[i].name) + Str(" has binary type %lld, not primitive (0)", binaryType);
      return result;
    }
  }
  for (size_t i = 0; i < message.members.size(); ++i) {
    uint8_t type = 0;
    if (!in.U8(type, "member types")) return fail();
    message.members[i].type = static_cast<PrimitiveType>(type);
    // Must come before the values are read: a zero-size read would succeed, consume nothing and
    // leave the value 0. After this loop the sizes are between 1 and 8, as Reader::Bits needs.
    if (PrimitiveSize(message.members[i].type) == 0) {
      result.error = MemberLabel(i, message.members[i].name) + " has type " + PrimitiveTypeName(type) +
                     ", which a class member of this codec cannot have";
      return result;
    }
  }
  int32_t classLibraryId = 0;
  if (!in.I32(classLibraryId, "class record")) return fail();
  if (classLibraryId != message.libraryId) {
    result.error = Str("class names library %lld, but the library record is %lld", classLibraryId,
                       message.libraryId);
    return result;
  }
  for (size_t i = 0; i < message.members.size(); ++i) {
    Member& m = message.members[i];
    if (!in.Bits(m.bits, PrimitiveSize(m.type), "member values")) return fail();
    // AsBoolean treats any nonzero value as true, so without this check a byte such as 2 would
    // pass as a valid true.
    if (m.type == PrimitiveType::Boolean && m.bits > 1) {
      result.error = MemberLabel(i, m.name) + Str(" holds Boolean byte %lld, expected 0 or 1", static_cast<long long>(m.bits));
      return result;
    }
  }

  // 4. The end, and nothing after it.
  if (!ExpectRecord(in, RecordType::MessageEnd, "message end")) return fail();
  if (in.Remaining() != 0) {
    result.error = Str("trailing bytes after message end (%lld more)", static_cast<long long>(in.Remaining()));
    return result;
  }

  // Set only once every check has passed, so a present message means that the whole input was
  // accepted.
  result.message = std::move(message);
  return result;
}

}  // namespace sf::nrbf
