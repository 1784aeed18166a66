#pragma once

#include <memory>

namespace Engine {

// Backend objects (GL names) attached to a CPU-side resource. A backend derives from it; the
// resource frees it when it is destroyed or its data is released. Copies of a resource never
// share it.
struct GpuData {
  virtual ~GpuData() = default;
};

// Holder that is empty after copying, so resource classes keep their default copy semantics
// for everything else.
class GpuSlot {
 public:
  GpuSlot() = default;
  GpuSlot(const GpuSlot&) {}
  GpuSlot& operator=(const GpuSlot&) {
    data_.reset();
    return *this;
  }
  GpuSlot(GpuSlot&&) noexcept = default;
  GpuSlot& operator=(GpuSlot&&) noexcept = default;

  GpuData* get() const { return data_.get(); }
  void reset(std::unique_ptr<GpuData> d = nullptr) { data_ = std::move(d); }

 private:
  std::unique_ptr<GpuData> data_;
};

}  // namespace Engine
