#pragma once
// One reachable behaviour of type T for the whole run: the first active T in the loaded
// scenes, else a new one on its own object that survives scene loads.

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

template <class T>
class Singleton : public Engine::Behaviour {
 public:
  static T* Instance() {
    // Recursive: T's own creation step may ask for the instance again.
    std::lock_guard<std::recursive_mutex> lock(m_Lock());
    T* cached = m_Instance().Get();
    if (!cached) {
      cached = Engine::GameObject::FindObjectOfType<T>();
      if (!cached) {
        Engine::GameObject* go = Engine::GameObject::Create(TypeLabel() + " (Singleton)");
        Engine::Object::DontDestroyOnLoad(go);
        cached = go->AddComponent<T>();
      }
      m_Instance() = cached;
    }
    return cached;
  }

  // The type's name with its namespaces joined by dots.
  static std::string TypeLabel() {
    int status = 0;
    char* out = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    const std::string full = (status == 0 && out) ? std::string(out) : std::string(typeid(T).name());
    std::free(out);
    std::string name;
    for (std::size_t i = 0; i < full.size(); ++i) {
      if (full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') {
        name.push_back('.');
        ++i;
      } else {
        name.push_back(full[i]);
      }
    }
    return name;
  }

 protected:
  Singleton() = default;

 private:
  static std::recursive_mutex& m_Lock() {
    static std::recursive_mutex lock;
    return lock;
  }
  static Engine::Ref<T>& m_Instance() {
    static Engine::Ref<T> instance;
    return instance;
  }
};
