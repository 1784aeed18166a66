#include "engine/io/MainThreadQueue.h"

#include <stdexcept>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {

// The inbox of the current App's queue, for threads that cannot look at the App.
struct Current {
    std::mutex mutex;
    std::shared_ptr<MainThreadQueue::Inbox> inbox;
};

Current& CurrentInbox() {
    static auto* c = new Current();  // worker threads may post during exit
    return *c;
}

std::shared_ptr<MainThreadQueue::Inbox> TakeCurrent() {
    Current& c = CurrentInbox();
    std::lock_guard lock(c.mutex);
    return c.inbox;
}

// The queue is made with the App, on the main thread, so that no worker ever makes it.
const bool g_installed = [] {
    App::RegisterSystem("main-thread-queue", [](App& app) {
        app.Get<MainThreadQueue>();
        app.AddFrameHook(FramePhase::PreUpdate, [&app] { app.Get<MainThreadQueue>().Drain(); });
    });
    return true;
}();

bool PostTo(MainThreadQueue::Inbox& inbox, std::function<void()> fn) {
    std::lock_guard lock(inbox.mutex);
    if (inbox.closed) return false;
    inbox.items.push_back(std::move(fn));
    return true;
}

}  // namespace

MainThreadQueue::MainThreadQueue() {
    (void)g_installed;
    Current& c = CurrentInbox();
    std::lock_guard lock(c.mutex);
    previous_ = std::exchange(c.inbox, inbox_);
}

MainThreadQueue::~MainThreadQueue() {
    {
        Current& c = CurrentInbox();
        std::lock_guard lock(c.mutex);
        if (c.inbox == inbox_) c.inbox = std::move(previous_);
    }
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(inbox_->mutex);
        inbox_->closed = true;
        dropped.swap(inbox_->items);
    }
    // `dropped` goes here, outside the lock: an item's captures may post as they go.
}

MainThreadQueue& MainThreadQueue::Instance() {
    App* app = App::Current();
    if (!app) throw std::logic_error("MainThreadQueue: there is no App");
    return app->Get<MainThreadQueue>();
}

void MainThreadQueue::Run(std::function<void()> fn) {
    if (!fn) return;
    if (auto inbox = TakeCurrent()) PostTo(*inbox, std::move(fn));
}

void MainThreadQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    PostTo(*inbox_, std::move(fn));
}

std::size_t MainThreadQueue::Drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(inbox_->mutex);
        batch.swap(inbox_->items);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (...) {
            Log::Exception(std::current_exception(), "main-thread work item");
        }
    }
    return batch.size();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(inbox_->mutex);
    return inbox_->items.size();
}

}  // namespace Engine
