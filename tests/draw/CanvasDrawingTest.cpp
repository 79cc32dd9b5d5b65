// The canvas drawn into a software surface: Chinese text as real glyphs, the portrait aspect kept
// in any output, and presses hitting a control where it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DrawFixture.h"
#include "platform/Input.h"

namespace {

using drawtest::distance;
using platform::Color;
using platform::Vec2;

// Which pixels of the canvas area a text lit (brighter than the field by a clear margin).
std::vector<bool> ink(const std::string& utf8, int* count) {
  // The engine and scene are built anew for each text, so nothing from an earlier one is left in
  // the picture.
  drawtest::Playfield field;
  field.camera->setActive(false);  // the field colour alone behind the text
  field.text(utf8, {0, 0}, 48);
  platform::OffscreenView view(540, 960);
  EXPECT_TRUE(view.fontCoversChinese()) << "the Chinese font (fonts-wqy-microhei) is installed by scripts/bootstrap";
  view.draw(field.engine.scene(), field.engine.debug());
  const platform::Picture p = view.picture();
  std::vector<bool> lit;
  *count = 0;
  // The text sits at the canvas centre, row 480 of 960, so 60 rows on either side contain its
  // 48-unit glyphs. The scan gives 120 * 540 = 64800 flags in the same order for every text, which
  // lets two results be compared position by position.
  for (int y = 420; y < 540; ++y)
    for (int x = 0; x < 540; ++x) {
      // The text is white, so one channel is enough to tell it from the darker field.
      const bool on = p.at(x, y).r > 0.5f;
      lit.push_back(on);
      *count += on;
    }
  return lit;
}

// Both vectors must have the same length, because the loop runs over the first and indexes the
// second with it.
int differing(const std::vector<bool>& a, const std::vector<bool>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Counting lit pixels is not enough, since missing-glyph boxes light pixels too. The two
// hieroglyph texts establish what missing glyphs look like, and the Chinese text must then differ
// clearly from that.
TEST(CanvasDrawing, ChineseTextDrawsGlyphsNotTheBoxesOfMissingOnes) {
  int zhong = 0, wen = 0, lacking1 = 0, lacking2 = 0;
  const auto a = ink("中文名字", &zhong);
  const auto b = ink("玩家排行", &wen);
  // Egyptian hieroglyphs: no Chinese font has them, so each is drawn as the same missing-glyph mark.
  const auto c = ink("\U00013000\U00013001\U00013002\U00013003", &lacking1);
  const auto d = ink("\U00013010\U00013011\U00013012\U00013013", &lacking2);
  EXPECT_GT(zhong, 400);
  EXPECT_GT(wen, 400);
  EXPECT_EQ(differing(c, d), 0) << "characters the font lacks all look alike";
  EXPECT_GT(differing(a, b), 400) << "different Chinese characters look different";
  EXPECT_GT(differing(a, c), 400) << "Chinese characters are not drawn as missing glyphs";
}

struct Output {
  int width, height;
};

TEST(CanvasDrawing, LetterboxKeepsThePortraitAspectInAnyOutput) {
  // One exact fit, one too wide, two too tall. In 1200x960 the height limits the area to 540
  // pixels wide, leaving bars of (1200 - 540) / 2 = 330 on each side; in 540x1400 the bars are 220
  // rows above and below.
  const Output outputs[] = {{540, 960}, {1200, 960}, {540, 1400}, {333, 1000}};
  for (const Output o : outputs) {
    SCOPED_TRACE(std::to_string(o.width) + "x" + std::to_string(o.height));
    drawtest::Playfield field;
    field.planet({0, 0}, 100, {0.9f, 0.2f, 0.3f, 1}, {0.9f, 0.2f, 0.3f, 1});
    auto& panel = field.engine.scene().create("panel", field.canvas);
    panel.addComponent<platform::Backdrop>(Color{0.1f, 0.8f, 0.3f, 1});
    platform::OffscreenView view(o.width, o.height);
    view.draw(field.engine.scene(), field.engine.debug());
    const platform::Picture p = view.picture();

    // The backdrop covers exactly the 9:16 area, centred; the rest stays black.
    int left = o.width, right = -1, top = o.height, bottom = -1;
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x)
        if (distance(p.at(x, y), {0.1f, 0.8f, 0.3f, 1}) < 0.02f) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // Both end pixels belong to the area, hence the + 1.
    const float w = static_cast<float>(right - left + 1), h = static_cast<float>(bottom - top + 1);
    EXPECT_NEAR(w / h, 9.0f / 16.0f, 0.01f);
    // A difference of one pixel is allowed because an odd remainder cannot be split evenly.
    EXPECT_TRUE(std::abs(left - (o.width - 1 - right)) <= 1 && std::abs(top - (o.height - 1 - bottom)) <= 1);
    EXPECT_GT(std::max(w / static_cast<float>(o.width), h / static_cast<float>(o.height)), 0.995f) << "it fills one side";
    // Without a bar on this side, left - 1 would lie outside the picture. The mask drops the top
    // byte and compares the three colour bytes.
    if (left > 0) {
      EXPECT_EQ(p.pixel(left - 1, o.height / 2) & 0xffffff, 0u);
    }
    if (top > 0) {
      EXPECT_EQ(p.pixel(o.width / 2, top - 1) & 0xffffff, 0u);
    }
  }
}

TEST(CanvasDrawing, APressLandsOnAControlWhereItIsDrawn) {
  const Output outputs[] = {{540, 960}, {1200, 960}};
  for (const Output o : outputs) {
    SCOPED_TRACE(std::to_string(o.width) + "x" + std::to_string(o.height));
    drawtest::Playfield field;
    field.camera->setActive(false);
    auto& button = field.engine.scene().create("startButton", field.canvas);
    // Off centre on both axes, so a mapping that is mirrored or shifted would miss the button.
    button.localPosition = {100, -200, 0};
    const Color blue{0.2f, 0.5f, 0.95f, 1};
    button.addComponent<platform::Image>(platform::Shape::Rect, Vec2{200, 80}, blue);
    int presses = 0;
    button.addComponent<platform::Control>("start", Vec2{200, 80}, [&presses] { ++presses; });

    platform::OffscreenView view(o.width, o.height);
    view.draw(field.engine.scene(), field.engine.debug());
    const platform::Picture p = view.picture();
    int left = o.width, right = -1, top = o.height, bottom = -1;
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x)
        if (distance(p.at(x, y), blue) < 0.02f) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // Stops if the button was not found, since the presses below are computed from its box.
    ASSERT_GE(right, left);
    const platform::Viewport vp = view.viewport();
    // Takes a point in output pixels and maps it back to the canvas through the same viewport used
    // for drawing. The press is only queued, and the tick delivers it. True means that no control
    // took the press, so the expectations below read the opposite way round: false is a hit on the
    // button.
    const auto pressAt = [&](float x, float y) {
      field.engine.input().queuePointerDown(vp.toCanvas({x, y}));
      field.engine.tick();
      return field.engine.input().pointerWentDown();  // a tap for the ball: no control took it
    };
    const float fl = static_cast<float>(left), fr = static_cast<float>(right), ft = static_cast<float>(top),
                fb = static_cast<float>(bottom);
    // The centre and two opposite corners just inside the drawn box must hit; 3 pixels outside the
    // left and bottom edges must not. The press count confirms that the button's action ran for
    // the hits alone.
    EXPECT_FALSE(pressAt((fl + fr) * 0.5f, (ft + fb) * 0.5f));
    EXPECT_FALSE(pressAt(fl + 1.5f, ft + 1.5f));
    EXPECT_FALSE(pressAt(fr - 0.5f, fb - 0.5f));
    EXPECT_EQ(presses, 3);
    EXPECT_TRUE(pressAt(fl - 3, (ft + fb) * 0.5f));
    EXPECT_TRUE(pressAt((fl + fr) * 0.5f, fb + 3));
    EXPECT_EQ(presses, 3);
  }
}

TEST(CanvasDrawing, APressedButtonLooksPressed) {
  drawtest::Playfield field;
  field.camera->setActive(false);
  auto& button = field.engine.scene().create("startButton", field.canvas);
  const Color blue{0.2f, 0.5f, 0.95f, 1};
  button.addComponent<platform::Image>(platform::Shape::RoundedRect, Vec2{300, 84}, blue);
  auto& control = button.addComponent<platform::Control>("start", Vec2{300, 84}, [] {});
  platform::OffscreenView view(540, 960);
  // Draws anew on every call. The button is 300 wide around x = 270, so its left edge is at 120
  // and the probe at 124 lies 4 pixels inside. Even a slight shrink uncovers the background there.
  const auto centreAndEdge = [&] {
    view.draw(field.engine.scene(), field.engine.debug());
    const platform::Picture p = view.picture();
    return std::make_pair(p.at(270, 480), p.at(270 - 146, 480));
  };
  const auto [idleCentre, idleEdge] = centreAndEdge();
  control.press();
  const auto [pressedCentre, pressedEdge] = centreAndEdge();
  EXPECT_LT(pressedCentre.b, idleCentre.b - 0.1f) << "darker while pressed";
  EXPECT_GT(distance(idleEdge, pressedEdge), 0.3f) << "and a little smaller";
  // The pressed look ends with engine time, so it takes ticks, not just another draw, to restore
  // the colour.
  for (int i = 0; i < 10; ++i) field.engine.tick();
  EXPECT_LT(distance(centreAndEdge().first, idleCentre), 0.01f) << "back to normal once the press is over";
}

}  // namespace
