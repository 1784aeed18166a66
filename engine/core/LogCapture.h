#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace Engine {

struct LogLine {
    LogLevel level;
    std::string text;
};

// Collects every log line written while it is alive (for tests). While any capture that does
// not echo exists, nothing is written to stderr.
class LogCapture {
public:
    explicit LogCapture(bool echoToStderr = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // Lines containing `part`, optionally of one level only.
    std::size_t Count(std::string_view part, std::optional<LogLevel> level = std::nullopt) const;
    std::size_t Count(LogLevel level) const;
    bool Contains(std::string_view part, std::optional<LogLevel> level = std::nullopt) const {
        return Count(part, level) > 0;
    }
    void Clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    Log::SinkHandle sink_ = 0;
    bool muted_ = false;
};

}  // namespace Engine
