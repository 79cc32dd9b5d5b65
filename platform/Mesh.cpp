/*
 * Builds two flat meshes centred on the origin, a regular grid and a scatter of diamonds. Each
 * function lays down vertices, joins them into triangles by 16-bit index, and last gives every
 * vertex a default colour.
 */
#include "platform/Mesh.h"

namespace platform {

std::shared_ptr<Mesh> makeGridMesh(float width, float height, int cols, int rows) {
  auto mesh = std::make_shared<Mesh>();
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c)
      mesh->vertices.push_back({-width * 0.5f + width * static_cast<float>(c) / static_cast<float>(cols),
                                -height * 0.5f + height * static_cast<float>(r) / static_cast<float>(rows), 0});
  // Vertices lie row by row, cols + 1 to a row: with cols = 2, at(1, 0) is 3. For the index to
  // fit, (cols + 1) * (rows + 1) must not exceed 65536.
  const auto at = [cols](int r, int c) { return static_cast<std::uint16_t>(r * (cols + 1) + c); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      mesh->triangles.insert(mesh->triangles.end(), {at(r, c), at(r, c + 1), at(r + 1, c + 1)});
      mesh->triangles.insert(mesh->triangles.end(), {at(r, c), at(r + 1, c + 1), at(r + 1, c)});
    }
  mesh->colors.assign(mesh->vertices.size(), Color{});
  return mesh;
}

std::shared_ptr<Mesh> makeStarsMesh(float width, float height, int count, float starSize, std::uint32_t seed) {
  auto mesh = std::make_shared<Mesh>();
  // Xorshift never leaves zero, so seed 0 is replaced and gives the same stars as seed 1.
  std::uint32_t state = seed ? seed : 1;
  // xorshift32: a few lines of scatter that stay the same everywhere.
  auto unit = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
  };
  for (int i = 0; i < count; ++i) {
    // Each star draws x, y and then its size; another order would change the whole scatter.
    const float x = (unit() - 0.5f) * width, y = (unit() - 0.5f) * height;
    // Centre to tip: a starSize of 2 gives 0.5 to 1.
    const float r = starSize * (0.5f + 0.5f * unit()) * 0.5f;
    // Taken before the four corners are added, so it is the index of this star's top.
    const auto base = static_cast<std::uint16_t>(mesh->vertices.size());
    mesh->vertices.insert(mesh->vertices.end(), {{x, y + r, 0}, {x + r, y, 0}, {x, y - r, 0}, {x - r, y, 0}});
    mesh->triangles.insert(mesh->triangles.end(), {base, static_cast<std::uint16_t>(base + 1),
                                                   static_cast<std::uint16_t>(base + 2), base,
                                                   static_cast<std::uint16_t>(base + 2),
                                                   static_cast<std::uint16_t>(base + 3)});
  }
  mesh->colors.assign(mesh->vertices.size(), Color{});
  return mesh;
}

}  // namespace platform
