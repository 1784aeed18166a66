/*
 * Extracts and creates zip archives through Engine::Zip and turns a failed result into an
 * exception. Unpacking uses one shared handle, made on first use under a mutex, while packing
 * makes a handle for each call. Progress is handed to the main-thread queue, so extraction can run
 * on another thread.
 */
#include "foundation/platform/ZipUtil.h"

#include "engine/core/Component.h"
#include "engine/core/Messages.h"
#include "engine/io/MainThreadQueue.h"
#include "engine/io/Zip.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace {
std::atomic<int> liveZippers{0};
// Guards creating and copying the shared handle, not the extraction itself.
std::mutex prepareMutex;
} // namespace

ZipUtil::Zipper::Zipper() { ++liveZippers; }
ZipUtil::Zipper::~Zipper() { --liveZippers; }
int ZipUtil::Zipper::liveCount() { return liveZippers.load(); }

void ZipUtil::Zipper::unzip(const std::string& zipFilePath, const std::string& location) {
    std::string receiver = progressReceiver;
    // No percentage equals -1, so a first report of 0 is sent too.
    int lastPercent = -1;
    auto progress = [&](float f) {
        // Truncates, so 0.509 gives 50; repeats of a percentage are dropped to spare the queue.
        int percent = static_cast<int>(f * 100.0f);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        std::string message = location + "|" + std::to_string(percent);
        // Captured by value, because the task may run after this call's locals are gone.
        Engine::MainThreadQueue::Run([receiver, message] {
            Engine::Messages::Send(receiver, kProgressMethod, message,
                                   Engine::SendMessageOptions::DontRequireReceiver);
        });
    };
    Engine::Zip::Result r = Engine::Zip::Extract(zipFilePath, location, {}, progress);
    if (!r.ok)
        throw std::runtime_error(r.error);
}

void ZipUtil::Zipper::zip(const std::string& zipFileName, const std::vector<std::string>& files) {
    Engine::Zip::Result r = Engine::Zip::Create(zipFileName, files);
    if (!r.ok)
        throw std::runtime_error(r.error);
}

void ZipUtil::Prepare() {
    std::lock_guard lock(prepareMutex);
    if (!zipper)
        zipper = std::make_shared<Zipper>();
}

void ZipUtil::Unzip(const std::string& zipFilePath, const std::string& location) {
    // Must come before the lock below: Prepare takes the same non-recursive mutex.
    Prepare();
    std::shared_ptr<Zipper> handle;
    {
        std::lock_guard lock(prepareMutex);
        handle = zipper;
    }
    handle->unzip(zipFilePath, location);
}

void ZipUtil::Zip(const std::string& zipFileName, const std::vector<std::string>& files) {
    // Its own handle, released before a failure is passed on.
    auto handle = std::make_unique<Zipper>();
    try {
        handle->zip(zipFileName, files);
    } catch (...) {
        handle.reset();
        throw;
    }
}
