#pragma once
// A mail link: "mailto:" + address + "?subject=" + subject + "&body=" + body, with subject and
// body percent-encoded so that their characters cannot break the link apart.

#include <string>
#include <string_view>

class MailMessage {
 public:
  std::string _email;
  std::string _subject;
  std::string _body;

  void SetEmail(const std::string& email) { _email = email; }
  void SetSubject(std::string_view subject) { _subject = EscapeDataString(subject); }
  void SetBody(std::string_view body) { _body = EscapeDataString(body); }
  std::string GetMailRequest() const;
  std::string ToString() const { return GetMailRequest(); }

  // Every byte outside the unreserved characters (letters, digits, "-", ".", "_", "~") as
  // %XX; UTF-8 text thus becomes its encoded bytes.
  static std::string EscapeDataString(std::string_view text);
};

// Opens the contact mail through the URL opener.
class Mail {
 public:
  // The address the contact mail goes to (a setting; empty leaves the recipient to the parent).
  static inline std::string contactAddress;

  // The filled-in mail link; what OpenContactUs opens.
  static std::string ContactUsRequest();
  // True when the mail program was asked to open it.
  static bool OpenContactUs();
};
