/*
 * Builds the shell's user interface in code: the canvas, the popups, the full-screen covers, the
 * progress bar, the spinner and the rate and user-id parts. Small local helpers stack up from a
 * bare rectangle to an image or text, then a panel or button, then a popup frame. The public
 * methods combine them, hand the finished pieces to a behaviour component through its fields, and
 * connect taps to that component's methods. Popups and covers are returned inactive, so their
 * owner must show them. The only state kept between calls is the pair of shell pictures. Some
 * parts build on others: the privacy texts need a finished alert window, and the rate manager
 * takes its button and popup.
 */
#include "shell/ShellUIFactory.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Sprite.h"
#include "engine/platform/Localization.h"
#include "engine/text/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/popups/AlertPopup.h"
#include "shell/popups/BasePopup.h"
#include "shell/ui/BaseUIElement.h"
#include "shell/popups/ExitPopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/popups/ParentsGatePopup.h"
#include "shell/popups/RatePopup.h"
#include "shell/popups/SettingsPopup.h"
#include "shell/popups/WindowBase.h"
#include "shell/ui/LoadingScreen.h"
#include "shell/ui/LoadingScreenVeru.h"
#include "shell/ui/Preloader.h"
#include "shell/ui/PrivacyPolicyAlert.h"
#include "shell/ui/ProgressBar.h"
#include "shell/ui/RateManager.h"
#include "shell/ui/ShellComponents.h"
#include "shell/ui/UIController.h"
#include "shell/ui/UIUserID.h"

namespace {

using Engine::Color;
using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;

// Colours of the shell's panels.
const Color kBackdrop(0.0f, 0.0f, 0.0f, 0.6f);
// Face colour of a framed panel; MakePanel lays it over the edge colour.
const Color kPanel(0.98f, 0.95f, 0.86f, 1.0f);
const Color kPanelEdge(0.36f, 0.25f, 0.55f, 1.0f);
const Color kButton(0.30f, 0.62f, 0.93f, 1.0f);
const Color kCloseButton(0.90f, 0.36f, 0.32f, 1.0f);
// Default text colour of MakeText, meant for the light panel face. Text on buttons and dark covers
// passes white instead.
const Color kInk(0.20f, 0.16f, 0.30f, 1.0f);

// Looks the term up once, while the interface is being built. The result is stored as plain text,
// so a label made with it keeps that wording if the language changes later.
std::string Term(const char* term) { return Engine::Localization::Instance().Translate(term); }

// The shell's pictures, loaded once per app; a missing picture leaves plain rectangles.
struct ShellSprites {
  // Tells "not loaded yet" from "loaded but missing", since both leave the pointers null.
  bool tried = false;
  std::shared_ptr<Engine::Sprite> panel;
  std::shared_ptr<Engine::Sprite> dot;
};

// Reads and decodes one picture into a sprite with a centred pivot. The border is the same on all
// four sides and marks the corners that nine-slicing keeps; 0 means no slicing. Returns null after
// logging when the file can't be read or decoded, so callers must test the result.
std::shared_ptr<Engine::Sprite> LoadSprite(const std::string& file, float border) {
  const std::string path = Engine::Folders::resourcesPath() + "/textures/shell/" + file;
  std::string error;
  auto bytes = Engine::Files::ReadAll(path, &error);
  // The 2 by 2 size is only a starting point. The real width and height are read further down,
  // after LoadImage has decoded the file.
  auto texture = Engine::Texture2D::Create(2, 2, Engine::TextureFormat::RGBA32);
  if (!bytes || !texture->LoadImage(*bytes)) {
    // A reason is added only when ReadAll supplied one; a failed decode has no text of its own
    // here.
    Engine::Log::Error("ShellUIFactory: cannot load " + path + (error.empty() ? std::string() : ": " + error));
    return nullptr;
  }
  texture->SetName(file);
  const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  return Engine::Sprite::Create(texture, Engine::Rect(0, 0, w, h), Vector2(0.5f, 0.5f), 100.0f,
                                Engine::Vector4(border, border, border, border));
}

// Returns the current app's picture slot and fills it on first use. It needs a current app, and
// either pointer in the result may be null.
ShellSprites& Sprites() {
  auto& slot = Engine::App::RequireCurrent().Get<ShellSprites>();
  if (!slot.tried) {
    // Set before loading, so a missing file is logged once and not read again for every panel and
    // button.
    slot.tried = true;
    slot.panel = LoadSprite("panel.png", 28.0f);
    slot.dot = LoadSprite("dot.png", 0.0f);
  }
  return slot;
}

// Rounded corners for panels and buttons: the nine-slice picture, its corners at half size.
void Round(Engine::UI::Image* image) {
  // Without the picture the image keeps its plain, unsliced look and nothing else changes.
  if (auto sprite = Sprites().panel) {
    image->SetSprite(sprite);
    image->SetType(Engine::UI::Image::Type::Sliced);
    image->SetPixelsPerUnitMultiplier(0.5f);
  }
}

// Base of nearly everything built here. Anchors and pivot sit in the middle, so the position is
// the offset of this rectangle's centre from the parent's centre and the size is absolute. For
// example, {0, 320} in an 860-high panel lies 110 below its top edge. Callers that want stretching
// or a corner change the anchors afterwards.
RectTransform* MakeRect(const std::string& name, Engine::Transform* parent, Vector2 size = {0, 0},
                        Vector2 position = {0, 0}) {
  GameObject* go = GameObject::Create<RectTransform>(name, parent);
  // A new object doesn't take its parent's layer by itself here, so it is copied; the parent may
  // be null.
  if (parent) go->SetLayer(parent->gameObject()->layer());
  // The cast holds because the object was created with a RectTransform.
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
  rt->SetPivot(Vector2(0.5f, 0.5f));
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

// Makes a plain coloured rectangle that ignores taps. Callers whose image must catch them, such as
// panels, buttons and covers, turn the raycast target on again.
Engine::UI::Image* MakeImage(const std::string& name, Engine::Transform* parent, const Color& color, Vector2 size,
                             Vector2 position = {0, 0}) {
  RectTransform* rt = MakeRect(name, parent, size, position);
  auto* image = rt->gameObject()->AddComponent<Engine::UI::Image>();
  image->SetColor(color);
  image->SetRaycastTarget(false);
  return image;
}

Engine::Text* MakeText(const std::string& name, Engine::Transform* parent, const std::string& text, int fontSize,
                       Vector2 size, Vector2 position = {0, 0}, const Color& color = kInk) {
  RectTransform* rt = MakeRect(name, parent, size, position);
  auto* label = rt->gameObject()->AddComponent<Engine::Text>();
  // With no default font the label is still created, just without a font set.
  if (auto font = Engine::Font::Default()) label->SetFont(font);
  label->SetFontSize(fontSize);
  label->SetAlignment(Engine::TextAnchor::MiddleCenter);
  label->SetColor(color);
  // A label lies on top of its button's face, so it must not take the tap meant for the face.
  label->SetRaycastTarget(false);
  label->SetText(text);
  return label;
}

// A framed panel: the edge colour shows as a border around the face.
RectTransform* MakePanel(const std::string& name, Engine::Transform* parent, Vector2 size) {
  // The edge image is the panel itself and the face is its first child. The face is 24 smaller
  // each way, which leaves a 12-wide border: a 1280 by 860 panel gets a 1256 by 836 face. Content
  // added to the returned rectangle comes after the face and is drawn over it.
  Engine::UI::Image* edge = MakeImage(name, parent, kPanelEdge, size);
  // The panel takes taps itself, so one that misses its buttons goes no further.
  edge->SetRaycastTarget(true);
  Round(edge);
  Round(MakeImage("Face", edge->transform(), kPanel, Vector2(size.x - 24.0f, size.y - 24.0f)));
  return edge->rectTransform();
}

// Makes a coloured face that takes the taps, with a white label of the same size centred on it.
// The label is handed back through labelOut only when the caller asks, for text that is changed
// later.
Engine::Button* MakeButton(const std::string& name, Engine::Transform* parent, Vector2 size, Vector2 position,
                           const Color& color, const std::string& label, int fontSize,
                           Engine::Text** labelOut = nullptr) {
  Engine::UI::Image* face = MakeImage(name, parent, color, size, position);
  face->SetRaycastTarget(true);
  Round(face);
  auto* button = face->gameObject()->AddComponent<Engine::Button>();
  button->SetTargetGraphic(face);
  Engine::Text* text = MakeText("Label", face->transform(), label, fontSize, size, {0, 0}, Color::white);
  if (labelOut) *labelOut = text;
  return button;
}

// The common frame of a store popup: a full-screen object holding the backdrop and the panel.
struct PopupFrame {
  // Plain pointers into the object tree; the frame owns nothing and only carries them from
  // MakePopupFrame to the code that adds the behaviour.
  GameObject* root = nullptr;
  Engine::CanvasGroup* backdrop = nullptr;
  RectTransform* panel = nullptr;
};

// Stretches the root over the canvas, then adds the backdrop and the panel in that order, so the
// panel is drawn above the dimming. The root is still active on return; each caller must
// deactivate it.
PopupFrame MakePopupFrame(const std::string& name, Engine::Transform* canvas, Vector2 panelSize) {
  PopupFrame f;
  RectTransform* root = MakeRect(name, canvas);
  root->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  root->FillParent();
  f.root = root->gameObject();
  Engine::UI::Image* dim = MakeImage("FadeScreen", root, kBackdrop, {0, 0});
  dim->rectTransform()->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  dim->rectTransform()->FillParent();
  // The backdrop keeps taps from what lies below.
  dim->SetRaycastTarget(true);
  f.backdrop = dim->gameObject()->AddComponent<Engine::CanvasGroup>();
  // Starts clear. The group is given to the popup as its fadeScreen, and the panel is a sibling of
  // the backdrop, so fading one does not fade the other.
  f.backdrop->SetAlpha(0.0f);
  f.panel = MakePanel("Content", root, panelSize);
  return f;
}

template <class Popup>
Popup* StorePopup(const PopupFrame& f) {
  // The component is added while the root is still active and gets its references afterwards. A
  // popup whose OnEnable already uses its fields needs the root deactivated first, as
  // CreateParentGate does.
  auto* popup = f.root->AddComponent<Popup>();
  popup->fadeScreen = f.backdrop;
  popup->content = f.panel;
  // Parks the panel where the popup itself says it hides, so the first showing starts from the
  // same place as later ones.
  f.panel->SetLocalPosition(popup->hidePosition);
  f.root->SetActive(false);
  return popup;
}

// Puts the button's centre 40 inside the panel's top right corner. As the button is 120 wide, it
// sticks out by 20: in a 1280 by 860 panel the centre is at (600, 390) and the right side reaches
// 660, past the edge at 640.
Engine::Button* CloseButton(Engine::Transform* panel, Vector2 panelSize) {
  return MakeButton("Close", panel, {120, 120}, {panelSize.x / 2 - 40, panelSize.y / 2 - 40}, kCloseButton, "X", 64);
}

// A full-screen cover with a spinner, faded by its overlay behaviour; starts hidden.
template <class Screen>
Screen* CoverScreen(const std::string& name, Engine::Transform* canvas, const Color& color) {
  // The cover takes taps while it is shown, so the interface below can't be used. Screen must have
  // a canvasGroup field.
  Engine::UI::Image* cover = MakeImage(name, canvas, color, {0, 0});
  cover->rectTransform()->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  cover->rectTransform()->FillParent();
  cover->SetRaycastTarget(true);
  GameObject* go = cover->gameObject();
  auto* group = go->AddComponent<Engine::CanvasGroup>();
  group->SetAlpha(0.0f);
  // The spinner is a child of the cover, so the cover's group fades both together.
  ShellUIFactory::CreatePreloader(cover->transform());
  auto* screen = go->AddComponent<Screen>();
  screen->canvasGroup = group;
  go->SetActive(false);
  return screen;
}

}  // namespace

Engine::RectTransform* ShellUIFactory::CreateRect(const std::string& name, Engine::Transform* parent, Vector2 size,
                                                  Vector2 position) {
  return MakeRect(name, parent, size, position);
}

Engine::Text* ShellUIFactory::CreateLabel(const std::string& name, Engine::Transform* parent, const std::string& text,
                                          int fontSize, Vector2 size, Vector2 position, const Color& color) {
  return MakeText(name, parent, text, fontSize, size, position, color);
}

// Makes an overlay canvas that scales by screen height alone, because the width-or-height match is
// 1. A screen twice as high as the reference draws everything at double size, whatever its width;
// a narrower one shows less at the sides. Parts built under the canvas copy its layer through
// MakeRect.
Engine::Canvas* ShellUIFactory::CreateCanvas(const std::string& name, int sortingOrder, Engine::Transform* parent) {
  GameObject* go = GameObject::Create<RectTransform>(name, parent);
  auto* canvas = go->AddComponent<Engine::Canvas>();
  canvas->SetRenderMode(Engine::RenderMode::ScreenSpaceOverlay);
  canvas->SetSortingOrder(sortingOrder);
  auto* scaler = go->AddComponent<Engine::CanvasScaler>();
  scaler->SetUiScaleMode(Engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler->SetReferenceResolution(Vector2(kReferenceWidth, kReferenceHeight));
  scaler->SetScreenMatchMode(Engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
  scaler->SetMatchWidthOrHeight(1.0f);
  go->AddComponent<Engine::GraphicRaycaster>();
  return canvas;
}

// Builds the question with three possible answers. The texts start empty because the gate fills
// them through its references.
VodoZadud::ParentGateNumbers* ShellUIFactory::CreateParentGate(Engine::Transform* canvas) {
  const Vector2 size(1280, 860);
  PopupFrame f = MakePopupFrame("ParentGateNumbers", canvas, size);
  MakeText("Title", f.panel, Term("parents_gate_title"), 56, {1180, 110}, {0, 320});
  Engine::Text* question = MakeText("Question", f.panel, "", 150, {1000, 200}, {0, 120});
  // The gate's own OnEnable asks the first question, so it is added after its references.
  f.root->SetActive(false);
  auto* gate = f.root->AddComponent<VodoZadud::ParentGateNumbers>();
  gate->fadeScreen = f.backdrop;
  gate->content = f.panel;
  gate->_questionText = question;
  // Centres of the answer buttons; with buttons 300 wide this leaves gaps of 80.
  const float xs[3] = {-380.0f, 0.0f, 380.0f};
  // The handlers below outlive this call, so they hold Refs by value and do nothing once Get
  // returns null.
  Engine::Ref<VodoZadud::ParentGateNumbers> ref(gate);
  for (int i = 0; i < 3; ++i) {
    Engine::Text* label = nullptr;
    Engine::Button* b =
        MakeButton("Answer" + std::to_string(i), f.panel, {300, 220}, {xs[i], -180}, kButton, "", 110, &label);
    gate->_answerTexts[static_cast<std::size_t>(i)] = label;
    Engine::Ref<Engine::Text> l(label);
    // The tap reads the label's text at that moment instead of remembering an answer, so the gate
    // can put new numbers on the same buttons for every question.
    b->onClick().Add(gate, [ref, l] {
      VodoZadud::ParentGateNumbers* g = ref.Get();
      Engine::Text* t = l.Get();
      if (g && t) g->CheckAnswer(t->text());
    });
  }
  CloseButton(f.panel, size)->onClick().Add(gate, [ref] {
    // Leaving by the close button has its own method on this gate; the other popups here call
    // plain Hide.
    if (auto* g = ref.Get()) g->HideFromClose();
  });
  f.panel->SetLocalPosition(gate->hidePosition);
  return gate;
}

// Builds a gate where the answer is typed on a ten-key pad. Each key passes its digit to the
// popup, which has the text that shows the typed answer.
VodoZadud::ParentsGatePopup* ShellUIFactory::CreateKeypadGate(Engine::Transform* canvas) {
  const Vector2 size(1400, 1200);
  PopupFrame f = MakePopupFrame("ParentsGatePopup", canvas, size);
  Engine::Text* question = MakeText("Question", f.panel, "", 72, {1200, 140}, {0, 440});
  // Markup in the question is drawn as formatting, not as characters.
  question->SetSupportRichText(true);
  Engine::Text* typed = MakeText("Answer", f.panel, "", 96, {800, 140}, {0, 290});
  auto* gate = StorePopup<VodoZadud::ParentsGatePopup>(f);
  gate->questionText = question;
  gate->answerText = typed;
  Engine::Ref<VodoZadud::ParentsGatePopup> ref(gate);
  for (int d = 0; d <= 9; ++d) {
    // Keys 1-9 in three rows, 0 below the middle column.
    const int slot = d == 0 ? 10 : d - 1;
    // Column is slot % 3 and row is slot / 3, in whole numbers. Key 5 has slot 4, so column 1 and
    // row 1, at (0, -70). Key 0 has slot 10, so column 1 and row 3, at (0, -450).
    const Vector2 at(static_cast<float>(slot % 3 - 1) * 260.0f, 120.0f - static_cast<float>(slot / 3) * 190.0f);
    MakeButton("Key" + std::to_string(d), f.panel, {220, 160}, at, kButton, std::to_string(d), 90)
        ->onClick()
        .Add(gate, [ref, d] {
          if (auto* g = ref.Get()) g->PressedNumber(d);
        });
  }
  CloseButton(f.panel, size)->onClick().Add(gate, [ref] {
    if (auto* g = ref.Get()) g->Hide();
  });
  return gate;
}

// Title, message and button label are all left empty for the popup to fill, so one object can
// serve many alerts.
VodoZadud::AlertPopup* ShellUIFactory::CreateAlertPopup(Engine::Transform* canvas) {
  PopupFrame f = MakePopupFrame("AlertPopup", canvas, {1200, 760});
  Engine::Text* title = MakeText("Title", f.panel, "", 80, {1100, 140}, {0, 240});
  Engine::Text* message = MakeText("Message", f.panel, "", 56, {1050, 300}, {0, 20});
  Engine::Text* buttonLabel = nullptr;
  Engine::Button* button = MakeButton("Button", f.panel, {420, 150}, {0, -250}, kButton, "", 64, &buttonLabel);
  auto* popup = StorePopup<VodoZadud::AlertPopup>(f);
  popup->titleText = title;
  popup->messageText = message;
  popup->buttonText = buttonLabel;
  // The same backdrop group is given twice, as fadeScreen by StorePopup and as canvasGroup here;
  // changing its alpha through either field affects both.
  popup->canvasGroup = f.backdrop;
  popup->window = f.panel->gameObject();
  Engine::Ref<VodoZadud::AlertPopup> ref(popup);
  button->onClick().Add(popup, [ref] {
    if (auto* p = ref.Get()) p->OnButton();
  });
  return popup;
}

VodoZadud::SettingsPopup* ShellUIFactory::CreateSettingsPopup(Engine::Transform* canvas) {
  const Vector2 size(1300, 900);
  PopupFrame f = MakePopupFrame("SettingsPopup", canvas, size);
  MakeText("Title", f.panel, Term("settings_title"), 80, {1100, 140}, {0, 330});
  // Builds one labelled row. The label spans x from -580 to -180 and the bar from -120 to 520, and
  // the fill area is inset by 10 on each side of the bar.
  auto makeSlider = [&](const char* name, const char* term, float y) {
    MakeText(std::string(name) + "Label", f.panel, Term(term), 56, {400, 100}, {-380, y});
    RectTransform* bar = MakeRect(name, f.panel, {640, 60}, {200, y});
    MakeImage("Background", bar, Color(0, 0, 0, 0.25f), {640, 60});
    RectTransform* area = MakeRect("Fill Area", bar, {620, 40});
    Engine::UI::Image* fill = MakeImage("Fill", area, kButton, {0, 0});
    // Anchored to the left edge over the full height with no width of its own, so the fill is
    // empty until the slider stretches it.
    fill->rectTransform()->SetAnchors(Vector2(0, 0), Vector2(0, 1));
    auto* slider = bar->gameObject()->AddComponent<Engine::Slider>();
    slider->SetMinValue(0.0f);
    slider->SetMaxValue(1.0f);
    slider->SetDirection(Engine::Slider::Direction::LeftToRight);
    slider->SetFillRect(fill->rectTransform());
    return slider;
  };
  Engine::Slider* music = makeSlider("Music", "music_volume", 140);
  Engine::Slider* sfx = makeSlider("Effects", "sound_effects_volume", -20);
  Engine::Text* device = MakeText("DeviceId", f.panel, "", 36, {1100, 80}, {0, -300});
  // Deactivated before the component is added, unlike in StorePopup, so the popup is first enabled
  // with its sliders and text already set.
  f.root->SetActive(false);
  auto* popup = f.root->AddComponent<VodoZadud::SettingsPopup>();
  popup->fadeScreen = f.backdrop;
  popup->content = f.panel;
  popup->musicSlider = music;
  popup->sfxSlider = sfx;
  popup->deviceIdText = device;
  f.panel->SetLocalPosition(popup->hidePosition);
  Engine::Ref<VodoZadud::SettingsPopup> ref(popup);
  // The value from the slider is dropped because the popup holds the slider itself. The handlers
  // are added after the range is set, so that setup doesn't reach the popup.
  music->onValueChanged().Add(popup, [ref](float) {
    if (auto* p = ref.Get()) p->MusicVolumeChange();
  });
  sfx->onValueChanged().Add(popup, [ref](float) {
    if (auto* p = ref.Get()) p->SoundFXVolumeChange();
  });
  CloseButton(f.panel, size)->onClick().Add(popup, [ref] {
    if (auto* p = ref.Get()) p->Hide();
  });
  return popup;
}

// Has no close button: "Quit" and "Stay" are the two ways out, and staying just hides the popup.
VodoZadud::ExitPopup* ShellUIFactory::CreateExitPopup(Engine::Transform* canvas) {
  PopupFrame f = MakePopupFrame("ExitPopup", canvas, {1100, 640});
  MakeText("Title", f.panel, Term("exit_title"), 72, {1000, 200}, {0, 140});
  Engine::Button* yes = MakeButton("Quit", f.panel, {380, 150}, {-230, -170}, kCloseButton, Term("exit_yes"), 60);
  Engine::Button* no = MakeButton("Stay", f.panel, {380, 150}, {230, -170}, kButton, Term("exit_no"), 60);
  auto* popup = StorePopup<VodoZadud::ExitPopup>(f);
  Engine::Ref<VodoZadud::ExitPopup> ref(popup);
  yes->onClick().Add(popup, [ref] {
    if (auto* p = ref.Get()) p->Quit();
  });
  no->onClick().Add(popup, [ref] {
    if (auto* p = ref.Get()) p->Hide();
  });
  return popup;
}

ConnectionErrorPopup* ShellUIFactory::CreateConnectionErrorPopup(Engine::Transform* canvas) {
  PopupFrame f = MakePopupFrame("ConnectionErrorPopup", canvas, {1100, 640});
  MakeText("Title", f.panel, Term("connection_error"), 64, {1000, 260}, {0, 100});
  Engine::Button* ok = MakeButton("Ok", f.panel, {380, 150}, {0, -180}, kButton, Term("ok"), 60);
  auto* popup = f.root->AddComponent<ConnectionErrorPopup>();
  popup->fadeScreen = f.backdrop;
  popup->content = f.panel;
  // This popup names its hidden place _hidePosition and it is applied as an anchored position, so
  // StorePopup, which needs hidePosition, can't be used for it.
  f.panel->SetAnchoredPosition(Vector2(popup->_hidePosition.x, popup->_hidePosition.y));
  f.root->SetActive(false);
  Engine::Ref<ConnectionErrorPopup> ref(popup);
  ok->onClick().Add(popup, [ref] {
    if (auto* p = ref.Get()) p->Hide();
  });
  return popup;
}

// The window's content is a canvas group on the panel, not the panel's rectangle, so no hidden
// position is set. Both button labels are handed over as well, which lets the window replace the
// default wording.
VodoZadud::R3K::WindowAlert* ShellUIFactory::CreateWindowAlert(Engine::Transform* canvas) {
  PopupFrame f = MakePopupFrame("WindowAlert", canvas, {1400, 1000});
  auto* panelGroup = f.panel->gameObject()->AddComponent<Engine::CanvasGroup>();
  Engine::Text* windowTitle = MakeText("WindowTitle", f.panel, "", 72, {1250, 120}, {0, 380});
  Engine::Text* title = MakeText("Title", f.panel, "", 48, {1250, 520}, {0, 60});
  Engine::Text* okLabel = nullptr;
  Engine::Text* cancelLabel = nullptr;
  Engine::Button* ok = MakeButton("Ok", f.panel, {440, 150}, {260, -360}, kButton, Term("ok"), 56, &okLabel);
  Engine::Button* cancel =
      MakeButton("Cancel", f.panel, {440, 150}, {-260, -360}, kCloseButton, Term("cancel"), 56, &cancelLabel);
  f.root->SetActive(false);
  auto* window = f.root->AddComponent<VodoZadud::R3K::WindowAlert>();
  window->fadeScreen = f.backdrop;
  window->content = panelGroup;
  window->lblOk = okLabel;
  window->lblCancel = cancelLabel;
  window->lblTitle = title;
  window->lblWindowTitle = windowTitle;
  Engine::Ref<VodoZadud::R3K::WindowAlert> ref(window);
  ok->onClick().Add(window, [ref] {
    if (auto* w = ref.Get()) w->BtnOkClick();
  });
  cancel->onClick().Add(window, [ref] {
    if (auto* w = ref.Get()) w->BtnCancelClick();
  });
  return window;
}

// Turns a window from CreateWindowAlert into the privacy prompt. It adds a second component to the
// same root and shares the window's title, body and OK label with it. The window's content must be
// set, as it is used without a check.
PrivacyPolicyAlert* ShellUIFactory::CreatePrivacyTexts(VodoZadud::R3K::WindowAlert* window) {
  GameObject* root = window->gameObject();
  auto* content = static_cast<RectTransform*>(window->content->transform());
  auto* texts = root->AddComponent<PrivacyPolicyAlert>();
  texts->user_permission_title = window->lblWindowTitle;
  texts->user_permission_text = window->lblTitle;
  texts->privacypolicy_permission_button = window->lblOk;
  // The body moves up to make room for the links under it.
  if (Engine::Text* body = window->lblTitle.Get()) {
    auto* rt = static_cast<RectTransform*>(body->transform());
    // The body used to span y from -200 to 320; now it spans -90 to 310. The links are centred at
    // -195 and reach up to -145, so they no longer overlap it.
    rt->SetSizeDelta(Vector2(1250, 400));
    rt->SetAnchoredPosition(Vector2(0, 110));
  }
  Engine::Ref<PrivacyPolicyAlert> ref(texts);

  // A view of one text for when the page cannot be opened, over the whole prompt.
  auto offlineView = [&](const char* name, const char* titleTerm, const char* textTerm) {
    // Added to the root after the prompt's panel, so it is drawn above it. It starts hidden and
    // its own close button hides it again.
    RectTransform* view = MakePanel(name, root->transform(), {1300, 900});
    MakeText("Title", view, Term(titleTerm), 64, {1100, 120}, {0, 320});
    MakeText("Text", view, Term(textTerm), 48, {1150, 500}, {0, 0});
    Engine::Ref<GameObject> self(view->gameObject());
    CloseButton(view, {1300, 900})->onClick().Add(texts, [self] {
      if (GameObject* go = self.Get()) go->SetActive(false);
    });
    view->gameObject()->SetActive(false);
    return view->gameObject();
  };
  // A link: the label in the button colour on a clear face, fitted to its text.
  auto link = [&](const char* name, const char* term, float x, Engine::Ref<Engine::Text>& label,
                  Engine::Ref<Common::ButtonResizer>& resizer, void (PrivacyPolicyAlert::*open)()) {
    Engine::Text* text = nullptr;
    // The face is fully clear but is still a raycast target, so the link's whole rectangle takes
    // taps and not only its letters.
    Engine::Button* button =
        MakeButton(name, content, {600, 100}, {x, -195}, Color(0, 0, 0, 0), Term(term), 52, &text);
    // MakeButton writes labels in white, which would be hard to see on the light panel.
    text->SetColor(kButton);
    label = text;
    auto* fit = button->gameObject()->AddComponent<Common::ButtonResizer>();
    fit->text = text;
    fit->rect = static_cast<RectTransform*>(button->transform());
    fit->addedWidth = 60.0f;
    resizer = fit;
    // The method pointer is copied into the handler, so the same code serves both links and each
    // calls its own method.
    button->onClick().Add(texts, [ref, open] {
      if (PrivacyPolicyAlert* p = ref.Get()) (p->*open)();
    });
  };
  // Before fitting, the two links are 600 wide at -300 and 300, so they meet at the middle of the
  // panel without overlapping.
  link("TermsOfUse", "user_permission_terms_link", -300, texts->user_permission_terms_link,
       texts->TermsOfUseButtonResizer, &PrivacyPolicyAlert::OpenTermOfUse);
  link("PrivacyPolicy", "user_permission_privacy_link", 300, texts->user_permission_privacy_link,
       texts->PrivacyPolicyButtonResizer, &PrivacyPolicyAlert::OpenPrivacyOfPolicy);
  texts->termOfUseView = offlineView("TermsOfUseView", "user_permission_terms_link", "terms_of_use_offline");
  texts->privacyPolicyView =
      offlineView("PrivacyPolicyView", "user_permission_privacy_link", "privacy_policy_offline");
  return texts;
}

// An opaque cover in the same purple as the panel edge, so nothing shows through once it is fully
// faded in.
LoadingScreenVeru* ShellUIFactory::CreateLoadingScreen(Engine::Transform* canvas) {
  return CoverScreen<LoadingScreenVeru>("LoadingScreen", canvas, Color(0.36f, 0.25f, 0.55f, 1.0f));
}

// Half-clear black: the screen below stays visible but can't be tapped.
VodoZadud::Misc::LoadingScreen* ShellUIFactory::CreateProcessingScreen(Engine::Transform* canvas) {
  return CoverScreen<VodoZadud::Misc::LoadingScreen>("ProcessingScreen", canvas, Color(0, 0, 0, 0.5f));
}

// Builds a display-only bar with its percentage above it, placed 400 below the parent's centre.
VodoZadud::Misc::ProgressBar* ShellUIFactory::CreateProgressBar(Engine::Transform* parent) {
  RectTransform* rt = MakeRect("ProgressBar", parent, {1200, 160}, {0, -400});
  RectTransform* bar = MakeRect("Slider", rt, {1200, 60}, {0, -40});
  MakeImage("Background", bar, Color(0, 0, 0, 0.4f), {1200, 60});
  RectTransform* area = MakeRect("Fill Area", bar, {1180, 40});
  Engine::UI::Image* fill = MakeImage("Fill", area, Color(1.0f, 0.8f, 0.2f, 1.0f), {0, 0});
  fill->rectTransform()->SetAnchors(Vector2(0, 0), Vector2(0, 1));
  auto* slider = bar->gameObject()->AddComponent<Engine::Slider>();
  // The player must not move the bar, and with no transition the slider does not change its look
  // for being disabled.
  slider->SetInteractable(false);
  slider->SetTransition(Engine::Selectable::Transition::None);
  slider->SetMinValue(0.0f);
  slider->SetMaxValue(1.0f);
  slider->SetDirection(Engine::Slider::Direction::LeftToRight);
  slider->SetFillRect(fill->rectTransform());
  Engine::Text* text = MakeText("Percent", rt, "0%", 56, {400, 80}, {0, 40}, Color::white);
  auto* progress = rt->gameObject()->AddComponent<VodoZadud::Misc::ProgressBar>();
  progress->progressSlider = slider;
  progress->progressText = text;
  // Comes after the range is set and the component exists, since the starting value is read from
  // the component.
  slider->SetValue(progress->showMinProgress);
  return progress;
}

VodoZadud::Misc::Preloader* ShellUIFactory::CreatePreloader(Engine::Transform* parent, int dots) {
  RectTransform* rt = MakeRect("Preloader", parent, {240, 240});
  GameObject* go = rt->gameObject();
  // Kept inactive until every dot is in the list, so the spinner is first enabled with the full
  // ring.
  go->SetActive(false);
  auto* spinner = go->AddComponent<VodoZadud::Misc::Preloader>();
  for (int i = 0; i < dots; ++i) {
    // Spreads the dots evenly over a full turn. Sine for x and cosine for y put dot 0 at the top
    // and go clockwise: with 8 dots, dot 2 has a quarter turn and lies at (100, 0). Radius 100
    // plus half a dot just fills the 240 square. With 0 dots the loop, and so the division, is
    // skipped.
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(dots);
    Engine::UI::Image* dot = MakeImage("Dot" + std::to_string(i), rt, Color::white, {40, 40},
                                       {std::sin(angle) * 100.0f, std::cos(angle) * 100.0f});
    if (auto sprite = Sprites().dot) dot->SetSprite(sprite);
    spinner->dots.emplace_back(dot);
  }
  go->SetActive(true);
  return spinner;
}

UIUserID* ShellUIFactory::CreateUserIdLabel(Engine::Transform* canvas) {
  RectTransform* rt = MakeRect("UserId", canvas, {900, 70});
  // Moves the label from the default centre to the bottom left corner, 24 in from both edges; the
  // pivot must be in that corner too for the offset to mean this.
  rt->SetAnchors(Vector2(0, 0), Vector2(0, 0));
  rt->SetPivot(Vector2(0, 0));
  rt->SetAnchoredPosition(Vector2(24, 24));
  GameObject* go = rt->gameObject();
  auto* group = go->AddComponent<Engine::CanvasGroup>();
  group->SetAlpha(0.0f);
  // Keeps this corner label from taking taps meant for what lies under it.
  group->SetBlocksRaycasts(false);
  Engine::Text* text = MakeText("Text", rt, "", 40, {900, 70}, {0, 0}, Color::white);
  text->SetAlignment(Engine::TextAnchor::MiddleLeft);
  auto* label = go->AddComponent<UIUserID>();
  label->canvasGroup = group;
  label->text = text;
  go->SetActive(false);
  return label;
}

BaseUIElement* ShellUIFactory::CreateRateButton(Engine::Transform* canvas) {
  Engine::Button* button = MakeButton("RateButton", canvas, {360, 150}, {0, 0}, kButton, Term("rate_button"), 56);
  auto* rt = static_cast<RectTransform*>(button->transform());
  // Anchors and pivot move to the top right corner, so the offset of -40 each way becomes a margin
  // from both edges.
  rt->SetAnchors(Vector2(1, 1), Vector2(1, 1));
  rt->SetPivot(Vector2(1, 1));
  rt->SetAnchoredPosition(Vector2(-40, -40));
  GameObject* go = button->gameObject();
  auto* group = go->AddComponent<Engine::CanvasGroup>();
  group->SetAlpha(0.0f);
  auto* element = go->AddComponent<BaseUIElement>();
  element->canvasGroup = group;
  // The manager is looked up at the tap, because it is created later and takes this button as an
  // argument. Without a manager the tap does nothing.
  button->onClick().Add(element, [] {
    if (VodoZadud::RateManager* rate = VodoZadud::RateManager::instance.Get()) rate->OnRateBtnPress();
  });
  go->SetActive(false);
  return element;
}

// Builds three pages in one panel: the question, the invitation to rate and the invitation to
// write. "Yes" leads to the second and "No" to the third, and each page carries its own close
// event name.
VodoZadud::RatePopup* ShellUIFactory::CreateRatePopup(Engine::Transform* canvas, VodoZadud::ParentGateNumbers* gate) {
  const Vector2 size(1300, 860);
  PopupFrame f = MakePopupFrame("RatePopup", canvas, size);
  // Added before the pages, so the root is already inactive while they are built and the handlers
  // can refer to the popup.
  auto* popup = StorePopup<VodoZadud::RatePopup>(f);
  popup->_parentGatePopup = gate;
  // Both wordings of the question are stored and its text is left empty, so the choice between
  // them is up to the popup.
  popup->_rateTermAndroid = Term("rate_question_android");
  popup->_rateTermIos = Term("rate_question_other");
  Engine::Ref<VodoZadud::RatePopup> ref(popup);

  // One page: its text above two buttons (the second may be absent).
  auto page = [&](const char* name, const char* closeEvent, Engine::Text** textOut) {
    RectTransform* rt = MakeRect(name, f.panel, {size.x - 80, size.y - 80});
    auto* view = rt->gameObject()->AddComponent<VodoZadud::RateView>();
    view->closeEvent = closeEvent;
    Engine::Text* text = MakeText("Text", rt, "", 64, {1100, 360}, {0, 130});
    if (textOut) *textOut = text;
    return view;
  };
  Engine::Text* question = nullptr;
  Engine::Text* invite = nullptr;
  Engine::Text* letter = nullptr;
  VodoZadud::RateView* ask = page("Question", "rate_close_question", &question);
  VodoZadud::RateView* rate = page("Rate", "rate_close_rate", &invite);
  VodoZadud::RateView* write = page("Contact", "rate_close_contact", &letter);
  invite->SetText(Term("rate_invite"));
  letter->SetText(Term("rate_contact"));
  popup->_questionText = question;
  Engine::Ref<VodoZadud::RateView> toRate(rate), toWrite(write);
  MakeButton("Yes", ask->transform(), {380, 150}, {230, -220}, kButton, Term("rate_yes"), 60)
      ->onClick()
      .Add(popup, [ref, toRate] {
        if (auto* p = ref.Get()) {
          // The page is switched before the answer is passed on, so LikeApp runs with the next
          // page already chosen.
          p->SwitchView(toRate.Get());
          p->LikeApp(true);
        }
      });
  MakeButton("No", ask->transform(), {380, 150}, {-230, -220}, kCloseButton, Term("rate_no"), 60)
      ->onClick()
      .Add(popup, [ref, toWrite] {
        if (auto* p = ref.Get()) {
          p->SwitchView(toWrite.Get());
          p->LikeApp(false);
        }
      });
  MakeButton("RateApp", rate->transform(), {500, 150}, {0, -220}, kButton, Term("rate_rate"), 60)
      ->onClick()
      .Add(popup, [ref] {
        if (auto* p = ref.Get()) p->Rate();
      });
  MakeButton("Write", write->transform(), {500, 150}, {0, -220}, kButton, Term("rate_write"), 60)
      ->onClick()
      .Add(popup, [ref] {
        if (auto* p = ref.Get()) p->ContactUs();
      });
  // Just the question page stays active, and it must be the one stored in currentRateView, or the
  // popup would start with a page on screen that it doesn't know about.
  rate->gameObject()->SetActive(false);
  write->gameObject()->SetActive(false);
  popup->currentRateView = ask;
  CloseButton(f.panel, size)->onClick().Add(popup, [ref] {
    if (auto* p = ref.Get()) p->Hide();
  });
  return popup;
}

VodoZadud::RateManager* ShellUIFactory::CreateRateManager(Engine::Transform* canvas, BaseUIElement* rateBtn,
                                                          VodoZadud::RatePopup* popup) {
  GameObject* go = GameObject::Create("RateManager", canvas);
  // Inactive while the references are set, so the manager is first enabled with its button and
  // popup in place.
  go->SetActive(false);
  auto* rate = go->AddComponent<VodoZadud::RateManager>();
  rate->rateBtn = rateBtn;
  rate->ratePopup = popup;
  go->SetActive(true);
  return rate;
}

// Uses the parts the caller already has and creates the ones left null. New parts are added in the
// order below, and later siblings are drawn on top, so a loading screen made here covers the
// label, the gate and the rate button made before it.
UIController* ShellUIFactory::CreateUIController(Engine::Transform* canvas, UIParts parts) {
  GameObject* go = GameObject::Create("UIController", canvas);
  auto* ui = go->AddComponent<UIController>();
  ui->uiUserID = parts.uiUserID ? parts.uiUserID : CreateUserIdLabel(canvas);
  ui->parentalGatePopup = parts.parentalGatePopup ? parts.parentalGatePopup : CreateParentGate(canvas);
  ui->rateBtn = parts.rateBtn ? parts.rateBtn : CreateRateButton(canvas);
  ui->loadingScreenVeru = parts.loadingScreenVeru ? parts.loadingScreenVeru : CreateLoadingScreen(canvas);
  return ui;
}
