/*
 * Turns a text into scene objects and an object into JSON. A text without '/' is compared with the
 * name of each object the engine visits, while one with '/' is split into parts and walked down
 * from the roots. FindOneObject builds on FindObjects and narrows its matches to one or to an
 * error text. Nothing is cached: each call searches the engine's current scene.
 */
#include "automation/ObjectQuery.h"

#include "platform/engine/Engine.h"
#include "platform/engine/FieldWriter.h"
#include "platform/ui/Widgets.h"

namespace sf {
namespace {
// Gives at least one part, which MatchPath relies on when it reads parts[0]. "/A/B" gives "A",
// "B"; a trailing '/' as in "A/" adds an empty last part, which only an object with an empty name
// matches.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = path[0] == '/' ? 1 : 0;
  while (true) {
    size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Every descendant path that matches the parts from `depth` on (two siblings may share a name).
void MatchPath(GameObject* o, const std::vector<std::string>& parts, size_t depth, std::vector<GameObject*>& out) {
  // A destroyed object ends the walk here, so its children are not reached through it either.
  if (o->destroyed() || o->name != parts[depth]) return;
  if (depth + 1 == parts.size()) {
    out.push_back(o);
    return;
  }
  for (Transform* child : o->transform().children()) MatchPath(child->gameObject(), parts, depth + 1, out);
}
}  // namespace

std::vector<GameObject*> FindObjects(const std::string& nameOrPath) {
  std::vector<GameObject*> out;
  if (nameOrPath.empty()) return out;
  Engine& engine = Engine::Get();
  // A leading '/' is enough to choose the path search: "Player" finds the name at any depth,
  // "/Player" only among the roots.
  if (nameOrPath.find('/') == std::string::npos) {
    engine.ForEachObject([&](GameObject* o) {
      if (o->name == nameOrPath) out.push_back(o);
    });
    return out;
  }
  std::vector<std::string> parts = SplitPath(nameOrPath);
  std::vector<GameObject*> roots;
  engine.Roots(roots);
  for (GameObject* root : roots) MatchPath(root, parts, 0, out);
  return out;
}

ObjectLookup FindOneObject(const std::string& nameOrPath) {
  ObjectLookup result;
  bool isPath = nameOrPath.find('/') != std::string::npos;
  std::vector<GameObject*> all = FindObjects(nameOrPath);
  if (all.empty()) {
    result.error = (isPath ? "no object at the path " : "no object named ") + nameOrPath;
    return result;
  }
  // A sole match is taken even when it is hidden; being active only decides between several.
  if (all.size() == 1) {
    result.object = all[0];
    return result;
  }
  std::vector<GameObject*> active;
  for (GameObject* o : all)
    if (o->activeInHierarchy()) active.push_back(o);
  if (active.size() == 1) {
    result.object = active[0];
    return result;
  }
  // Counts the objects that really compete: of three matches with two active the error says "2
  // active", with none active "3 hidden".
  size_t shared = active.empty() ? all.size() : active.size();
  result.error = std::string(isPath ? "path " : "name ") + nameOrPath + " is shared by " + std::to_string(shared) +
                 (active.empty() ? " hidden" : " active") + " objects; " +
                 (isPath ? "no path tells them apart" : "use the path");
  return result;
}

std::vector<std::string> FindActivePaths(const std::string& text) {
  std::vector<std::string> out;
  Engine::Get().ForEachObject([&](GameObject* o) {
    // The match is case-sensitive, and an empty text matches every name, so it lists all active
    // objects.
    if (o->activeInHierarchy() && o->name.find(text) != std::string::npos) out.push_back(o->Path());
  });
  return out;
}

std::string ObjectJson(const GameObject& object) {
  FieldWriter out;
  const Transform& t = object.transform();
  out.Field("name", object.name);
  out.Field("path", object.Path());
  out.Field("active", object.activeInHierarchy());
  out.Field("activeSelf", object.activeSelf());
  out.Field("tag", object.tag);
  out.Field("position", t.position());
  out.Field("rotation", t.rotation());
  out.Field("scale", t.localScale);
  std::string children = "[";
  for (size_t i = 0; i < t.children().size(); ++i)
    children += (i ? "," : "") + FieldWriter::Quote(t.children()[i]->gameObject()->name);
  out.Raw("children", children + "]");
  if (auto* r = object.GetComponent<UIRect>()) {
    Rect sr = r->ScreenRect();
    out.Raw("rect", "[" + FieldWriter::Number(sr.x) + "," + FieldWriter::Number(sr.y) + "," + FieldWriter::Number(sr.w) +
                        "," + FieldWriter::Number(sr.h) + "]");
  }
  // One member per component; a second component of the same class gets "#2", "#3"...
  std::vector<std::string> keys;
  for (const auto& c : object.components()) {
    std::string key = c->TypeName();
    int n = 1;
    for (const std::string& k : keys) n += k == key ? 1 : 0;
    // Kept without the suffix, so a third component of one class counts both earlier ones and gets
    // "#3".
    keys.push_back(key);
    if (n > 1) key += "#" + std::to_string(n);
    FieldWriter fields;
    c->Inspect(fields);
    out.Raw(key.c_str(), fields.Json());
  }
  return out.Json();
}

}  // namespace sf

