/*
 * Keeps templates and clips in one map by path and builds scene objects from the templates.
 * Lookups check the stored kind before handing an asset out.
 */
#include "platform/Assets.h"

namespace platform {

void Assets::addTemplate(const std::string& path, std::string name, std::function<void(GameObject&)> build) {
  // Registering a path again replaces its asset, of either kind; a template pointer obtained
  // earlier from loadTemplate is then no longer valid.
  m_assets[path] = std::make_shared<ObjectTemplate>(ObjectTemplate{std::move(name), std::move(build)});
}

void Assets::addClip(const std::string& path, std::shared_ptr<AudioClip> clip) { m_assets[path] = std::move(clip); }

const ObjectTemplate* Assets::loadTemplate(const std::string& path) const {
  const auto it = m_assets.find(path);
  if (it == m_assets.end()) return nullptr;
  const auto* t = std::get_if<std::shared_ptr<ObjectTemplate>>(&it->second);
  return t ? t->get() : nullptr;
}

std::shared_ptr<AudioClip> Assets::loadClip(const std::string& path) const {
  const auto it = m_assets.find(path);
  if (it == m_assets.end()) return nullptr;
  const auto* c = std::get_if<std::shared_ptr<AudioClip>>(&it->second);
  return c ? *c : nullptr;
}

GameObject& Assets::instantiate(Scene& scene, const ObjectTemplate& t, GameObject* parent) {
  // Built inactive so that every component exists before the first wakes, as a loaded object.
  GameObject& o = scene.create(t.name, parent);
  o.setActive(false);
  // The instance keeps the address of t, not a copy, so the template must outlive every use of
  // this pointer.
  o.sourceTemplate = &t;
  if (t.build) t.build(o);
  o.setActive(true);
  return o;
}

}  // namespace platform
