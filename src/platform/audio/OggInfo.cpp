/*
 * Checks an Ogg Vorbis file from end to end and collects its channels, sample rate and sample
 * count without decoding any sound. ReadOggInfo loads the whole file and walks it page by page,
 * testing the header, length, checksum, stream serial and sequence number before it moves on by
 * the page's length. The first failure ends the walk with error set. Fields filled before that
 * keep their values, so a caller must look at the error before using them.
 */
#include "platform/audio/OggInfo.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/storage/File.h"

namespace sf {
namespace {

// The Ogg page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected, starting at 0,
// over the whole page with its checksum field set to zero.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      // Each entry is the effect of one byte pushed through eight bit steps, so the page sum can
      // take a byte at a time. For i = 1 the bit reaches the top after seven shifts, and the
      // eighth leaves 0x04c11db7.
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

uint32_t Le32(const unsigned char* p) {
  // The top byte is widened first because 0x80 or more shifted by 24 does not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Le64(const unsigned char* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

}  // namespace

OggInfo ReadOggInfo(const std::string& file) {
  OggInfo info;
  FileReadResult read = ReadWholeFile(file);
  if (!read.bytes) {
    info.error = "no such file, or it cannot be read";
    return info;
  }
  const std::vector<uint8_t>& b = *read.bytes;
  if (b.size() < 27 || std::memcmp(b.data(), "OggS", 4) != 0) {
    info.error = "not an Ogg file";
    return info;
  }
  const auto& crc = CrcTable();
  size_t at = 0;
  uint32_t serial = 0, expectSequence = 0;
  bool sawEnd = false;
  for (uint32_t page = 0; at < b.size(); ++page) {
    const std::string where = "page " + std::to_string(page + 1);
    if (sawEnd) {
      info.error = "damaged: data after the last page";
      return info;
    }
    // The size test comes first, so the signature and version bytes are read only when a full
    // fixed header of 27 bytes is left.
    if (b.size() - at < 27 || std::memcmp(&b[at], "OggS", 4) != 0 || b[at + 4] != 0) {
      info.error = "damaged: " + where + " has no page header";
      return info;
    }
    const unsigned char* h = &b[at];
    const size_t segments = h[26];
    if (b.size() - at < 27 + segments) {
      info.error = "cut short in " + where;
      return info;
    }
    size_t body = 0;
    // The segment table holds the piece sizes, and their sum is the body length: entries 255, 255
    // and 10 make 520 bytes.
    for (size_t i = 0; i < segments; ++i) body += h[27 + i];
    const size_t length = 27 + segments + body;
    if (b.size() - at < length) {
      info.error = "cut short in " + where;
      return info;
    }
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i) {
      const unsigned char byte = (i >= 22 && i < 26) ? 0 : h[i];
      sum = (sum << 8) ^ crc[((sum >> 24) ^ byte) & 0xff];
    }
    if (sum != Le32(h + 22)) {
      info.error = "damaged: " + where + " fails its checksum";
      return info;
    }
    const unsigned char type = h[5];
    const uint32_t pageSerial = Le32(h + 14), sequence = Le32(h + 18);
    if (page == 0) {
      // The first page opens the stream and carries only the identification header.
      const unsigned char* id = h + 27 + segments;
      // Flag 0x02 marks the first page of a stream. The body test also keeps the reads below, up
      // to id[15], inside the page.
      if (!(type & 0x02) || body < 30 || id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0 || Le32(id + 7) != 0) {
        info.error = "not an Ogg Vorbis stream";
        return info;
      }
      serial = pageSerial;
      info.channels = id[11];
      // A rate too large for int comes out negative and is refused by the next test.
      info.rate = static_cast<int>(Le32(id + 12));
      if (info.channels == 0 || info.rate <= 0) {
        info.error = "not an Ogg Vorbis stream (no channels or no sample rate)";
        return info;
      }
    } else if (pageSerial != serial || (type & 0x02)) {
      info.error = "damaged: " + where + " belongs to another stream";
      return info;
    }
    // Numbers must run 0, 1, 2 without a gap. A lost page leaves neighbours whose own checksums
    // still pass, so only this test notices it.
    if (sequence != expectSequence) {
      info.error = "damaged: a page is missing before " + where;
      return info;
    }
    ++expectSequence;
    const uint64_t granule = Le64(h + 6);
    // All ones means that no packet ends on this page, so the last real position stays and ends up
    // as the sample count.
    if (granule != ~0ull) info.samples = granule;
    if (type & 0x04) sawEnd = true;
    at += length;
  }
  // A file cut exactly between two pages passes every page test; only the missing 0x04 flag gives
  // it away.
  if (!sawEnd) {
    info.error = "cut short: the stream has no last page";
    return info;
  }
  if (info.samples == 0) info.error = "damaged: the stream holds no sound";
  return info;
}

}  // namespace sf
