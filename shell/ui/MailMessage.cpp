/*
 * Builds a mailto link and hands the contact mail to the URL opener. The setters encode subject
 * and body, so the link is later joined from parts that are already escaped.
 */
#include "shell/ui/MailMessage.h"

#include "engine/platform/Localization.h"
#include "engine/platform/UrlOpener.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UserPreferences.h"

std::string MailMessage::GetMailRequest() const {
  // The address goes in as it was set, without encoding.
  return "mailto:" + _email + "?subject=" + _subject + "&body=" + _body;
}

std::string MailMessage::EscapeDataString(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Bytes are read as unsigned because a negative char would give a negative index into kHex.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits come first: a line feed, 0x0A, becomes "%0A", and the two UTF-8 bytes
      // of "é" become "%C3%A9".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Mail::ContactUsRequest() {
  const Engine::Localization& loc = Engine::Localization::Instance();
  auto* user = VodoZadud::UserPreferences::Instance();
  MailMessage mail;
  mail.SetEmail(contactAddress);
  const std::string appName = loc.Translate("translate_of_name");
  mail.SetSubject(appName);
  const std::string body = loc.Translate("user_id") + ": " + user->UserID() + "\n" + loc.Translate("name_of_app") +
                           ": " + appName + "\n" + loc.Translate("version_of_app") + ": " +
                           VodoZadud::AppSettings::appVersion + " (" + VodoZadud::UserPreferences::OperationSystemInfo() +
                           ")\n";
  mail.SetBody(body);
  return mail.GetMailRequest();
}

bool Mail::OpenContactUs() { return Engine::UrlOpener::OpenURL(ContactUsRequest()); }
