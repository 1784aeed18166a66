/*
 * Gives the process-wide settings their starting values, taking the version from the build's
 * PB_APP_VERSION and leaving analyticsUrl empty.
 */
#include "services/prefs/AppSettings.h"

#ifndef PB_APP_VERSION
#error "PB_APP_VERSION must be defined by the build"
#endif

namespace VodoZadud {

std::string AppSettings::platform = "android";
std::string AppSettings::appVersion = PB_APP_VERSION;
std::string AppSettings::applicationId = "picturebook";
std::string AppSettings::analyticsUrl;

}  // namespace VodoZadud
