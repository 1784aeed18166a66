/*
 * Fills the prompt with English texts and opens its two web pages, with a local view as the
 * fallback. Start switches the shared localization to English for the lookups and then restores
 * it. Both link buttons go through Open, which chooses between browser and view.
 */
#include "shell/ui/PrivacyPolicyAlert.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Localization.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Text.h"
#include "services/connectivity/Misc.h"
#include "shell/ui/ShellComponents.h"

// The links are built once, so webSite must be set before this object is constructed. An empty
// site gives empty links, which Open answers with the offline view.
PrivacyPolicyAlert::PrivacyPolicyAlert()
    : _privacyLink(webSite.empty() ? std::string() : webSite + "/privacy.html"),
      _termsLink(webSite.empty() ? std::string() : webSite + "/terms.html") {}

void PrivacyPolicyAlert::Start() {
  Engine::Localization& loc = Engine::Localization::Instance();
  const std::string previous = loc.currentLanguageCode();
  loc.SetCurrentLanguage("en");
  const std::pair<Engine::Ref<Engine::Text>*, const char*> labels[] = {
      {&user_permission_title, "user_permission_title"},
      {&user_permission_text, "user_permission_text"},
      {&user_permission_terms_link, "user_permission_terms_link"},
      {&user_permission_privacy_link, "user_permission_privacy_link"},
      {&privacypolicy_permission_button, "privacypolicy_permission_button"},
  };
  for (const auto& [label, term] : labels)
    if (Engine::Text* t = label->Get()) t->SetText(loc.Translate(term));
  // The buttons are resized after their texts are set.
  if (auto* r = TermsOfUseButtonResizer.Get()) r->Resize();
  if (auto* r = PrivacyPolicyButtonResizer.Get()) r->Resize();
  loc.SetCurrentLanguage(previous);
}

void PrivacyPolicyAlert::Open(const std::string& link, Engine::GameObject* offlineView) {
  // The checks run from left to right, so the opener is called only when online with a link. If it
  // reports failure, the view shows as well.
  if (VodoZadud::Misc::Misc::InternetAvailable() && !link.empty() && Engine::UrlOpener::OpenURL(link)) return;
  if (offlineView) offlineView->SetActive(true);
}

void PrivacyPolicyAlert::OpenTermOfUse() { Open(_termsLink, termOfUseView.Get()); }
void PrivacyPolicyAlert::OpenPrivacyOfPolicy() { Open(_privacyLink, privacyPolicyView.Get()); }
