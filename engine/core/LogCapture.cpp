/*
 * Registers a log sink that appends each line to a list, which the queries read under the list's
 * own mutex. The sink holds only a weak_ptr, so it does not keep the list alive and drops lines
 * once it is gone.
 */
#include "engine/core/LogCapture.h"

#include <mutex>

namespace Engine {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

LogCapture::LogCapture(bool echoToStderr) : state_(std::make_shared<State>()), muted_(!echoToStderr) {
    std::weak_ptr<State> weak = state_;
    sink_ = Log::AddSink([weak](LogLevel level, std::string_view text) {
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            s->lines.push_back({level, std::string(text)});
        }
    });
    // Adds one to the shared mute count; the destructor takes the same one back.
    if (muted_) Log::MuteStderr(+1);
}

LogCapture::~LogCapture() {
    Log::RemoveSink(sink_);
    if (muted_) Log::MuteStderr(-1);
}

// Returns a copy, so lines logged later do not change it.
std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

std::size_t LogCapture::Count(std::string_view part, std::optional<LogLevel> level) const {
    std::lock_guard lock(state_->mutex);
    std::size_t n = 0;
    for (const auto& l : state_->lines)
        if ((!level || l.level == *level) && l.text.find(part) != std::string::npos) ++n;
    return n;
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(state_->mutex);
    std::size_t n = 0;
    for (const auto& l : state_->lines)
        if (l.level == level) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
}

}  // namespace Engine
