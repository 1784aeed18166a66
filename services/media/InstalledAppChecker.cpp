/*
 * Answers whether an app id is installed, through a replaceable query or, when none is set, by
 * scanning a text file of ids. The query sits in one function-local static shared by all callers.
 * Exceptions from either source end in the log and read as not installed.
 */
#include "services/media/InstalledAppChecker.h"

#include <exception>
#include <stdexcept>
#include <sstream>
#include <utility>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"

namespace NuvoraCore::Utils::AppChecker {
namespace {

InstalledAppChecker::Query& query() {
    static InstalledAppChecker::Query q;
    return q;
}

// Carriage returns are trimmed as well, so ids in a file with Windows line ends still match.
std::string trimmed(const std::string& s) {
    const char* space = " \t\r";
    std::size_t b = s.find_first_not_of(space);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

// The file is read anew on each call, so edits count at once. A missing file is a quiet false,
// while one that exists but cannot be read throws and is logged by CheckInstallApp.
bool DesktopHasLauncher(const std::string& packageId) {
    const std::string file = InstalledAppChecker::InstalledAppsFile();
    if (!Engine::Files::FileExists(file))
        return false;
    std::string error;
    auto text = Engine::Files::ReadAllText(file, &error);
    if (!text)
        throw std::runtime_error("cannot read " + file + ": " + error);
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        std::string id = trimmed(line);
        // The whole trimmed line must equal the id, case included; a remark after an id on its
        // line prevents the match.
        if (!id.empty() && id.front() != '#' && id == packageId)
            return true;
    }
    return false;
}

} // namespace

std::map<std::string, std::string> InstalledAppChecker::GetAppIds() {
    return {
        {"abc", "com.nuvorawerk.abcbook"},
        {"numbers", "com.nuvorawerk.numbersbook"},
        {"animals", "com.nuvorawerk.animalsbook"},
    };
}

bool InstalledAppChecker::CheckInstallApp(const std::string& idApp) {
    if (idApp.empty()) {
        Engine::Log::Warning("empty id");
        return false;
    }
    try {
        return query() ? query()(idApp) : DesktopHasLauncher(idApp);
    } catch (const std::exception& e) {
        Engine::Log::Error(e.what());
    } catch (...) {
        Engine::Log::Error("installed-app query failed");
    }
    return false;
}

void InstalledAppChecker::SetQuery(Query q) { query() = std::move(q); }

std::string InstalledAppChecker::InstalledAppsFile() {
    return Engine::Folders::persistentDataPath() + "/installed-apps.txt";
}

} // namespace NuvoraCore::Utils::AppChecker
