#pragma once

#include <glib-object.h>

#include <utility>

namespace vz {

// Owns one reference to a GObject. Adopt() takes over a reference the caller already
// owns (a "transfer full" result); Ref() adds a reference of its own.
template <class T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    static GObjectPtr Adopt(T* object) {
        GObjectPtr p;
        p.object_ = object;
        return p;
    }
    static GObjectPtr Ref(T* object) {
        GObjectPtr p;
        p.object_ = object ? static_cast<T*>(g_object_ref(object)) : nullptr;
        return p;
    }
    // A floating reference (fresh widgets) is sunk, so the pointer owns a real one.
    static GObjectPtr RefSink(T* object) {
        GObjectPtr p;
        p.object_ = object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr;
        return p;
    }
    ~GObjectPtr() { reset(); }
    GObjectPtr(const GObjectPtr& o)
        : object_(o.object_ ? static_cast<T*>(g_object_ref(o.object_)) : nullptr) {}
    GObjectPtr(GObjectPtr&& o) noexcept : object_(std::exchange(o.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr o) noexcept {
        std::swap(object_, o.object_);
        return *this;
    }
    void reset() {
        if (object_) {
            g_object_unref(std::exchange(object_, nullptr));
        }
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

}  // namespace vz
