/*
 * Turns messages and exceptions into log lines and passes each to stderr and then to the
 * registered sinks. Everything works on one process-wide state under one mutex, so lines from
 * several threads come out one after another. Both Exception overloads build their text here and
 * end in Write.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

namespace Engine {

namespace {

struct LogState {
    std::recursive_mutex mutex;  // a sink may log
    std::vector<std::pair<Log::SinkHandle, Log::Sink>> sinks;
    Log::SinkHandle lastHandle = 0;
    bool stderrEnabled = true;
    // A count, not a flag, so that several holders can mute at once; stderr speaks again only when
    // it is back at 0.
    int muted = 0;
};

LogState& State() {
    static LogState* s = new LogState();  // never destroyed: logging may happen during exit
    return *s;
}

}  // namespace

std::string Demangle(const char* mangled) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, which must be released with free, not delete.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(mangled);
}

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "Debug";
        case LogLevel::Info: return "Info";
        case LogLevel::Warning: return "Warning";
        case LogLevel::Error: return "Error";
        case LogLevel::Exception: return "Exception";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.stderrEnabled && s.muted == 0 && level != LogLevel::Debug) {
        // The view need not end in a null character, so its length is passed along.
        std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(message.size()), message.data());
        std::fflush(stderr);
    }
    for (std::size_t i = 0; i < s.sinks.size(); ++i) {
        try {
            // Reached by index and copied, because a sink may add or remove sinks while it runs,
            // which can move or destroy the entry.
            Sink sink = s.sinks[i].second;
            sink(level, message);
        } catch (...) {
            // A failing sink must not take logging down with it.
        }
    }
}

void Log::Exception(const std::exception& e) {
    Write(LogLevel::Exception, Demangle(typeid(e).name()) + ": " + e.what());
}

void Log::Exception(std::exception_ptr ptr, std::string_view context) {
    std::string prefix = context.empty() ? std::string() : std::string(context) + ": ";
    try {
        // Rethrowing gives access to the type and text. With context "load", a
        // std::runtime_error("x") is logged as "load: std::runtime_error: x"; a null ptr falls
        // through to the next line.
        if (ptr) std::rethrow_exception(ptr);
        Write(LogLevel::Exception, prefix + "unknown exception");
    } catch (const std::exception& e) {
        Write(LogLevel::Exception, prefix + Demangle(typeid(e).name()) + ": " + e.what());
    } catch (...) {
        Write(LogLevel::Exception, prefix + "non-standard exception");
    }
}

Log::SinkHandle Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // The first handle is 1, so 0 never names a sink.
    SinkHandle h = ++s.lastHandle;
    s.sinks.emplace_back(h, std::move(sink));
    return h;
}

void Log::RemoveSink(SinkHandle handle) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [handle](const auto& p) { return p.first == handle; });
}

void Log::SetStderrEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

bool Log::stderrEnabled() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.stderrEnabled;
}

void Log::MuteStderr(int delta) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.muted += delta;
}

}  // namespace Engine
