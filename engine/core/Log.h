#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Debug, Info, Warning, Error, Exception };

const char* ToString(LogLevel level);

// A C++ type name as the compiler's type information holds it, readable ("Engine::Camera");
// the name itself when it cannot be demangled.
std::string Demangle(const char* mangled);

// The engine log. Lines go to every registered sink and, unless muted, to stderr; Debug lines
// (the chatter of libraries we run on) go to the sinks only.
// Safe to call from any thread; sinks are called one line at a time.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    using SinkHandle = std::uint64_t;

    static void Write(LogLevel level, std::string_view message);
    static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Exception(std::string_view message) { Write(LogLevel::Exception, message); }
    // "<type>: <what>" at Exception level.
    static void Exception(const std::exception& e);
    // Logs the exception held by ptr; `context` (may be empty) is put in front of it.
    static void Exception(std::exception_ptr ptr, std::string_view context = {});

    static SinkHandle AddSink(Sink sink);
    static void RemoveSink(SinkHandle handle);

    // Turns the stderr sink off or on (on by default).
    static void SetStderrEnabled(bool enabled);
    static bool stderrEnabled();

private:
    friend class LogCapture;
    static void MuteStderr(int delta);
};

}  // namespace Engine
