#pragma once
// One look for every screen: builders of canvases, panels, buttons, labels and sliders in the
// game's style (rounded panels, bold font, outlined text, big touch targets).
#include <functional>
#include <string>

#include "platform/render/Render.h"
#include "platform/ui/Widgets.h"

namespace sf::ui {

namespace palette {
inline constexpr Color kPanel{0.13f, 0.15f, 0.24f, 1};           // dark navy card, opaque
inline constexpr Color kPanelLight{1, 1, 1, 0.96f};              // light card
inline constexpr Color kShade{0.03f, 0.04f, 0.08f, 0.62f};       // full-screen dimmer
inline constexpr Color kPrimary{1.0f, 0.72f, 0.16f, 1};          // gold: the main action
inline constexpr Color kGreen{0.22f, 0.78f, 0.45f, 1};
inline constexpr Color kBlue{0.25f, 0.56f, 0.95f, 1};
inline constexpr Color kRed{0.93f, 0.33f, 0.33f, 1};
inline constexpr Color kViolet{0.62f, 0.42f, 0.95f, 1};
inline constexpr Color kGrey{0.55f, 0.58f, 0.66f, 1};
inline constexpr Color kText{1, 1, 1, 1};
inline constexpr Color kDarkText{0.12f, 0.13f, 0.2f, 1};
inline constexpr Color kGold{1.0f, 0.84f, 0.25f, 1};
}  // namespace palette

/// A root canvas covering the reference screen.
GameObject* MakeCanvas(const std::string& name, int sortingOrder);
/// An empty UI node (a group) with a rectangle relative to its parent.
GameObject* MakeNode(GameObject* parent, const std::string& name, Rect rect);
/// A rounded, filled rectangle.
GameObject* MakePanel(GameObject* parent, const std::string& name, Rect rect, Color color, float radius = 40);
/// A full-screen layer (a dimmer, a veil, a fade) of that colour: it fills the whole window or
/// page, bars included, and catches every tap on the canvas (turn raycastTarget off to let them
/// through).
GameObject* MakeShade(GameObject* parent, const std::string& name, Color color = palette::kShade);
/// A sprite image fitted into the rectangle.
GameObject* MakeIcon(GameObject* parent, const std::string& name, Rect rect, const std::string& sprite,
                     Color tint = Color::White());
/// Text in a rectangle; outlined so it reads on every background.
Label* MakeLabel(GameObject* parent, const std::string& name, Rect rect, const std::string& text, float size,
                 Color color = palette::kText, TextAlign align = TextAlign::Center, float outline = 3);
/// A rounded button with a caption (a child label named "Text"); `onClick` may be empty.
Button* MakeButton(GameObject* parent, const std::string& name, Rect rect, const std::string& caption, Color color,
                   std::function<void()> onClick = {}, float fontSize = 60);
/// A round or rounded button showing an icon sprite (and an optional caption under it).
Button* MakeIconButton(GameObject* parent, const std::string& name, Rect rect, const std::string& sprite, Color color,
                       std::function<void()> onClick = {});
/// Makes a widget float gently up and down (`amplitude` canvas pixels, one cycle a `period`).
void AddBob(GameObject* widget, float amplitude = 14, float period = 1.6f);
/// A horizontal slider.
Slider* MakeSlider(GameObject* parent, const std::string& name, Rect rect, float value);
/// The keyboard focus's ring ("img_focus") on a canvas of its own over the screen's widgets;
/// returns that canvas.
GameObject* MakeFocusRing(int sortingOrder);

}  // namespace sf::ui
