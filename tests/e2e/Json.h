/*
 * Turns one JSON text into a tree of Json nodes by recursive descent, with a single cursor moving
 * forward over the text. Parse makes a short-lived reader, whose Value picks the kind of value by
 * its first character and calls itself for members and items, filling the caller's nodes in place.
 * The first failure leaves a reason and the cursor where reading stopped, and both end up in the
 * error message. Tests then walk the tree with chained lookups.
 */
#pragma once
// A small JSON reader for checking the automation's answers: enough of the format to read what
// the game writes, and strict, so a malformed answer fails the test that reads it.
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sf::test {

// One node of the tree. `type` says which field holds the value; the others keep their defaults,
// so reading `b` of a node that is no Bool gives false.
struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  bool Has(const std::string& key) const { return type == Type::Object && members.count(key) > 0; }
  /// The member, or a null value when absent.
  const Json& operator[](const std::string& key) const {
    static const Json null;
    auto it = members.find(key);
    return it == members.end() ? null : it->second;
  }
  // Unlike the lookup by key, an index past the end throws std::out_of_range.
  const Json& operator[](size_t i) const { return items.at(i); }
  size_t size() const { return type == Type::Array ? items.size() : members.size(); }
  bool isNull() const { return type == Type::Null; }
};

class JsonReader {
 public:
  /// Parses the whole text; false (and `error`) when it is not exactly one JSON value.
  static bool Parse(const std::string& text, Json& out, std::string& error) {
    // `out` is not cleared first, so pass a fresh Json: members left from an earlier parse would
    // count as duplicates. After a failure it may hold a partly read tree.
    JsonReader r(text);
    if (!r.Value(out)) {
      error = r.error_.empty() ? "bad value" : r.error_;
      // The offset is where reading stopped: {"a":1,} gives "expected a key at offset 7", the
      // closing brace.
      error += " at offset " + std::to_string(r.pos_);
      return false;
    }
    r.Skip();
    if (r.pos_ != text.size()) {
      error = "text after the value at offset " + std::to_string(r.pos_);
      return false;
    }
    return true;
  }

 private:
  explicit JsonReader(const std::string& t) : t_(t) {}
  void Skip() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t' || t_[pos_] == '\n' || t_[pos_] == '\r')) ++pos_;
  }
  // Moves the cursor only on a match, so Value can try one word after another from the same place.
  bool Literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (t_.compare(pos_, n, word) != 0) return false;
    pos_ += n;
    return true;
  }
  bool String(std::string& out) {
    if (pos_ >= t_.size() || t_[pos_] != '"') return false;
    ++pos_;
    while (pos_ < t_.size()) {
      char c = t_[pos_++];
      if (c == '"') return true;
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
      // and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return (error_ = "control character in a string"), false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= t_.size()) return false;
      char e = t_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (pos_ + 4 > t_.size()) return false;
          long code = std::strtol(t_.substr(pos_, 4).c_str(), nullptr, 16);
          pos_ += 4;
          // As UTF-8 (the game escapes control characters and U+FFFD for bytes that were no text).
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            // Two bytes: 00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            // Three bytes: FFFD becomes EF BF BD.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default: return (error_ = "bad escape"), false;
      }
    }
    return (error_ = "unterminated string"), false;
  }
  bool Value(Json& v) {
    Skip();
    if (pos_ >= t_.size()) return (error_ = "end of text"), false;
    char c = t_[pos_];
    if (c == '{') {
      v.type = Json::Type::Object;
      ++pos_;
      Skip();
      // The empty object is settled before the loop, because the loop demands a key each time
      // round; that is also what refuses a trailing comma.
      if (pos_ < t_.size() && t_[pos_] == '}') return ++pos_, true;
      while (true) {
        Skip();
        std::string key;
        // A reason set inside String, such as a bad escape, is kept; the general one covers a key
        // that does not start with a quote.
        if (!String(key)) return (error_ = error_.empty() ? "expected a key" : error_), false;
        if (v.members.count(key)) return (error_ = "duplicate key " + key), false;
        Skip();
        if (pos_ >= t_.size() || t_[pos_] != ':') return (error_ = "expected ':'"), false;
        ++pos_;
        // The member is created first and parsed in place, so the recursion goes as deep as the
        // text is nested.
        if (!Value(v.members[key])) return false;
        Skip();
        if (pos_ < t_.size() && t_[pos_] == ',') { ++pos_; continue; }
        if (pos_ < t_.size() && t_[pos_] == '}') return ++pos_, true;
        return (error_ = "expected ',' or '}'"), false;
      }
    }
    if (c == '[') {
      v.type = Json::Type::Array;
      ++pos_;
      Skip();
      if (pos_ < t_.size() && t_[pos_] == ']') return ++pos_, true;
      while (true) {
        v.items.emplace_back();
        // The reference stays valid during the call, since nested values grow their own `items`,
        // not this one.
        if (!Value(v.items.back())) return false;
        Skip();
        if (pos_ < t_.size() && t_[pos_] == ',') { ++pos_; continue; }
        if (pos_ < t_.size() && t_[pos_] == ']') return ++pos_, true;
        return (error_ = "expected ',' or ']'"), false;
      }
    }
    if (c == '"') {
      v.type = Json::Type::String;
      return String(v.s);
    }
    if (Literal("true")) { v.type = Json::Type::Bool; v.b = true; return true; }
    if (Literal("false")) { v.type = Json::Type::Bool; v.b = false; return true; }
    if (Literal("null")) { v.type = Json::Type::Null; return true; }
    // A number as JSON writes it: -?digits[.digits][e[+-]digits]
    size_t start = pos_;
    if (pos_ < t_.size() && t_[pos_] == '-') ++pos_;
    size_t digits = pos_;
    while (pos_ < t_.size() && isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    // Whatever starts no other kind of value ends here as well, including a lone minus and the
    // bracket after a trailing comma in [1,].
    if (pos_ == digits) return (error_ = "unexpected character"), false;
    if (pos_ < t_.size() && t_[pos_] == '.') {
      ++pos_;
      size_t frac = pos_;
      while (pos_ < t_.size() && isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
      if (pos_ == frac) return (error_ = "digits expected after '.'"), false;
    }
    if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < t_.size() && (t_[pos_] == '+' || t_[pos_] == '-')) ++pos_;
      size_t exp = pos_;
      while (pos_ < t_.size() && isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
      if (pos_ == exp) return (error_ = "digits expected in the exponent"), false;
    }
    v.type = Json::Type::Number;
    // Only the checked span is converted, so strtod cannot accept forms of its own such as hex or
    // "inf".
    v.n = std::strtod(t_.substr(start, pos_ - start).c_str(), nullptr);
    return true;
  }

  // A reference, not a copy: the text must outlive the reader, which holds because only Parse
  // creates one, for the length of its call.
  const std::string& t_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace sf::test
