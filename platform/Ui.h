#pragma once
// What is drawn: images with a colour, a size and a material with named colour properties, texts,
// and the canvas that holds screen-space widgets.
#include <map>
#include <memory>
#include <string>

#include "platform/Math.h"
#include "platform/Scene.h"

namespace platform {

// Named colour properties of a material (for example "_GlowColor"). Several images may share one.
class Material {
 public:
  void setColor(const std::string& property, Color c) { m_colors[property] = c; }
  bool hasColor(const std::string& property) const { return m_colors.count(property) != 0; }
  Color color(const std::string& property) const {
    const auto it = m_colors.find(property);
    return it == m_colors.end() ? Color{} : it->second;
  }

 private:
  std::map<std::string, Color> m_colors;
};

enum class Shape { Rect, RoundedRect, Disc, Diamond, Ball };

// An image: in the playfield its size is in the object's local units; on a canvas, in canvas units.
class Image : public Component {
 public:
  Image(Shape s, Vec2 sz, Color c) : shape(s), size(sz), color(c) {}
  Shape shape;
  Vec2 size;
  Color color;
  std::shared_ptr<Material> material;  // may be shared between images
  bool glow = false;                   // draw the additive halo in the material's "_GlowColor"
};

enum class Align { Left, Center, Right };

class Text : public Component {
 public:
  Text(std::string t, Color c, float px, Align a = Align::Center)
      : text(std::move(t)), color(c), fontSize(px), align(a) {}
  std::string text;  // UTF-8
  Color color;
  float fontSize;  // canvas units
  Align align;
  // The widest it may be drawn, in the same units as fontSize: a longer text is drawn smaller to
  // fit (a large score, a long label). 0: no limit.
  float maxWidth = 0;
};

// Marks the root of screen-space widgets. Children are laid out in canvas units: a portrait canvas
// of width x height units, origin at the centre, y up; the window scales it to fit.
class Canvas : public Component {
 public:
  static constexpr float width = 540.0f;
  static constexpr float height = 960.0f;
};

// A full-screen panel background drawn behind a menu's widgets.
class Backdrop : public Component {
 public:
  explicit Backdrop(Color c) : color(c) {}
  Color color;
};

// Lays the children of its object out in one column, top to bottom, from the object's origin.
class ColumnLayout : public Component {
 public:
  explicit ColumnLayout(float rowHeight) : rowHeight(rowHeight) {}
  float rowHeight;
  void update() override;
  void start() override { update(); }
};

}  // namespace platform
