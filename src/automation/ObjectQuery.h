#pragma once
// Finding scene objects the way the automation names them (a name, or a path from a root), the
// hidden ones included, and describing one as JSON.
#include <string>
#include <vector>

namespace sf {

class GameObject;

/// Every live object with this name, or at this path when the text contains '/' ("Player
/// Parent/Player"; a leading '/' is ignored), shown or hidden, in creation order.
std::vector<GameObject*> FindObjects(const std::string& nameOrPath);

struct ObjectLookup {
  GameObject* object = nullptr;
  /// Why nothing was picked, when `object` is null.
  std::string error;
};
/// The one object a command means: the only match, or the only active one among several.
/// Errors: "no object named X", "name X is shared by 2 active objects; use the path".
ObjectLookup FindOneObject(const std::string& nameOrPath);

/// Paths of the active objects whose name contains `text`, in creation order.
std::vector<std::string> FindActivePaths(const std::string& text);

/// {"name","path","active","activeSelf","tag","position","rotation","scale","children","rect"
/// (UI objects), and one member per component keyed by its class name with its inspected fields}.
std::string ObjectJson(const GameObject& object);

}  // namespace sf
