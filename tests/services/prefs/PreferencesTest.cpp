/*
 * Checks the setters of the preferences store for clamping, change events and the moment a value
 * reaches the disk. The fixture's Make attaches listeners that record events in members, and tests
 * reload the file through Prefs to tell a stored value from a saved one. Coins are saved at once,
 * whereas badge count and book type wait for a save.
 */
#include "services/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/services/ServicesFixture.h"

namespace ServicesTest {
namespace {

using VodoZadud::Preferences;

class PreferencesTest : public ServicesFixture {
 protected:
  // The recorders belong to the fixture, not the store, so events of a store made after Restart
  // add to the same counts.
  Preferences* Make() {
    auto* p = Engine::GameObject::Create("store")->AddComponent<Preferences>();
    p->onCoinsChange.Add([this](int32_t v) { coins_.push_back(v); });
    p->onAudioVolumeChange.Add([this] { ++volumeEvents_; });
    p->onBookTypeSettingsChanged.Add([this] { ++bookTypeEvents_; });
    return p;
  }
  std::vector<int32_t> coins_;
  int volumeEvents_ = 0;
  int bookTypeEvents_ = 0;
};

TEST_F(PreferencesTest, CoinsClampSaveAndAnnounce) {
  Preferences* p = Make();
  EXPECT_EQ(Preferences::instance(), p);
  EXPECT_EQ(p->Coins(), 0);
  p->SetCoins(-5);
  EXPECT_TRUE(coins_.empty()) << "-5 over a balance of 0 does nothing";
  p->SetCoins(3);
  p->SetCoins(-5);
  // The second event carries the clamped 0, not the requested -5.
  EXPECT_EQ(coins_, (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(p->Coins(), 0);
  // The default is -1, so a key missing from the file cannot pass for a saved 0.
  EXPECT_EQ(Prefs::Load("store-prefs", false)->Get<int32_t>("coins", -1), 0) << "saved at once";
}

TEST_F(PreferencesTest, VolumesAnnounceOnlyChanges) {
  Preferences* p = Make();
  p->SetMusicVolume(p->MusicVolume());
  EXPECT_EQ(volumeEvents_, 0);
  p->SetMusicVolume(0.5f);
  EXPECT_EQ(volumeEvents_, 1);
  EXPECT_FLOAT_EQ(p->MusicVolume(), 0.5f);
  p->SetSoundFXVolume(0.25f);
  p->SetSoundFXVolume(1.0f);
  // One event for 0.5, one for 0.25 and one for 1.0 make three.
  EXPECT_EQ(volumeEvents_, 3);
  // Compared before clamping: 1.5 over a stored 1 stores 1 and still announces.
  p->SetSoundFXVolume(1.5f);
  EXPECT_FLOAT_EQ(p->SoundFXVolume(), 1.0f);
  EXPECT_EQ(volumeEvents_, 4);
}

TEST_F(PreferencesTest, BadgeAndBookTypeStoreOnlyChanges) {
  Preferences* p = Make();
  p->SetBadgeCount(2);
  EXPECT_EQ(p->BadgeCount(), 2);
  EXPECT_FALSE(Prefs::Load("store-prefs", false)->HasKey("badge_count")) << "stored, not saved";
  p->Save();
  EXPECT_EQ(Prefs::Load("store-prefs", false)->Get<int32_t>("badge_count", 0), 2);
  EXPECT_EQ(p->BookType(), 0);
  p->SetBookType(0);
  p->SetBookType(2);
  p->SetBookType(2);
  EXPECT_EQ(bookTypeEvents_, 1);
  // The book type 2 was never saved, so a restart brings back 0.
  Restart();
  EXPECT_EQ(Make()->BookType(), 0);
}

}  // namespace
}  // namespace ServicesTest
