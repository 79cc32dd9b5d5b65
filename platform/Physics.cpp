#include "platform/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"

namespace platform {

namespace {
std::uint64_t g_nextSerial = 1;
bool bySerial(const std::pair<CircleCollider*, CircleCollider*>& x, const std::pair<CircleCollider*, CircleCollider*>& y) {
  if (x.first->serial != y.first->serial) return x.first->serial < y.first->serial;
  return x.second->serial < y.second->serial;
}
}  // namespace

CircleCollider::CircleCollider(float r) : radius(r), serial(g_nextSerial++) {}

void CircleCollider::attached() {
  m_physics = &gameObject().scene().engine().physics();
  m_physics->add(*this);
}

CircleCollider::~CircleCollider() {
  if (m_physics) m_physics->remove(*this);
}

namespace {
float scaledRadius(float radius, Vec3 scale) { return radius * std::max(std::fabs(scale.x), std::fabs(scale.y)); }
}  // namespace

float CircleCollider::worldRadius() const { return scaledRadius(radius, gameObject().worldScale()); }

void CircleCollider::onEnabledChanged() {}

Physics::Physics() {
  m_colliders.reserve(64);
  m_touching.reserve(256);
  m_now.reserve(256);
  m_began.reserve(64);
  m_bodies.reserve(64);
  m_resting.reserve(64);
}

void Physics::add(CircleCollider& c) { m_colliders.push_back(&c); }

void Physics::remove(CircleCollider& c) {
  std::erase(m_colliders, &c);
  forget(c);
}

void Physics::forget(const CircleCollider& c) {
  std::erase_if(m_touching, [&c](const Pair& p) { return p.first == &c || p.second == &c; });
}

void Physics::reportContacts() {
  // Every pair that overlaps now, both colliders on and their objects active. A pair that was
  // not overlapping (or not eligible) in the last step begins now.
  m_now.clear();
  m_began.clear();
  m_bodies.clear();
  m_resting.clear();
  for (CircleCollider* c : m_colliders) {
    const GameObject& o = c->gameObject();
    if (!c->enabled() || !o.activeInHierarchy()) {
      m_resting.push_back(c);
      continue;
    }
    const GameObject::Placement place = o.worldPlacement();
    const float r = scaledRadius(c->radius, place.scale);
    m_bodies.push_back({c, place.position.x, place.position.y, r, place.position.y - r});
  }
  // Sweep along y, the axis along which the course stretches: with the bodies in order of their
  // lower edge, a body can only overlap those whose lower edge lies below its upper edge. Pairs
  // are then put in serial order, so the order of the sweep never shows.
  for (std::size_t i = 1; i < m_bodies.size(); ++i) {
    const Body b = m_bodies[i];
    std::size_t k = i;
    for (; k > 0 && b.low < m_bodies[k - 1].low; --k) m_bodies[k] = m_bodies[k - 1];
    m_bodies[k] = b;
  }
  m_colliders.clear();
  for (const Body& b : m_bodies) m_colliders.push_back(b.collider);
  m_colliders.insert(m_colliders.end(), m_resting.begin(), m_resting.end());
  const std::size_t n = m_bodies.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Body& a = m_bodies[i];
    const float top = a.y + a.r + 1e-3f;  // a margin for rounding: the sweep never drops a touching pair
    for (std::size_t k = i + 1; k < n && m_bodies[k].low <= top; ++k) {
      const Body& b = m_bodies[k];
      const float dx = a.x - b.x, dy = a.y - b.y, r = a.r + b.r;
      if (dx * dx + dy * dy < r * r)
        m_now.push_back(a.collider->serial < b.collider->serial ? Pair{a.collider, b.collider} : Pair{b.collider, a.collider});
    }
  }
  std::sort(m_now.begin(), m_now.end(), bySerial);
  for (const Pair& p : m_now)
    if (!std::binary_search(m_touching.begin(), m_touching.end(), p, bySerial)) m_began.push_back(p);
  m_touching.swap(m_now);

  for (std::size_t i = 0; i < m_began.size(); ++i) {
    const Pair p = m_began[i];
    // A handler may switch a collider off or destroy an object; report only what still holds.
    auto report = [this](CircleCollider* self, CircleCollider* other) {
      if (std::find(m_colliders.begin(), m_colliders.end(), self) == m_colliders.end()) return;
      if (std::find(m_colliders.begin(), m_colliders.end(), other) == m_colliders.end()) return;
      if (!self->enabled() || !other->enabled()) return;
      GameObject& o = self->gameObject();
      if (!o.activeInHierarchy() || !other->gameObject().activeInHierarchy()) return;
      for (std::size_t k = 0; k < o.components().size(); ++k) {
        Component* c = o.components()[k].get();
        if (c->enabled()) c->onTriggerBegan(*other);
      }
    };
    report(p.first, p.second);
    report(p.second, p.first);
  }
}

}  // namespace platform
