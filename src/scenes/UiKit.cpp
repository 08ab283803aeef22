/*
 * Builds screen widgets by stacking components on newly created objects. Panels, icons, labels and
 * sliders start from MakeNode, which places a UIRect under the parent. Both button builders share
 * MakeButtonPanel, which turns a panel into a Button with press effects, then add their own
 * caption or icon as a child. No state is kept here: the caller configures whatever object or
 * component it gets back.
 */
#include "scenes/UiKit.h"

#include <algorithm>

#include "platform/ui/Focus.h"
#include "platform/ui/Motion.h"

namespace sf::ui {
namespace {

void AddPressFlash(Button* b) {
  auto* flash = b->gameObject()->AddComponent<PressFlash>();
  auto* shrink = b->gameObject()->AddComponent<PressShrink>();
  // The listener holds raw pointers to two components on the button's own object, so neither may
  // be removed while the button can still be pressed.
  b->AddListener([flash, shrink] {
    flash->Pressed();
    shrink->Pressed();
  });
}

}  // namespace

GameObject* MakeCanvas(const std::string& name, int sortingOrder) {
  GameObject* go = GameObject::Create(name);
  go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
  go->AddComponent<UIRect>()->rect = {0, 0, kCanvasWidth, kCanvasHeight};
  return go;
}

GameObject* MakeNode(GameObject* parent, const std::string& name, Rect rect) {
  // A null parent makes a root object.
  GameObject* go = GameObject::Create(name, parent ? &parent->transform() : nullptr);
  go->AddComponent<UIRect>()->rect = rect;
  return go;
}

GameObject* MakePanel(GameObject* parent, const std::string& name, Rect rect, Color color, float radius) {
  GameObject* go = MakeNode(parent, name, rect);
  auto* img = go->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = radius;
  return go;
}

GameObject* MakeIcon(GameObject* parent, const std::string& name, Rect rect, const std::string& sprite, Color tint) {
  GameObject* go = MakeNode(parent, name, rect);
  auto* img = go->AddComponent<Image>();
  img->sprite = sprite;
  img->color = tint;
  // An icon lies over its button, so it must let taps through to the button beneath.
  img->raycastTarget = false;
  return go;
}

Label* MakeLabel(GameObject* parent, const std::string& name, Rect rect, const std::string& text, float size,
                 Color color, TextAlign align, float outline) {
  GameObject* go = MakeNode(parent, name, rect);
  auto* lab = go->AddComponent<Label>();
  lab->text = text;
  lab->fontSize = size;
  lab->color = color;
  lab->align = align;
  lab->outline = outline;
  return lab;
}

namespace {

// The outlined, rounded panel that flashes when pressed, shared by both kinds of button.
Button* MakeButtonPanel(GameObject* parent, const std::string& name, Rect rect, Color color, float radius,
                        std::function<void()> onClick) {
  GameObject* go = MakePanel(parent, name, rect, color, radius);
  auto* img = go->GetComponent<Image>();
  img->outlineColor = {0, 0, 0, 0.25f};
  img->outlineWidth = 6;
  auto* b = go->AddComponent<Button>();
  AddPressFlash(b);
  // An empty function is not registered, since calling one would throw.
  if (onClick) b->AddListener(std::move(onClick));
  return b;
}

}  // namespace

Button* MakeButton(GameObject* parent, const std::string& name, Rect rect, const std::string& caption, Color color,
                   std::function<void()> onClick, float fontSize) {
  // Half the height gives fully round ends, capped at 48: a height of 80 gives 40, a height of 160
  // gives 48.
  Button* b = MakeButtonPanel(parent, name, rect, color, std::min(rect.h * 0.5f, 48.0f), std::move(onClick));
  // Without a caption there is no "Text" child to look up later.
  if (!caption.empty())
    MakeLabel(b->gameObject(), "Text", {0, 0, rect.w, rect.h}, caption, fontSize, palette::kText, TextAlign::Center, 3);
  return b;
}

Button* MakeIconButton(GameObject* parent, const std::string& name, Rect rect, const std::string& sprite, Color color,
                       std::function<void()> onClick) {
  Button* b = MakeButtonPanel(parent, name, rect, color, std::min(rect.w, rect.h) * 0.5f, std::move(onClick));
  // The margin is a fifth of the shorter side, equal on all sides: a 200 by 100 button gets 20,
  // leaving 160 by 60 for the icon.
  float pad = std::min(rect.w, rect.h) * 0.2f;
  MakeIcon(b->gameObject(), "Icon", {pad, pad, rect.w - 2 * pad, rect.h - 2 * pad}, sprite);
  return b;
}

void AddBob(GameObject* widget, float amplitude, float period) {
  auto* bob = widget->AddComponent<Bob>();
  bob->amplitude = amplitude;
  bob->period = period;
}

Slider* MakeSlider(GameObject* parent, const std::string& name, Rect rect, float value) {
  GameObject* go = MakeNode(parent, name, rect);
  auto* s = go->AddComponent<Slider>();
  // Setting the starting value is not reported as a change.
  s->SetValueWithoutNotify(value);
  return s;
}

GameObject* MakeFocusRing(int sortingOrder) {
  GameObject* canvas = MakeCanvas("Canvas_Focus", sortingOrder);
  // Starts with no size and a clear fill, so only the outline set below can show.
  GameObject* ring = MakePanel(canvas, "img_focus", {0, 0, 0, 0}, {0, 0, 0, 0}, 0);
  auto* img = ring->GetComponent<Image>();
  // The ring is drawn over the widgets and must not take their taps.
  img->raycastTarget = false;
  img->outlineColor = {1, 1, 1, 0.95f};  // white: it reads on every button colour, gold included
  img->outlineWidth = 10;
  ring->AddComponent<FocusRing>();
  return canvas;
}

}  // namespace sf::ui
