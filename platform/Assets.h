#pragma once
// Object templates and other assets registered by path (for example "Prefabs/stellaPrefab"), and
// the making of an instance of a template under a parent.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/Scene.h"
#include "platform/Sound.h"

namespace platform {

// Builds the object's components and children; the object arrives named and parented.
struct ObjectTemplate {
  std::string name;
  std::function<void(GameObject&)> build;
};

class Assets {
 public:
  void addTemplate(const std::string& path, std::string name, std::function<void(GameObject&)> build);
  void addClip(const std::string& path, std::shared_ptr<AudioClip> clip);

  // None if nothing is stored at the path or it is not of the asked kind.
  const ObjectTemplate* loadTemplate(const std::string& path) const;
  std::shared_ptr<AudioClip> loadClip(const std::string& path) const;

  // A new instance of the template as a child of parent (or a root when none), active.
  static GameObject& instantiate(Scene& scene, const ObjectTemplate& t, GameObject* parent);

 private:
  using Asset = std::variant<std::shared_ptr<ObjectTemplate>, std::shared_ptr<AudioClip>>;
  std::map<std::string, Asset> m_assets;
};

}  // namespace platform
