#pragma once
// The scene graph: objects with a name, parent, children, active flag, layer, local position and
// scale, and the components attached to them. The scene owns every object and every object owns
// its components; everything else holds non-owning handles (ObjectRef) that can tell when their
// object is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/Math.h"

namespace platform {

class Engine;
class Scene;
class GameObject;
class CircleCollider;
class Routine;
struct ObjectTemplate;

// Shared by an object and the handles to it; cleared when the object is destroyed.
struct ObjectLife {
  GameObject* object = nullptr;
};

// A non-owning handle to an object that knows whether the object still exists. It shares the
// object's small life record, which outlives the object, so that asking costs no atomic operation:
// handles are read every tick (targets, planets), copied rarely.
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(std::shared_ptr<const ObjectLife> life) : m_life(std::move(life)) {}
  GameObject* get() const { return m_life ? m_life->object : nullptr; }
  bool exists() const { return get() != nullptr; }
  explicit operator bool() const { return exists(); }
  GameObject* operator->() const { return get(); }
  bool operator==(const ObjectRef& o) const { return get() == o.get(); }
  void reset() { m_life.reset(); }

 private:
  std::shared_ptr<const ObjectLife> m_life;
};

// Base of every component. The engine calls the hooks; the game overrides those it needs.
class Component {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *m_object; }
  // The engine of the object's scene: the component's way to input, sound, pools, tweens and time.
  Engine& engine() const;
  template <class T>
  T* getComponent() const;

  bool enabled() const { return m_enabled; }
  void setEnabled(bool on);

  // Starts a routine on this component; its first step runs inside this call. The routine dies
  // with the component.
  void startRoutine(Routine routine);

  // Hooks.
  // Called once the component is on its object, before it wakes; facilities register here with
  // the engine of the object's scene.
  virtual void attached() {}
  virtual void awake() {}
  virtual void start() {}
  virtual void update() {}
  virtual void onTriggerBegan(CircleCollider& /*other*/) {}
  // Called when enabled changes; colliders use it to forget their contacts.
  virtual void onEnabledChanged() {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* m_object = nullptr;
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_started = false;
  // Whether the component's class has an update of its own; the scene steps only those.
  bool m_updates = true;
};

class GameObject {
  // What every tick reads of every object (is it on, where is it), side by side at the start so
  // that it lies in one cache line with the position and scale declared below.
  GameObject* m_parent = nullptr;
  bool m_active = true;
  bool m_destroyed = false;

 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *m_scene; }
  const std::string& name() const { return m_name; }

  // Hierarchy. setParent keeps the local position and scale (they are then read in the new frame).
  GameObject* parent() const { return m_parent; }
  void setParent(GameObject* parent);
  const std::vector<GameObject*>& children() const { return m_children; }
  // The child, or descendant through a path such as "content/grid".
  GameObject* find(std::string_view path) const;

  bool activeSelf() const { return m_active; }
  bool activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->m_parent)
      if (!o->m_active || o->m_destroyed) return false;
    return true;
  }
  void setActive(bool active);

  int layer = 0;
  Vec3 localPosition{};
  Vec3 localScale{1, 1, 1};

  Vec3 worldPosition() const;
  void setWorldPosition(Vec3 world);
  Vec3 worldScale() const;
  // Both at once, in one walk up the parents.
  struct Placement {
    Vec3 position, scale;
  };
  Placement worldPlacement() const {
    // Most objects hang right under a root (the playfield's, the canvas): that case inline.
    if (!m_parent) return {localPosition, localScale};
    if (m_parent->m_parent) return placedUnder(m_parent->worldPlacement());
    return placedUnder({m_parent->localPosition, m_parent->localScale});
  }
  // The world axes; objects are never rotated, so these are the world's own.
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }

  // Components, in the order they were attached.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    // &T::update names Component's own member unless T or a base between overrides it.
    static_cast<Component&>(ref).m_updates = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (const auto& c : m_components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

  ObjectRef ref() const { return ObjectRef(m_life); }
  bool destroyed() const { return m_destroyed; }

  void markSurviveSceneChange() { m_survives = true; }
  bool survivesSceneChange() const { return m_survives; }

  // The template this object was made from, if any (the pool groups objects by it).
  const ObjectTemplate* sourceTemplate = nullptr;

 private:
  friend class Scene;
  friend class Component;
  void attach(std::unique_ptr<Component> component);
  void wakeComponents();
  // Whether a component here or below has not started yet: only then can switching this object
  // on, or moving it, give the scene something to start.
  bool hasUnstarted() const;
  // This object's placement in a parent placed at p.
  Placement placedUnder(const Placement& p) const {
    return {{p.position.x + p.scale.x * localPosition.x, p.position.y + p.scale.y * localPosition.y,
             p.position.z + p.scale.z * localPosition.z},
            {p.scale.x * localScale.x, p.scale.y * localScale.y, p.scale.z * localScale.z}};
  }

  Scene* m_scene;
  std::string m_name;
  std::vector<GameObject*> m_children;
  std::vector<std::unique_ptr<Component>> m_components;
  std::shared_ptr<ObjectLife> m_life;
  int m_unstarted = 0;  // components attached here that have not started
  bool m_survives = false;
};

template <class T>
T* Component::getComponent() const {
  return m_object->getComponent<T>();
}

// Owns all objects. Objects are kept in creation order, which is also the order in which their
// per-frame steps run.
class Scene {
 public:
  // The engine that owns the scene; its facilities serve the scene's components.
  explicit Scene(Engine& engine);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  GameObject& create(std::string name, GameObject* parent = nullptr);
  // Marks the object and its descendants as gone at once (handles report it missing); the memory
  // is released at the end of the tick.
  void destroy(GameObject& object);

  // The first active object with this name.
  GameObject* find(std::string_view name) const;
  // Changes whenever one of this scene's objects is made, destroyed or given another parent, or
  // gets a component: what a walk of the scene found (which children there are, what they are made
  // of) holds for as long as it stays the same.
  std::uint64_t structureVersion() const { return m_structureVersion; }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return m_objects; }
  Engine& engine() const { return m_engine; }

  // Engine steps.
  void runStartUps();
  void runUpdates();
  void releaseDestroyed();

 private:
  friend class GameObject;
  friend class Component;
  // The components with an update of their own, in stepping order (objects in creation order,
  // then each object's components in the order attached); made again once the structure changed.
  void collectUpdaters();
  void structureChanged() { ++m_structureVersion; }

  Engine& m_engine;
  std::vector<std::unique_ptr<GameObject>> m_objects;
  std::vector<Component*> m_updaters;
  std::uint64_t m_structureVersion = 1;
  std::uint64_t m_updatersVersion = 0;  // the structure version they were collected at
  bool m_hasDestroyed = false;
  // Set whenever a component may have become due to start, so idle ticks skip the scan.
  bool m_startsPending = false;
};

}  // namespace platform
