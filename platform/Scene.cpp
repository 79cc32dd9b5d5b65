#include "platform/Scene.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Routine.h"

namespace platform {

Component::~Component() {
  // Only a component on an object can have routines.
  if (m_object) m_object->scene().engine().routines().killOwnedBy(*this);
}

void Component::setEnabled(bool on) {
  if (m_enabled == on) return;
  m_enabled = on;
  if (on && m_object && !m_started) m_object->m_scene->m_startsPending = true;
  onEnabledChanged();
}

Engine& Component::engine() const { return m_object->scene().engine(); }

void Component::startRoutine(Routine routine) { engine().routines().start(*this, std::move(routine)); }

GameObject::GameObject(Scene& scene, std::string name)
    : m_scene(&scene), m_name(std::move(name)), m_life(std::make_shared<ObjectLife>()) {
  m_life->object = this;
}

GameObject::~GameObject() { m_life->object = nullptr; }

void GameObject::setParent(GameObject* parent) {
  if (parent == m_parent || parent == this) return;
  m_scene->structureChanged();
  if (m_parent) std::erase(m_parent->m_children, this);
  m_parent = parent;
  if (m_parent) m_parent->m_children.push_back(this);
  if (hasUnstarted()) m_scene->m_startsPending = true;
  if (activeInHierarchy()) wakeComponents();
}

GameObject* GameObject::find(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty() && at) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (const GameObject* child : at->m_children)
      if (!child->m_destroyed && child->m_name == part) {
        next = child;
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(at);
}

bool GameObject::hasUnstarted() const {
  if (m_unstarted > 0) return true;
  for (const GameObject* child : m_children)
    if (child->hasUnstarted()) return true;
  return false;
}

void GameObject::setActive(bool active) {
  if (m_active == active) return;
  m_active = active;
  // Objects switched on and off every tick (the trail's dots) start nothing after their first time.
  if (active && hasUnstarted()) m_scene->m_startsPending = true;
  if (active && activeInHierarchy()) wakeComponents();
}

void GameObject::wakeComponents() {
  // Wakes every component that has not woken yet, here and below; a component may add others.
  for (std::size_t i = 0; i < m_components.size(); ++i) {
    Component* c = m_components[i].get();
    if (!c->m_awoken) {
      c->m_awoken = true;
      c->awake();
    }
  }
  for (std::size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i]->m_active) m_children[i]->wakeComponents();
}

Vec3 GameObject::worldPosition() const { return worldPlacement().position; }

void GameObject::setWorldPosition(Vec3 world) {
  if (!m_parent) {
    localPosition = world;
    return;
  }
  const Placement p = m_parent->worldPlacement();
  localPosition = {(world.x - p.position.x) / p.scale.x, (world.y - p.position.y) / p.scale.y,
                   (world.z - p.position.z) / p.scale.z};
}

Vec3 GameObject::worldScale() const {
  if (!m_parent) return localScale;
  const Vec3 ps = m_parent->worldScale();
  return {ps.x * localScale.x, ps.y * localScale.y, ps.z * localScale.z};
}

void GameObject::attach(std::unique_ptr<Component> component) {
  component->m_object = this;
  m_scene->structureChanged();
  Component* c = component.get();
  m_components.push_back(std::move(component));
  ++m_unstarted;
  m_scene->m_startsPending = true;
  c->attached();
  if (activeInHierarchy()) {
    c->m_awoken = true;
    c->awake();
  }
}

Scene::Scene(Engine& engine) : m_engine(engine) {
  m_objects.reserve(256);
  m_updaters.reserve(256);
}

Scene::~Scene() {
  // Components may look at other objects while they go; release children before parents are
  // unlinked by destroying in reverse creation order.
  while (!m_objects.empty()) m_objects.pop_back();
}

GameObject& Scene::create(std::string name, GameObject* parent) {
  structureChanged();
  m_objects.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *m_objects.back();
  if (parent) {
    o.m_parent = parent;
    parent->m_children.push_back(&o);
  }
  return o;
}

void Scene::destroy(GameObject& object) {
  if (object.m_destroyed) return;
  structureChanged();
  object.m_destroyed = true;
  object.m_life->object = nullptr;
  m_hasDestroyed = true;
  for (const auto& c : object.m_components) m_engine.routines().killOwnedBy(*c);
  for (GameObject* child : object.m_children) destroy(*child);
}

GameObject* Scene::find(std::string_view name) const {
  for (const auto& o : m_objects)
    if (o->m_name == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

void Scene::runStartUps() {
  if (!m_startsPending) return;
  m_startsPending = false;
  // Objects made by a start-up are visited too: the count is read on every round.
  for (std::size_t i = 0; i < m_objects.size(); ++i) {
    GameObject* o = m_objects[i].get();
    if (!o->activeInHierarchy()) continue;
    for (std::size_t k = 0; k < o->m_components.size(); ++k) {
      Component* c = o->m_components[k].get();
      if (!c->m_started && c->m_enabled && c->m_awoken) {
        c->m_started = true;
        --o->m_unstarted;
        c->start();
        if (!o->activeInHierarchy()) break;
      }
    }
  }
}

void Scene::collectUpdaters() {
  m_updaters.clear();
  for (const auto& o : m_objects)
    for (const auto& c : o->m_components)
      if (c->m_updates) m_updaters.push_back(c.get());
  m_updatersVersion = structureVersion();
}

void Scene::runUpdates() {
  if (m_updatersVersion != structureVersion()) collectUpdaters();
  // The list is not made again during the step: a component attached meanwhile has not started,
  // and objects are released only at the end of the tick. Whether the object is active is asked
  // before each step, since a step may switch off its own object or any other.
  for (std::size_t i = 0; i < m_updaters.size(); ++i) {
    Component* c = m_updaters[i];
    if (c->m_started && c->m_enabled && c->m_object->activeInHierarchy()) c->update();
  }
}

void Scene::releaseDestroyed() {
  if (!m_hasDestroyed) return;
  m_hasDestroyed = false;
  // Unlink destroyed objects from surviving parents, then free them.
  for (const auto& o : m_objects)
    if (o->m_destroyed && o->m_parent && !o->m_parent->m_destroyed) std::erase(o->m_parent->m_children, o.get());
  std::vector<std::unique_ptr<GameObject>> gone;
  auto keep = std::stable_partition(m_objects.begin(), m_objects.end(), [](const auto& o) { return !o->m_destroyed; });
  std::move(keep, m_objects.end(), std::back_inserter(gone));
  m_objects.erase(keep, m_objects.end());
  structureChanged();
  while (!gone.empty()) gone.pop_back();
}

}  // namespace platform
