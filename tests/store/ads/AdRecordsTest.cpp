/*
 * Checks how ad records travel from JSON text into typed containers and pictures, on into an
 * ordered value tree, and through a binary cache file back into records. The parsing tests use one
 * sample document that mixes good entries with entries of the wrong kind, and the cache tests save
 * and reload that same document. Around this path stand the lookups that choose a picture and a
 * language code, and the rules for names that become part of a file path. Tests that touch paths
 * or files run on the fixture with its temporary root, the others need no app. Log captures are
 * opened before the call under test, because the expected messages are part of the result.
 */
#include "store/ads/AdCacheJsonLoader.h"
#include "store/ads/AdFileNames.h"
#include "store/ads/AdvertisingProperty.h"
#include "store/ads/ImagesPropertyExtension.h"
#include "store/ads/LanguageCodeValue.h"

#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "foundation/formats/BOR.h"
#include "tests/store/ads/AdTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace NuvoraCore::Advertising;

namespace {

// Two entries are not objects, the text among the pictures and the number 42 among the containers.
// Other entries are objects whose fields have the wrong kind: a text or a number where a flag or
// text belongs, and a single object where the picture list belongs.
const char* kDocument = R"({"adContainers":[
  {"isActive":true,"appName":"Farm","appleid":"123","providerToken":"p","campaignToken":"c",
   "urlscheme":"com.example.farm","urlappstore":"https://store.example/farm",
   "urlandroid":"https://play.example/farm",
   "images":[
     {"imageType":"icon","imagePath":"https://cdn.example/farm-icon.png","version":true,
      "locale":"de","buttonText":"Spielen","buttonmainColor":"#ff0000",
      "buttonoutlineColor":"#00ff00","localPathImage":""},
     "not a picture",
     {"imageType":"banner","version":"yes","locale":7}
   ]},
  42,
  {"appName":"Zoo","isActive":"true","images":{"imageType":"icon"}}
]})";

TEST(AdRecords, DocumentFieldsDefaultsAndSkippedEntries) {
    Engine::LogCapture log;
    std::optional<AdvertisingProperty> doc = AdvertisingProperty::FromJson(kDocument);
    ASSERT_TRUE(doc);
    // Three entries come in and two remain: 42 is dropped without leaving a gap, so Zoo moves up
    // to index 1. The text among Farm's pictures is dropped the same way, which makes the two
    // warnings.
    ASSERT_EQ(doc->adContainers.size(), 2u);
    EXPECT_EQ(log.Count("is not an object", Engine::LogLevel::Warning), 2u);

    const AdContainer& farm = *doc->adContainers[0];
    EXPECT_TRUE(farm.isActive);
    EXPECT_EQ(farm.appName, "Farm");
    EXPECT_EQ(farm.appleid, "123");
    EXPECT_EQ(farm.providerToken, "p");
    EXPECT_EQ(farm.campaignToken, "c");
    EXPECT_EQ(farm.urlscheme, "com.example.farm");
    EXPECT_EQ(farm.urlappstore, "https://store.example/farm");
    EXPECT_EQ(farm.urlandroid, "https://play.example/farm");
    ASSERT_EQ(farm.images.size(), 2u);
    const ImagesProperty& icon = *farm.images[0];
    EXPECT_EQ(icon.imageType, "icon");
    EXPECT_EQ(icon.imagePath, "https://cdn.example/farm-icon.png");
    EXPECT_TRUE(icon.version);
    EXPECT_EQ(icon.locale, "de");
    EXPECT_EQ(icon.buttonText, "Spielen");
    EXPECT_EQ(icon.buttonmainColor, "#ff0000");
    EXPECT_EQ(icon.buttonoutlineColor, "#00ff00");
    // Fields of another kind keep their defaults.
    const ImagesProperty& banner = *farm.images[1];
    EXPECT_EQ(banner.imageType, "banner");
    EXPECT_FALSE(banner.version);
    EXPECT_EQ(banner.locale, "");
    EXPECT_EQ(banner.imagePath, "");

    // The text "true" is not taken as a flag, so isActive stays false. The object under "images"
    // is not wrapped into a list of one; it gives no pictures, and the warning count of two above
    // shows that it adds no such warning.
    const AdContainer& zoo = *doc->adContainers[1];
    EXPECT_EQ(zoo.appName, "Zoo");
    EXPECT_FALSE(zoo.isActive);
    EXPECT_TRUE(zoo.images.empty());
    EXPECT_EQ(zoo.urlscheme, "");
}

// A root that is not an object gives no document, and neither does empty or cut-off text. An
// object without "adContainers" does give one, with an empty list, so callers can tell unreadable
// input from input with no ads.
TEST(AdRecords, NoDocumentWithoutAnObjectRoot) {
    for (const char* text : {"[1,2]", "", "{\"adContainers\": ", "\"text\""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(AdvertisingProperty::FromJson(text));
    }
    std::optional<AdvertisingProperty> empty = AdvertisingProperty::FromJson(R"({"other":1})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->adContainers.empty());
}

// Entries are compared by position, since a lookup by name would not notice two swapped fields.
// The sizes are asserted first, which rules out extra keys and keeps EntryAt within range.
TEST(AdRecords, TreeKeepsTheFieldOrder) {
    std::optional<AdvertisingProperty> doc = AdvertisingProperty::FromJson(kDocument);
    ASSERT_TRUE(doc);
    Value tree = doc->ToValue();
    ASSERT_TRUE(tree.IsMap());
    ASSERT_EQ(tree.AsMap()->size(), 1u);
    const Value& containers = *tree.AsMap()->Find("adContainers");
    const ValueMap& farm = *(*containers.AsList())[0].AsMap();
    const std::vector<std::string> containerKeys = {
        "isActive", "appName", "appleid", "providerToken", "campaignToken",
        "urlscheme", "urlappstore", "urlandroid", "images"};
    ASSERT_EQ(farm.size(), containerKeys.size());
    for (std::size_t i = 0; i < containerKeys.size(); ++i)
        EXPECT_EQ(farm.EntryAt(i).first.ToStdString(), containerKeys[i]);
    const ValueMap& icon = *(*farm.Find("images")->AsList())[0].AsMap();
    const std::vector<std::string> imageKeys = {
        "imageType", "imagePath", "version", "locale", "buttonText",
        "buttonmainColor", "buttonoutlineColor", "localPathImage"};
    ASSERT_EQ(icon.size(), imageKeys.size());
    for (std::size_t i = 0; i < imageKeys.size(); ++i)
        EXPECT_EQ(icon.EntryAt(i).first.ToStdString(), imageKeys[i]);
}

// A language outside the five known names falls back to "en", as French and the empty name do. The
// comparison is case sensitive, so "german" gives "en" and not "de".
TEST(AdRecords, LanguageCodes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Russian", "ru"}, {"English", "en"}, {"German", "de"}, {"Italian", "it"},
        {"Spanish", "es"}, {"French", "en"},  {"", "en"},       {"german", "en"},
    };
    for (const auto& [language, code] : cases)
        EXPECT_EQ(LanguageCodeValue::GetCurrentLanguageCode(language), code) << language;
}

TEST(AdRecords, PictureByTypeAndLocale) {
    auto make = [](std::string type, std::string locale, std::string path) {
        auto image = std::make_shared<ImagesProperty>();
        image->imageType = std::move(type);
        image->locale = std::move(locale);
        image->imagePath = std::move(path);
        return image;
    };
    // Pictures c and d both fit iconbutton with "en", and the first in list order wins. Picture a
    // has the right locale but another type, b the right type but another locale, so both
    // conditions are needed.
    std::vector<std::shared_ptr<ImagesProperty>> images = {
        make("icon", "en", "a"), make("iconbutton", "de", "b"), make("iconbutton", "en", "c"),
        make("iconbutton", "en", "d")};
    Engine::LogCapture log;
    auto found = ImagesPropertyExtension::GetImagePropByType(images, ImagePropertyType::iconbutton, "en");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->imagePath, "c");
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);

    // A failed lookup returns nothing and logs an error. No other locale is tried: "EN" does not
    // match "en", and the message then names the type although the locale was what failed.
    EXPECT_FALSE(ImagesPropertyExtension::GetImagePropByType(images, ImagePropertyType::banner, "en"));
    EXPECT_TRUE(log.Contains("Invalid image type: banner", Engine::LogLevel::Error));
    EXPECT_FALSE(ImagesPropertyExtension::GetImagePropByType(images, ImagePropertyType::icon, "EN"));
    EXPECT_TRUE(log.Contains("Invalid image type: icon", Engine::LogLevel::Error));
}

class AdFilesTest : public AdTests::AdFixture {};

// The name joins the key, the version flag written as True or False, the locale, the app name and
// the picture type. Changing the version therefore leads to a different file, and spaces and dots
// in the app name are kept as they are.
TEST_F(AdFilesTest, LocalPictureNames) {
    ImagesProperty icon;
    icon.imageType = "icon";
    icon.locale = "de";
    icon.version = false;
    EXPECT_EQ(AdFileNames::LocalImagePath("apps", icon, "Farm"),
              data() + "/adapps_Version_False_de_Farm_icon.png");
    ImagesProperty flipped = icon;
    flipped.version = true;
    EXPECT_EQ(AdFileNames::LocalImagePath("apps", flipped, "Farm"),
              data() + "/adapps_Version_True_de_Farm_icon.png");
    EXPECT_EQ(AdFileNames::LocalImagePath("apps", icon, "Farm Friends 2.0"),
              data() + "/adapps_Version_False_de_Farm Friends 2.0_icon.png");
}

TEST_F(AdFilesTest, HostileNamesAreRefused) {
    // The text with a zero byte is built with an explicit length of 3; from a plain literal it
    // would end after "a" and be an acceptable name. "x..y" is refused although its dots are not a
    // path step of their own. The long entry is one character over the limit, and a name of
    // exactly MaxNameLength is accepted further down.
    const std::vector<std::string> bad = {
        "", "..", "../x", "a/b", "/abs", "a\\b", "x..y", std::string("a\0b", 3),
        std::string(AdFileNames::MaxNameLength + 1, 'a'), "C:evil", "tab\tname",
        "\xd0\xa4\xd0\xb5\xd1\x80\xd0\xbc\xd0\xb0", "new\nline", "~user", "a*b"};
    for (const std::string& name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AdFileNames::IsSafeName(name));
        ImagesProperty image;
        image.imageType = "icon";
        image.locale = "en";
        // The capture is new for each name, so a message logged for an earlier name cannot satisfy
        // a later check. Within one name the four messages differ, so one capture serves all four
        // positions.
        Engine::LogCapture log;
        EXPECT_FALSE(AdFileNames::LocalImagePath("apps", image, name));
        EXPECT_TRUE(log.Contains("refused app name", Engine::LogLevel::Error));
        image.imageType = name;
        EXPECT_FALSE(AdFileNames::LocalImagePath("apps", image, "Farm"));
        EXPECT_TRUE(log.Contains("refused image type", Engine::LogLevel::Error));
        // Each field gets its good value back before the next one is tried, so a refusal can only
        // come from the position under test.
        image.imageType = "icon";
        image.locale = name;
        EXPECT_FALSE(AdFileNames::LocalImagePath("apps", image, "Farm"));
        EXPECT_TRUE(log.Contains("refused locale", Engine::LogLevel::Error));
        image.locale = "en";
        EXPECT_FALSE(AdFileNames::LocalImagePath(name, image, "Farm"));
        EXPECT_TRUE(log.Contains("refused advertising key", Engine::LogLevel::Error));
        // The cache path reports a refused key with an empty string, where the picture path
        // returns an empty optional.
        EXPECT_EQ(AdCacheJsonLoader::GetTemporaryCachePathByPlatform(name), "");
    }
    for (const std::string& name :
         std::vector<std::string>{"Farm", "my-app_2.0", std::string(AdFileNames::MaxNameLength, 'z')})
        EXPECT_TRUE(AdFileNames::IsSafeName(name)) << name;
}

TEST_F(AdFilesTest, CacheRoundTrip) {
    auto* loader = Engine::GameObject::Create("cache")->AddComponent<AdCacheJsonLoader>();
    std::optional<AdvertisingProperty> doc = AdvertisingProperty::FromJson(kDocument);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(loader->SaveDataInCacheFile("apps", *doc));

    const std::string path = data() + "/files/Advertising/apps_advertisingData.bor";
    EXPECT_EQ(AdCacheJsonLoader::GetTemporaryCachePathByPlatform("apps"), path);
    std::optional<std::vector<std::uint8_t>> bytes = Engine::Files::ReadAll(path);
    ASSERT_TRUE(bytes);
    // The bytes are decoded here without the loader, so the file format is checked by itself and
    // not only by the loader reading back what it wrote.
    Value tree = BOR::Decode(*bytes);
    ASSERT_TRUE(tree.IsMap());
    EXPECT_EQ(tree.AsMap()->size(), 1u);
    EXPECT_TRUE(tree.AsMap()->Contains("adContainers"));

    int calls = 0;
    std::optional<AdvertisingProperty> back;
    loader->LoadLocalAdvertisingData("apps", [&](const std::optional<AdvertisingProperty>& d) {
        ++calls;
        back = d;
    });
    // The callback has run by the time the load call returns, with no frame stepped, and it runs
    // exactly once.
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(back);
    EXPECT_TRUE(Value::DeepEquals(back->ToValue(), doc->ToValue()));
    ASSERT_EQ(back->adContainers.size(), 2u);
    // A field that ToValue left out would be missing from both trees and they would still be
    // equal, so the flags are also read from the records themselves, one true and one false of
    // each kind.
    EXPECT_TRUE(back->adContainers[0]->isActive);
    EXPECT_FALSE(back->adContainers[1]->isActive);
    EXPECT_TRUE(back->adContainers[0]->images[0]->version);
    EXPECT_FALSE(back->adContainers[0]->images[1]->version);
}

TEST_F(AdFilesTest, UnusableCacheFilesGiveNothing) {
    auto* loader = Engine::GameObject::Create("cache")->AddComponent<AdCacheJsonLoader>();
    const std::string path = AdCacheJsonLoader::GetTemporaryCachePathByPlatform("apps");
    ASSERT_FALSE(path.empty());
    struct Case {
        const char* what;
        // The optional keeps a missing file apart from a file of zero bytes; both must end in the
        // same empty answer.
        std::optional<std::vector<std::uint8_t>> bytes; // nothing: no file
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt},
        {"empty", std::vector<std::uint8_t>{}},
        {"garbage", std::vector<std::uint8_t>{0x00, 0xff, 0x13, 0x37, 0x42}},
        {"a list", BOR::Encode(Value::List({Value(1), Value("x")}))},
        {"a text", BOR::Encode(Value("adContainers"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting first gives each case a clean start, and "missing" depends on it. The list and
        // the text are well-formed encodings whose root is not a map, so they get past decoding
        // and are turned down afterwards.
        Engine::Files::Delete(path);
        if (c.bytes) {
            ASSERT_TRUE(Engine::Files::WriteAtomic(path, *c.bytes));
        }
        int calls = 0;
        // Starting from true means that only a callback delivering an empty result can make the
        // later check pass.
        bool got = true;
        loader->LoadLocalAdvertisingData("apps", [&](const std::optional<AdvertisingProperty>& d) {
            ++calls;
            got = d.has_value();
        });
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(got);
    }
}

// From files/Advertising two steps up end in the data folder, which is still below the root. A
// file written under this key would therefore appear in the listing, and the empty result shows
// that no file was written at all.
TEST_F(AdFilesTest, RefusedKeyWritesNoCache) {
    auto* loader = Engine::GameObject::Create("cache")->AddComponent<AdCacheJsonLoader>();
    std::optional<AdvertisingProperty> doc = AdvertisingProperty::FromJson(kDocument);
    ASSERT_TRUE(doc);
    Engine::LogCapture log;
    EXPECT_FALSE(loader->SaveDataInCacheFile("../../escape", *doc));
    EXPECT_TRUE(log.Contains("refused key", Engine::LogLevel::Error));
    EXPECT_TRUE(FilesBelowRoot().empty());
}

} // namespace
