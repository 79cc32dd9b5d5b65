// The window's icon is the installed icon set's 128-pixel image, built into the program.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempDir.h"
#include "app/WindowIcon.h"
#include "platform/sdl/Window.h"

namespace {

TEST(WindowIcon, IsTheIconSetsImageAndDecodes) {
  const auto bytes = app::windowIconPng();
  ASSERT_FALSE(bytes.empty());
  const servicetest::TempDir temp;
  const std::string copy = temp.file("icon.png");
  std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  const auto embedded = platform::loadPng(copy);
  const auto installed = platform::loadPng(std::string(ORBIT_SOURCE_DIR) + "/data/icons/128x128/orbit-hop.png");
  ASSERT_TRUE(embedded.has_value());
  ASSERT_TRUE(installed.has_value());
  EXPECT_EQ(embedded->width, 128);
  EXPECT_EQ(embedded->height, 128);
  EXPECT_EQ(embedded->argb, installed->argb);
  // Not a blank square: the icon's planet and ball are there.
  std::size_t opaque = 0;
  for (const std::uint32_t px : embedded->argb) opaque += (px >> 24) == 0xff;
  EXPECT_GT(opaque, embedded->argb.size() / 2);
}

}  // namespace
