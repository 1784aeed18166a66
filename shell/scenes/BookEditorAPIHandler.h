#pragma once
// The book's line to the app around it. A book sends "RecieveMessage" (spelled so by the books)
// to the player's object with a text of space-separated key=value tokens; "method" names the
// command and the other tokens are its arguments, e.g. "method=analytics event=veru_open".
// A book's text is outside input: it only picks one of the fixed commands below, and the one
// page it may open (the privacy page) is fixed here, behind the parents' gate.

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace VodoZadud {
class ParentGateNumbers;
}

class BookEditorAPIHandler : public Engine::Behaviour {
 public:
  using Arguments = std::map<std::string, std::string>;

  // Raised by "OnMainMenuLoaded" and "veruEntered". Main thread only.
  static Engine::Event<>& MainMenuLoaded();
  static Engine::Event<>& VeruSceneEntered();

  // Found at start among all loaded objects, active or not, unless set before.
  Engine::Ref<VodoZadud::ParentGateNumbers> parentGatePopup;
  // The edition's dinosaurs that "OpenFreeVeru" may start the book at.
  std::vector<std::string> veruList = {"Pterodaktil", "Ankilozavr", "Dilofozavr",  "Triciratops",
                                       "Parazaurolof", "Diplodok",   "Spinozavr", "Tiranozavr"};
  std::mt19937 random{std::random_device{}()};

  void Start() override;

  void RecieveMessage(const std::string& message);

  // False, with the reason in `error`, for a token without "=" (an empty text is one empty
  // token) or a key given twice; "method" may repeat, the last one wins.
  static bool ParseMessage(const std::string& message, std::string& method, Arguments& args,
                           std::string* error = nullptr);

  // The page "showPrivacy" opens: the makers' site + "/privacy_android.html" when the app's
  // platform word is Android's, else + "/privacy.html"; empty without a site.
  static std::string PrivacyPageUrl();

  bool isSettings() const { return _isSettings; }

 private:
  bool _isSettings = false;
  bool started_ = false;

  void ShowUserId(float fadeTime, float delay);
  void HideUserId(float fadeTime);
  void ChangeLocale(const std::string& locale);
  void Analytics(const Arguments& args);
  void VeruEntered(const Arguments& args);
  void OnMainMenuLoaded();
  void ContactUs();
  void ShowPrivacy();
  void RateButtonShow();
  void RateButtonHide();
  void OpenFreeVeru();
};
