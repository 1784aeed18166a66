#pragma once

#include <functional>
#include <map>
#include <string>

namespace NuvoraCore::Utils::AppChecker {

// Whether another app of ours is installed with a launcher entry.
//
// Desktops have no app registry, so the stand-in reads the launchable app ids from the text
// file InstalledAppsFile() = persistent data folder + "/installed-apps.txt": one package id a
// line, blank lines and lines starting with '#' ignored, spaces around an id dropped. No file
// means nothing is installed. A platform build replaces the query with SetQuery.
class InstalledAppChecker {
public:
    // Short key of each of our other apps -> its package id.
    static std::map<std::string, std::string> GetAppIds();
    // False (with a warning) for an empty id; false with the message logged as an error when
    // the query fails.
    static bool CheckInstallApp(const std::string& idApp);

    // The platform's answer for a package id: true when it has a launch entry. It may throw;
    // null restores the desktop stand-in.
    using Query = std::function<bool(const std::string& packageId)>;
    static void SetQuery(Query query);

    static std::string InstalledAppsFile();
};

} // namespace NuvoraCore::Utils::AppChecker
