#pragma once
// Switchable logging front for the store, account, analytics, advertising and
// permission code. While debugMode is off nothing is written and no argument is
// turned into text; pass a callable (a lambda) for text that is costly to build,
// it is only called while the switch is on.

#include <exception>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Log.h"
#include "foundation/formats/Value.h"

class NDebug {
 public:
  // Off at start; nothing in the system turns it on.
  static inline bool debugMode = false;

  template <class... Args>
  static void Log(Args&&... param) {
    if (debugMode) Write(Engine::LogLevel::Info, ConvertToString(std::forward<Args>(param)...));
  }
  template <class... Args>
  static void LogWarning(Args&&... param) {
    if (debugMode) Write(Engine::LogLevel::Warning, ConvertToString(std::forward<Args>(param)...));
  }
  template <class... Args>
  static void LogError(Args&&... param) {
    if (debugMode) Write(Engine::LogLevel::Error, ConvertToString(std::forward<Args>(param)...));
  }
  static void LogException(const std::exception& exception);
  static void LogException(std::exception_ptr exception);
  // Assertions are never written.
  template <class... Args>
  static void LogAssertion(Args&&...) {}

  // The text form of one argument; nullopt for a null one (which is skipped).
  template <class T>
  static std::optional<std::string> TextOf(T&& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, std::nullptr_t>) {
      return std::nullopt;
    } else if constexpr (std::is_same_v<D, Value>) {
      if (v.IsNull()) return std::nullopt;
      return v.ToString();
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
      if (!v) return std::nullopt;
      return std::string(v);
    } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
      return std::string(std::string_view(v));
    } else if constexpr (std::is_invocable_v<D&>) {
      if constexpr (std::is_void_v<std::invoke_result_t<D&>>) {
        std::invoke(v);
        return std::nullopt;
      } else {
        return TextOf(std::invoke(v));
      }
    } else if constexpr (std::is_base_of_v<std::exception, D>) {
      return std::string(v.what());
    } else if constexpr (std::is_constructible_v<Value, const D&>) {
      Value value(v);
      if (value.IsNull()) return std::nullopt;
      return value.ToString();
    } else {
      std::ostringstream os;
      os << v;
      return os.str();
    }
  }

 private:
  // Every non-null element's text followed by a line break.
  template <class... Args>
  static std::string ConvertToString(Args&&... param) {
    std::string text;
    (Append(text, TextOf(std::forward<Args>(param))), ...);
    return text;
  }
  static void Append(std::string& text, const std::optional<std::string>& part) {
    if (part) {
      text += *part;
      text += '\n';
    }
  }
  static void Write(Engine::LogLevel level, const std::string& text);
};
