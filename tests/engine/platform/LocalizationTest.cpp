/*
 * Checks how language tables are loaded, chosen and searched. A load reads the JSON files of a
 * folder and picks a start language from the system language in DeviceInfo, falling back to
 * English or, without that, to the first table. Lookups try the current language and then the
 * fallback. Some tests use the shipped tables, others add small ones by hand or write files to a
 * temporary folder.
 */
#include "engine/platform/Localization.h"

#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/platform/DeviceInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

using Engine::DeviceInfo;
using Engine::Localization;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copies the current facts and changes just the language, so the start language does not
        // depend on the machine running the tests.
        Engine::DeviceFacts f = DeviceInfo::facts();
        f.systemLanguage = "English";
        DeviceInfo::Set(f);
    }
    void TearDown() override { DeviceInfo::ResetToSystem(); }
    Localization loc_;
};

TEST_F(LocalizationTest, ShippedTablesHaveEnglishAndGerman) {
    ASSERT_TRUE(loc_.Load(Engine::Folders::resourcesPath() + "/localization"));
    EXPECT_TRUE(loc_.HasLanguage("English"));
    EXPECT_TRUE(loc_.HasLanguage("German"));
    EXPECT_TRUE(loc_.HasLanguage("de"));
    // Names are matched with case, though the short code is accepted in place of the name.
    EXPECT_FALSE(loc_.HasLanguage("german"));
    EXPECT_EQ(loc_.CodeOf("German").value_or(""), "de");
    EXPECT_EQ(loc_.currentLanguage(), "English");
    EXPECT_TRUE(loc_.GetTranslation("share_message"));
    EXPECT_TRUE(loc_.GetTranslation("error_request_time_out"));
    std::string english = loc_.GetTranslation("share_message").value_or("");
    ASSERT_TRUE(loc_.SetCurrentLanguage("German"));
    EXPECT_EQ(loc_.currentLanguageCode(), "de");
    std::string german = loc_.GetTranslation("share_message").value_or("");
    EXPECT_FALSE(german.empty());
    EXPECT_NE(german, english);
    // Both shipped tables carry the same terms.
    ASSERT_TRUE(loc_.SetCurrentLanguage("en"));
    for (const char* term : {"share_message", "error_request_time_out", "connection_error"}) {
        std::string en = loc_.Translate(term, "");
        loc_.SetCurrentLanguage("de");
        // A term missing from the German table would fall back to the English text, compare equal
        // and fail here.
        EXPECT_NE(loc_.Translate(term, ""), en) << term;
        loc_.SetCurrentLanguage("en");
    }
}

TEST_F(LocalizationTest, MissingTermFallsBackToEnglishThenToNothing) {
    // German is added first, so this also shows that English is the fallback whatever the order.
    // An empty text counts as missing.
    loc_.AddLanguage("German", "de", {{"hello", "Hallo"}, {"empty", ""}});
    loc_.AddLanguage("English", "en", {{"hello", "Hello"}, {"bye", "Bye"}, {"empty", "Empty"}});
    ASSERT_TRUE(loc_.SetCurrentLanguage("German"));
    EXPECT_EQ(loc_.GetTranslation("hello").value_or(""), "Hallo");
    EXPECT_EQ(loc_.GetTranslation("bye").value_or(""), "Bye");
    EXPECT_EQ(loc_.GetTranslation("empty").value_or(""), "Empty");
    EXPECT_FALSE(loc_.GetTranslation("nowhere"));
    // Translate gives back the term itself when nothing is found, unless the caller passes a text
    // of its own.
    EXPECT_EQ(loc_.Translate("nowhere"), "nowhere");
    EXPECT_EQ(loc_.Translate("nowhere", "other"), "other");
}

TEST_F(LocalizationTest, ChangeEventOnlyOnRealChanges) {
    loc_.AddLanguage("English", "en", {});
    loc_.AddLanguage("German", "de", {});
    int raised = 0;
    std::string seen;
    loc_.onLanguageChanged.Add([&] {
        ++raised;
        // Reading the code inside the callback shows that the new language is already set when the
        // event is raised.
        seen = loc_.currentLanguageCode();
    });
    // Choosing the current language succeeds but raises nothing. An unknown one fails and leaves
    // the current language as it was.
    EXPECT_TRUE(loc_.SetCurrentLanguage("English")); // already current
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(loc_.SetCurrentLanguage("Klingon"));
    EXPECT_EQ(loc_.currentLanguage(), "English");
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(loc_.SetCurrentLanguage("de"));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(seen, "de");
    EXPECT_TRUE(loc_.SetCurrentLanguage("English"));
    EXPECT_EQ(raised, 2);
}

TEST_F(LocalizationTest, StartsInTheSystemLanguageWhenItHasATable) {
    Engine::DeviceFacts f = DeviceInfo::facts();
    f.systemLanguage = "German";
    DeviceInfo::Set(f);
    ASSERT_TRUE(loc_.Load(Engine::Folders::resourcesPath() + "/localization"));
    EXPECT_EQ(loc_.currentLanguage(), "German");

    f.systemLanguage = "Japanese";
    DeviceInfo::Set(f);
    // Loading again chooses the start language afresh, so German does not carry over. Japanese has
    // no table, which leaves English.
    ASSERT_TRUE(loc_.Load(Engine::Folders::resourcesPath() + "/localization"));
    EXPECT_EQ(loc_.currentLanguage(), "English");
}

TEST_F(LocalizationTest, BadFilesAreLoggedAndSkipped) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pb-loc-XXXXXX").string();
    std::string dir = mkdtemp(tmpl.data());
    // The first file does not parse and the second has no code or terms, which gives the two
    // errors. In the third, the number under n is reported and the rest is kept. The text file is
    // passed over without an error.
    Engine::Files::WriteAtomic(dir + "/a.json", std::string_view("{ not json"));
    Engine::Files::WriteAtomic(dir + "/b.json", std::string_view(R"({"language": "X"})"));
    Engine::Files::WriteAtomic(dir + "/c.json", std::string_view(
        R"({"language": "French", "code": "fr", "terms": {"t": "le t", "n": 5}})"));
    Engine::Files::WriteAtomic(dir + "/notes.txt", std::string_view("ignored"));
    Engine::LogCapture log;
    // One usable table is enough for Load to succeed.
    EXPECT_TRUE(loc_.Load(dir));
    EXPECT_EQ(loc_.languages(), std::vector<std::string>{"French"});
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 2u);
    EXPECT_TRUE(log.Contains("term n"));
    // Without English the first table is the fallback and the start language.
    EXPECT_EQ(loc_.currentLanguage(), "French");
    EXPECT_EQ(loc_.GetTranslation("t").value_or(""), "le t");
    // A failed load also drops the tables loaded before, so neither a current language nor the old
    // term remains.
    EXPECT_FALSE(loc_.Load(dir + "/missing"));
    EXPECT_EQ(loc_.currentLanguage(), "");
    EXPECT_FALSE(loc_.GetTranslation("t"));
    std::filesystem::remove_all(dir);
}

} // namespace
