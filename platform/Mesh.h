#pragma once
// Meshes with vertex colours, drawn as triangles in the playfield (the cycling background).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Scene.h"

namespace platform {

struct Mesh {
  std::vector<Vec3> vertices;       // in the mesh's own coordinates
  std::vector<std::uint16_t> triangles;  // three indices each
  std::vector<Color> colors;        // one per vertex
};

// Holds the mesh an object shows. Several objects may share one mesh; a component that writes to
// it takes its own copy first.
class MeshFilter : public Component {
 public:
  explicit MeshFilter(std::shared_ptr<Mesh> m, Color t = {}) : mesh(std::move(m)), tint(t) {}
  std::shared_ptr<Mesh> mesh;
  // The material's colour: vertex colours are drawn multiplied by it.
  Color tint;
  // Gives this object a mesh of its own and returns it.
  Mesh& ownMesh() {
    if (mesh.use_count() != 1) mesh = std::make_shared<Mesh>(*mesh);
    return *mesh;
  }
};

// A rectangular grid mesh of cols x rows quads, centred on the origin.
std::shared_ptr<Mesh> makeGridMesh(float width, float height, int cols, int rows);
// count small four-pointed stars (each a diamond of two triangles, starSize across) scattered over
// a width x height rectangle centred on the origin. The scatter comes from seed alone, not from
// the game's generator, so the sky is the same every launch and draws nothing from a run.
std::shared_ptr<Mesh> makeStarsMesh(float width, float height, int count, float starSize, std::uint32_t seed);

}  // namespace platform
