/*
 * Builds the cross-promotion's objects in code and wires them together. Create makes nothing for
 * an empty address; otherwise it registers the banner templates, gets the services, then builds a
 * canvas with the two buttons, the banners' parent, the loader and the store link. The services
 * are reused across calls through the persistent container's static instance, while the canvas and
 * all on it are made anew each time. Objects that need settings are filled in while inactive and
 * switched on afterwards, and tap handlers hold weak references that they check when the tap
 * comes.
 */
#include "shell/scenes/AdPlacement.h"

#include <functional>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/text/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "services/connectivity/InternetChecker.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/BasePopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/ui/AdBannerQZB.h"
#include "shell/ui/AdBannersPopupLoader.h"
#include "shell/ui/AdButton.h"
#include "shell/ui/AdButtonTapEvent.h"
#include "shell/ui/BannerButtonController.h"
#include "shell/ui/GoToStore.h"
#include "store/ads/AdController.h"
#include "store/ads/AdvertisingInstallApps.h"
#include "store/ads/AdvertisingPersistentContainer.h"
#include "store/ads/PreOrderQZBRelease.h"

namespace AdPlacement {
namespace {

using Engine::Color;
using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;
using NuvoraCore::Advertising::AdButton;
using NuvoraCore::Advertising::AdController;
using NuvoraCore::Advertising::AdJsonProperty;
using NuvoraCore::Advertising::AdvertisingInstallApps;
using NuvoraCore::Advertising::AdvertisingPersistentContainer;
using Scripts::Advertising::AdBannerQZB;
using Scripts::Advertising::AdBannersPopupLoader;
using Scripts::Advertising::AdButtonQZB;
using Scripts::Advertising::PreOrderQZBRelease;

// Below the shell's own canvas: its gate, alerts and loading overlay cover the promotion.
constexpr int kSortingOrder = ShellUIFactory::kSortingOrder - 1;

// The cross-promotion button sits in the main menu's top right corner and hides past the
// right edge; the featured title's button hides above the top edge (its x is set per menu).
// A button takes its picture's size, so the hiding places leave room for large pictures.
const Vector2 kButtonShown(-220.0f, -220.0f);
// Positions are measured from the anchored corner to the button's centre, because Rect sets a
// centred pivot. At x = 700 a picture up to 1400 wide stays wholly past the right edge.
const Vector2 kButtonHidden(700.0f, -220.0f);
const Vector2 kCornerShown(0.0f, -180.0f);
// With the centre 600 above the top edge, a picture up to 1200 high is out of sight.
const Vector2 kCornerHidden(0.0f, 600.0f);
const Vector2 kBannerSize(1600.0f, 1040.0f);

// A rectangle under parent, anchored at `anchor` of it.
RectTransform* Rect(const char* name, Engine::Transform* parent, Vector2 anchor, Vector2 size, Vector2 at = {}) {
  GameObject* go = GameObject::Create<RectTransform>(name, parent);
  go->SetLayer(parent->gameObject()->layer());
  auto* rect = static_cast<RectTransform*>(go->transform());
  // Both anchors are one point, so the size delta below is the plain width and height. FullScreen
  // depends on being able to replace these anchors afterwards.
  rect->SetAnchors(anchor, anchor);
  rect->SetPivot(Vector2(0.5f, 0.5f));
  rect->SetSizeDelta(size);
  rect->SetAnchoredPosition(at);
  return rect;
}

// Starts as a centred Rect of no size, then spreads the anchors to the parent's opposite corners,
// so the rectangle follows the parent's size. The parent must not be null, since Rect reads its
// layer.
RectTransform* FullScreen(const char* name, Engine::Transform* parent) {
  RectTransform* rect = Rect(name, parent, Vector2(0.5f, 0.5f), {});
  rect->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  rect->FillParent();
  return rect;
}

// With `hit` true the image catches taps even when nothing handles them; the banner's dimming and
// its content panel use this to keep taps from what lies below.
Engine::UI::Image* Fill(RectTransform* rect, const Color& color, bool hit) {
  auto* image = rect->gameObject()->AddComponent<Engine::UI::Image>();
  image->SetColor(color);
  image->SetRaycastTarget(hit);
  return image;
}

// The text is no raycast target, so a tap on it reaches the button face under it. Without a
// default font the component keeps the font it was made with.
Engine::Text* Label(RectTransform* rect, int fontSize) {
  auto* label = rect->gameObject()->AddComponent<Engine::Text>();
  if (auto font = Engine::Font::Default()) label->SetFont(font);
  label->SetFontSize(fontSize);
  label->SetAlignment(Engine::TextAnchor::MiddleCenter);
  label->SetColor(Color::white);
  label->SetRaycastTarget(false);
  return label;
}

// A banner template: a shell popup holding the title's picture, a button that opens its store
// page (a pressed face while held) with the picture's label, and a close button.
GameObject* MakeBanner(const char* name, Engine::Transform* parent) {
  RectTransform* root = FullScreen(name, parent);
  // Switched off before any component is added, and returned that way: showing the banner is left
  // to the caller.
  root->gameObject()->SetActive(false);
  Engine::UI::Image* dim = Fill(FullScreen("FadeScreen", root), Color(0, 0, 0, 0.6f), true);
  auto* fade = dim->gameObject()->AddComponent<Engine::CanvasGroup>();
  // The group's alpha multiplies the image's own 0.6, so a group alpha of 0.5 dims by 0.3 and the
  // starting 0 does not dim at all.
  fade->SetAlpha(0.0f);
  RectTransform* content = Rect("Content", root, Vector2(0.5f, 0.5f), kBannerSize);
  Fill(content, Color(0.98f, 0.95f, 0.86f, 1.0f), true);
  // The picture is 1560 by 800 and spans y from -310 to 490 in a panel that reaches from -520 to
  // 520. That leaves 45 units above the button, whose top edge is at -430 + 75 = -355.
  RectTransform* picture = Rect("Picture", content, Vector2(0.5f, 0.5f), kBannerSize - Vector2(40, 240), {0, 90});
  auto* raw = picture->gameObject()->AddComponent<Engine::RawImage>();

  RectTransform* buttonRect = Rect("Button", content, Vector2(0.5f, 0.5f), {560, 150}, {0, -430});
  Engine::UI::Image* face = Fill(buttonRect, Color(0.30f, 0.62f, 0.93f, 1.0f), true);
  Engine::UI::Image* pressed =
      Fill(Rect("Pressed", buttonRect, Vector2(0.5f, 0.5f), {560, 150}), Color(0.20f, 0.45f, 0.72f, 1.0f), true);
  // The pressed face covers the normal one exactly, so it has to start disabled. The label is
  // created after it and therefore stays on top of both.
  pressed->SetEnabled(false);
  Engine::Text* label = Label(Rect("Label", buttonRect, Vector2(0.5f, 0.5f), {540, 140}), 64);

  auto* banner = root->gameObject()->AddComponent<AdBannerQZB>();
  banner->fadeScreen = fade;
  banner->content = content;
  banner->rawImage = raw;
  banner->mainButtonImage = face;
  banner->buttonText = label;
  // The hiding place is the banner component's own default, so this can only run once the
  // component exists. Picture, button and close button are children of the content and move with
  // it.
  content->SetAnchoredPosition(Vector2(banner->_hidePosition.x, banner->_hidePosition.y));
  auto* press = buttonRect->gameObject()->AddComponent<Scripts::Advertising::BannerButtonController>();
  press->mainImage = face;
  press->pressedImage = pressed;
  press->adBannerQzb = banner;

  // The centre is at (760, 480), so the 120-unit square reaches 820 and 540, 20 units beyond the
  // panel's right and top edges.
  RectTransform* closeRect =
      Rect("Close", content, Vector2(0.5f, 0.5f), {120, 120}, {kBannerSize.x / 2 - 40, kBannerSize.y / 2 - 40});
  Fill(closeRect, Color(0.90f, 0.36f, 0.32f, 1.0f), true);
  Label(Rect("Label", closeRect, Vector2(0.5f, 0.5f), {120, 120}), 64)->SetText("X");
  Engine::Ref<AdBannerQZB> ref(banner);
  closeRect->gameObject()->AddComponent<Engine::Button>()->onClick().Add(banner, [ref] {
    if (AdBannerQZB* b = ref.Get()) b->Hide();
  });
  return root->gameObject();
}

// Both platforms get the same address, so one document has to serve both. The key names the
// document and is also the property read from it.
AdJsonProperty Source(const std::string& address, const char* key) {
  AdJsonProperty source;
  source.jsonPropertyKey = {key};
  source.urlJsonAndroid = DocumentUrl(address, key);
  source.urlJsonIos = source.urlJsonAndroid;
  return source;
}

// The controller, the tracker and the offer state, once per run.
void MakeServices(const std::string& address, Placed& placed) {
  // On this path `address` is not used: a later call with another address keeps the sources of the
  // first. The three components are looked up on the container's own object, so they must stay
  // together there.
  if (AdvertisingPersistentContainer* kept = AdvertisingPersistentContainer::_instance.Get()) {
    placed.controller = kept->gameObject()->GetComponent<AdController>();
    placed.tracker = kept->gameObject()->GetComponent<AdvertisingInstallApps>();
    placed.offerState = kept->gameObject()->GetComponent<PreOrderQZBRelease>();
    return;
  }
  GameObject* go = GameObject::Create("Advertising");
  // Inactive until the sources, the keys and the start flag are set; switched on earlier, the
  // components could start without them.
  go->SetActive(false);
  go->AddComponent<AdvertisingPersistentContainer>();
  placed.controller = go->AddComponent<AdController>();
  // The button's key and the offer state's two keys are all among these sources. A new key needs
  // an entry here before a component can rely on it.
  placed.controller->adJsonProperties = {Source(address, kAppsKey), Source(address, kOfferKey),
                                         Source(address, kPreOrderKey)};
  placed.controller->_initOnStart = true;
  placed.tracker = go->AddComponent<AdvertisingInstallApps>();
  placed.offerState = go->AddComponent<PreOrderQZBRelease>();
  placed.offerState->jsonKeyOfferQzb = {kOfferKey};
  placed.offerState->jsonKeyPreOrder = {kPreOrderKey};
  go->SetActive(true);
}

// A picture at a corner of the canvas that takes taps; inactive until its view is set on it.
struct Tappable {
  // Both pointers belong to one object and serve only while it is being wired; the tap handlers
  // capture references of their own.
  RectTransform* rect;
  Engine::RawImage* picture;
};

// The 256 by 256 size is only a starting value. The object waits at its hiding place, and each
// caller decides whether to switch it on.
Tappable MakeTappable(const char* name, Engine::Transform* canvas, Vector2 corner, Vector2 hidden) {
  RectTransform* rect = Rect(name, canvas, corner, {256, 256}, hidden);
  rect->gameObject()->SetActive(false);
  return {rect, rect->gameObject()->AddComponent<Engine::RawImage>()};
}

// Call it once for each Tappable, as every call adds another Button component. `owner` is the
// object the subscription is tied to.
void OnTap(const Tappable& t, const Engine::Object* owner, std::function<void()> handler) {
  auto* tap = t.rect->gameObject()->AddComponent<Engine::Button>();
  tap->SetTargetGraphic(t.picture);
  tap->onClick().Add(owner, std::move(handler));
}

AdButton* MakeButton(Engine::Transform* canvas) {
  const Tappable t = MakeTappable("AdButton", canvas, Vector2(1, 1), kButtonHidden);
  auto* button = t.rect->gameObject()->AddComponent<AdButton>();
  button->jsonPropertyKey = {kAppsKey};
  button->_rawImage = t.picture;
  button->_rectTransform = t.rect;
  button->_showPosition = kButtonShown;
  auto* taps = t.rect->gameObject()->AddComponent<Scripts::Advertising::AdButtonTapEvent>();
  Engine::Ref<AdButton> ref(button);
  Engine::Ref<Scripts::Advertising::AdButtonTapEvent> tapRef(taps);
  OnTap(t, button, [ref, tapRef] {
    AdButton* b = ref.Get();
    if (!b) return;
    // The tap's scene goes to the store link before the store page is asked for.
    if (auto* e = tapRef.Get()) e->OnTapButton(b);
    // Still reached when the tap event component is gone; only a missing button ends the tap
    // early.
    b->TryGoToStore();
  });
  // Last, after the fields and the tap handler are in place.
  t.rect->gameObject()->SetActive(true);
  return button;
}

// Stays inactive until the featured title is set up.
AdButtonQZB* MakeCornerButton(Engine::Transform* canvas) {
  // Anchored at the top left corner. The two positions differ only in y, so the button slides 780
  // units straight down from 600 to -180.
  const Tappable t = MakeTappable("AdButtonQZB", canvas, Vector2(0, 1), kCornerHidden);
  auto* corner = t.rect->gameObject()->AddComponent<AdButtonQZB>();
  corner->_rawImage = t.picture;
  corner->_rectTransform = t.rect;
  corner->_showPosition = kCornerShown;
  corner->_hidePosition = kCornerHidden;
  Engine::Ref<AdButtonQZB> ref(corner);
  // A tap opens the title's banner and not the store; the store is reached from the banner's own
  // button.
  OnTap(t, corner, [ref] {
    if (AdButtonQZB* c = ref.Get()) c->OpenADPopup();
  });
  return corner;
}

Scripts::Advertising::GoToStore* MakeStoreLink(Engine::Transform* canvas) {
  GameObject* go = GameObject::Create("GoToStore", canvas);
  go->SetActive(false);
  auto* link = go->AddComponent<Scripts::Advertising::GoToStore>();
  // The main scene's gate; without one the promotion brings its own, never opening past none.
  link->parentalGateScreen = GameObject::FindObjectOfType<VodoZadud::ParentGateNumbers>(true);
  // The search also covers inactive objects, so a gate that is merely hidden is reused and not
  // doubled. The connection alert, in contrast, is always a new one on this canvas.
  if (!link->parentalGateScreen) link->parentalGateScreen = ShellUIFactory::CreateParentGate(canvas);
  link->connectionAlertScreen = ShellUIFactory::CreateConnectionErrorPopup(canvas);
  go->SetActive(true);
  return link;
}

}  // namespace

std::string DocumentUrl(const std::string& address, const std::string& key) {
  // "docs" and "docs/" both give "docs/offer.json" for the key "offer". Only one slash is looked
  // at, so "docs//" keeps both of its own.
  const bool slash = !address.empty() && address.back() == '/';
  return address + (slash ? "" : "/") + key + ".json";
}

void RegisterBannerTemplates() {
  // Assigning by name makes a repeated call replace the entries instead of adding to them. No
  // banner is built until a factory is called, and a factory keeps only the pointer to its name,
  // so that text must outlive it.
  for (const char* name : {AdBannersPopupLoader::ADOfferPopupName, AdBannersPopupLoader::ADPreorderPopupName})
    AdBannersPopupLoader::Templates()[std::string(AdBannersPopupLoader::TemplateFolder) + name] =
        [name](Engine::Transform* parent) { return MakeBanner(name, parent); };
}

Placed Create(const std::string& documentsAddress) {
  Placed placed;
  if (documentsAddress.empty()) return placed;
  // Only a warning: the whole promotion is still built.
  if (NuvoraCore::Utils::InternetConnection::InternetChecker::Google204.empty())
    Engine::Log::Warning("advertising: no connectivity probe is set; the documents wait until one answers");
  RegisterBannerTemplates();
  MakeServices(documentsAddress, placed);

  placed.canvas = ShellUIFactory::CreateCanvas("AdCanvas", kSortingOrder);
  Engine::Transform* canvas = placed.canvas->transform();
  placed.button = MakeButton(canvas);
  placed.cornerButton = MakeCornerButton(canvas);
  // Banners come above both buttons.
  RectTransform* banners = FullScreen("AdBanners", canvas);
  // The loader needs the corner button and the banners' parent, so both are made before it and it
  // is switched on last.
  GameObject* loaderObject = GameObject::Create("AdBannersPopupLoader", canvas);
  loaderObject->SetActive(false);
  placed.loader = loaderObject->AddComponent<AdBannersPopupLoader>();
  placed.loader->pullingParent = banners;
  placed.loader->adButtonQzb = placed.cornerButton;
  loaderObject->SetActive(true);
  // Made last, so that a gate or an alert created on this canvas comes above the banners.
  placed.storeLink = MakeStoreLink(canvas);
  return placed;
}

}  // namespace AdPlacement
