// The root of every object type of the program.
#pragma once

#include <new>

// Objects are made with new (std::nothrow) and value-initialised; they are never copied,
// since most of them own blocks or other objects. A type whose construction can fail gives
// itself a `bool Init(...)` and is made with NewObject.
class TBaseObject {
 public:
  TBaseObject() = default;
  virtual ~TBaseObject() = default;
  TBaseObject(const TBaseObject&) = delete;
  TBaseObject& operator=(const TBaseObject&) = delete;
};

// Makes a T and runs its Init with Args; nullptr when memory runs out or Init refuses
// (the half-built object is destroyed again).
template <typename T, typename... TArgs>
T* NewObject(TArgs... Args) {
  T* Object = new (std::nothrow) T();
  if (Object != nullptr && !Object->Init(Args...)) {
    delete Object;
    Object = nullptr;
  }
  return Object;
}
