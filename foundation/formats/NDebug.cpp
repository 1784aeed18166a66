/*
 * Passes text and exceptions to the engine log; exceptions only while debugMode is on, skipping
 * null pointers.
 */
#include "foundation/formats/NDebug.h"

void NDebug::Write(Engine::LogLevel level, const std::string& text) {
  Engine::Log::Write(level, text);
}

void NDebug::LogException(const std::exception& exception) {
  if (debugMode) Engine::Log::Exception(exception);
}

void NDebug::LogException(std::exception_ptr exception) {
  if (debugMode && exception) Engine::Log::Exception(exception);
}
