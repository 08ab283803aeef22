#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace sf {

class Component;
class GameObject;

/// Collects a component's inspected fields as one JSON object, for the automation interface's
/// `get`. Components call it from `Inspect`; names are the fields' own names.
class FieldWriter {
 public:
  void Field(const char* name, bool v);
  void Field(const char* name, int v);
  void Field(const char* name, int64_t v);
  void Field(const char* name, float v);
  void Field(const char* name, double v);
  void Field(const char* name, const char* v);
  void Field(const char* name, const std::string& v);
  void Field(const char* name, Vector2 v);
  void Field(const char* name, Vector3 v);
  void Field(const char* name, Color v);
  /// A reference: the object's path, or null.
  void Field(const char* name, const GameObject* v);
  /// A component reference: the path of its object, or null.
  void Field(const char* name, const Component* v);
  void Field(const char* name, const std::vector<Vector3>& v);
  void Field(const char* name, const std::vector<const GameObject*>& v);
  /// An already formatted JSON value.
  void Raw(const char* name, const std::string& json);

  /// The JSON object made so far: {"a":1,...}.
  std::string Json() const { return "{" + body_ + "}"; }

  static std::string Quote(const std::string& s);
  static std::string Number(double v);
  static std::string Vec(Vector3 v);

 private:
  void Key(const char* name);
  std::string body_;
};

}  // namespace sf
