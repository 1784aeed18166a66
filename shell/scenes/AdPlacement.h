#pragma once
// The cross-promotion in the main scene: the advertising controller and the install tracker
// on one object that outlives scene loads, the featured title's offer state, and on a canvas
// of their own just below the shell's popups the cross-promotion button, the featured title's
// corner button and banners, and the store link behind the parents' gate.
//
// Every advertising key's document lies under one address: address + "/" + key + ".json".

#include <string>

namespace Engine {
class Canvas;
}
namespace NuvoraCore::Advertising {
class AdButton;
class AdController;
class AdvertisingInstallApps;
}  // namespace NuvoraCore::Advertising
namespace Scripts::Advertising {
class AdBannersPopupLoader;
class AdButtonQZB;
class GoToStore;
class PreOrderQZBRelease;
}  // namespace Scripts::Advertising

namespace AdPlacement {

// The cross-promotion button's list, the featured title's offer and its pre-order.
inline constexpr const char* kAppsKey = "apps";
inline constexpr const char* kOfferKey = "offer";
inline constexpr const char* kPreOrderKey = "preorder";

// The document of a key under the documents' address (a trailing slash is allowed).
std::string DocumentUrl(const std::string& address, const std::string& key);

// Registers the packaged banner templates "QZBOfferPopup" and "QZBPreorderPopup".
void RegisterBannerTemplates();

// What Create made; every member is null when nothing was made. The controller, tracker and
// offer state are those of an earlier main scene when one already runs.
struct Placed {
  NuvoraCore::Advertising::AdController* controller = nullptr;
  NuvoraCore::Advertising::AdvertisingInstallApps* tracker = nullptr;
  Scripts::Advertising::PreOrderQZBRelease* offerState = nullptr;
  Engine::Canvas* canvas = nullptr;
  NuvoraCore::Advertising::AdButton* button = nullptr;
  Scripts::Advertising::AdBannersPopupLoader* loader = nullptr;
  Scripts::Advertising::AdButtonQZB* cornerButton = nullptr;
  Scripts::Advertising::GoToStore* storeLink = nullptr;
};

// Creates the promotion in the active scene. Nothing without a documents' address.
Placed Create(const std::string& documentsAddress);

}  // namespace AdPlacement
