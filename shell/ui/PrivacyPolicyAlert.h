#pragma once
// The texts and links of the privacy-policy prompt. The prompt always reads in English.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class GameObject;
class Text;
}  // namespace Engine
namespace Common {
class ButtonResizer;
}

class PrivacyPolicyAlert : public Engine::Behaviour {
 public:
  // The web site that holds the two pages (a setting). Without one the offline views show.
  static inline std::string webSite;

  Engine::Ref<Engine::Text> user_permission_title, user_permission_text, user_permission_terms_link,
      user_permission_privacy_link, privacypolicy_permission_button;
  Engine::Ref<Common::ButtonResizer> TermsOfUseButtonResizer, PrivacyPolicyButtonResizer;
  std::string _privacyLink;
  std::string _termsLink;
  Engine::Ref<Engine::GameObject> termOfUseView, privacyPolicyView;

  PrivacyPolicyAlert();
  void Start() override;
  void OpenTermOfUse();
  void OpenPrivacyOfPolicy();

 private:
  void Open(const std::string& link, Engine::GameObject* offlineView);
};
