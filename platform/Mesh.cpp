#include "platform/Mesh.h"

#include <cmath>

namespace platform {

std::shared_ptr<Mesh> makeGridMesh(float width, float height, int cols, int rows) {
  auto mesh = std::make_shared<Mesh>();
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c)
      mesh->vertices.push_back({-width * 0.5f + width * static_cast<float>(c) / static_cast<float>(cols),
                                -height * 0.5f + height * static_cast<float>(r) / static_cast<float>(rows), 0});
  const auto at = [cols](int r, int c) { return static_cast<std::uint16_t>(r * (cols + 1) + c); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      mesh->triangles.insert(mesh->triangles.end(), {at(r, c), at(r, c + 1), at(r + 1, c + 1)});
      mesh->triangles.insert(mesh->triangles.end(), {at(r, c), at(r + 1, c + 1), at(r + 1, c)});
    }
  mesh->colors.assign(mesh->vertices.size(), Color{});
  return mesh;
}

std::shared_ptr<Mesh> makeDiscMesh(float radius, int segments) {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices.push_back({0, 0, 0});
  for (int i = 0; i < segments; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
    mesh->vertices.push_back({radius * std::cos(a), radius * std::sin(a), 0});
  }
  for (int i = 0; i < segments; ++i)
    mesh->triangles.insert(mesh->triangles.end(), {0, static_cast<std::uint16_t>(1 + i),
                                                   static_cast<std::uint16_t>(1 + (i + 1) % segments)});
  mesh->colors.assign(mesh->vertices.size(), Color{});
  return mesh;
}

}  // namespace platform
