#pragma once
// The user's preferences as the book player reads them: the interface language and whether the
// tutorial hand was seen.

namespace PlayerPreferences {

// Gives every player the app's user preferences.
void Attach();

}  // namespace PlayerPreferences
