#include "platform/engine/FieldWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/Object.h"
#include "platform/engine/Utf8.h"

namespace sf {

std::string FieldWriter::Quote(const std::string& s) {
  // Always valid UTF-8 JSON, whatever bytes the text holds: a byte that starts no character
  // becomes U+FFFD, one replacement per byte.
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t n = Utf8Length(s, i);
      if (n == 0) {
        out += "\\ufffd";
        ++i;
      } else if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
        // U+2028 and U+2029 are valid in JSON, but a reader that splits lines at them (a
        // JavaScript one among others) would cut an answer in two.
        out += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        i += n;
      } else {
        out.append(s, i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return out + "\"";
}

std::string FieldWriter::Number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[40];
  // Shortest form that reads back as the same float for the usual game values.
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

std::string FieldWriter::Vec(Vector3 v) {
  return "[" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + "]";
}

void FieldWriter::Key(const char* name) {
  if (!body_.empty()) body_ += ",";
  body_ += Quote(name);
  body_ += ":";
}

void FieldWriter::Field(const char* name, bool v) { Key(name); body_ += v ? "true" : "false"; }
void FieldWriter::Field(const char* name, int v) { Key(name); body_ += std::to_string(v); }
void FieldWriter::Field(const char* name, int64_t v) { Key(name); body_ += std::to_string(v); }
void FieldWriter::Field(const char* name, float v) {
  Key(name);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  body_ += std::isfinite(v) ? buf : "null";
}
void FieldWriter::Field(const char* name, double v) {
  // A double (the device clock, seconds of game time) keeps every digit it needs to read back
  // the same: nine digits would turn the clock 1700000123 into 1700000120.
  Key(name);
  if (!std::isfinite(v)) {
    body_ += "null";
    return;
  }
  char buf[40];
  for (int digits = 9; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  body_ += buf;
}
void FieldWriter::Field(const char* name, const char* v) { Key(name); body_ += Quote(v ? v : ""); }
void FieldWriter::Field(const char* name, const std::string& v) { Key(name); body_ += Quote(v); }
void FieldWriter::Field(const char* name, Vector2 v) {
  Key(name);
  body_ += "[" + Number(v.x) + "," + Number(v.y) + "]";
}
void FieldWriter::Field(const char* name, Vector3 v) { Key(name); body_ += Vec(v); }
void FieldWriter::Field(const char* name, Color v) {
  Key(name);
  body_ += "[" + Number(v.r) + "," + Number(v.g) + "," + Number(v.b) + "," + Number(v.a) + "]";
}
void FieldWriter::Field(const char* name, const GameObject* v) {
  Key(name);
  body_ += v ? Quote(v->Path()) : "null";
}
void FieldWriter::Field(const char* name, const Component* v) { Field(name, v ? v->gameObject() : nullptr); }
void FieldWriter::Field(const char* name, const std::vector<Vector3>& v) {
  Key(name);
  body_ += "[";
  for (size_t i = 0; i < v.size(); ++i) body_ += (i ? "," : "") + Vec(v[i]);
  body_ += "]";
}
void FieldWriter::Field(const char* name, const std::vector<const GameObject*>& v) {
  Key(name);
  body_ += "[";
  for (size_t i = 0; i < v.size(); ++i)
    body_ += std::string(i ? "," : "") + (v[i] ? Quote(v[i]->Path()) : "null");
  body_ += "]";
}
void FieldWriter::Raw(const char* name, const std::string& json) { Key(name); body_ += json; }

}  // namespace sf
