#pragma once
// Tools for book makers that need no scene.

#include <string>

class PlayerMisc {
 public:
  // Turns the first decodable "-ar-paint.png" picture that the book in projectPath lists into
  // a grey template (red and green take the blue value) written as PNG to outFilePath. False
  // when the index cannot be read or no such picture decodes.
  static bool GetARColoringImage(const std::string& projectPath, const std::string& outFilePath);
};
