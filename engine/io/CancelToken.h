#pragma once

#include <atomic>
#include <memory>

namespace Engine {

// Shared between a job and its owner: the owner cancels, the job and its completion look.
// Copies share one flag.
class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void Cancel() const { flag_->store(true); }
    bool cancelled() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace Engine
