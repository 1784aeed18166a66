/*
 * Holds the text of an entry field and edits it at its end only. ActivateInputField starts a focus
 * session by remembering the text and turning text input on, OnUpdateSelected feeds it typed
 * characters and keys, and End closes it, whether through a key, deselection or disabling. Each
 * text change refreshes the label and placeholder through UpdateLabel before onValueChanged is
 * raised. The caret is a child object made on first use and updated from LateUpdate.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine {
namespace {

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
// From 0xC0 up every code point counts as a letter except the multiplication and division signs,
// so accented and non-Latin letters pass.
bool IsLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7); }

}  // namespace

// Focus state, caret and event listeners are not copied, so a clone starts unfocused and makes its
// own caret.
InputField::InputField(const InputField& other)
    : Selectable(other),
      text_(other.text_),
      characterLimit_(other.characterLimit_),
      contentType_(other.contentType_),
      readOnly_(other.readOnly_),
      textComponent_(other.textComponent_),
      placeholder_(other.placeholder_),
      caretColor_(other.caretColor_),
      caretBlinkRate_(other.caretBlinkRate_),
      caretWidth_(other.caretWidth_) {}

void InputField::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    // The copy constructor takes these references over unchanged, so they must go through the map
    // to reach the clone's own counterparts.
    map.Remap(textComponent_);
    map.Remap(placeholder_);
}

bool InputField::Accepts(const std::string& text, char32_t ch) const {
    if (ch < 0x20 || ch == 0x7F) return false;  // control characters never enter the text
    const std::u32string cur = Utf8::Decode(text);
    switch (contentType_) {
        case ContentType::Standard:
        case ContentType::Name: return true;
        case ContentType::Pin: return IsDigit(ch);
        // A minus sign is accepted only as the first character.
        case ContentType::IntegerNumber: return IsDigit(ch) || (ch == U'-' && cur.empty());
        case ContentType::DecimalNumber:
            if (IsDigit(ch)) return true;
            if (ch == U'-') return cur.empty();
            // One separator in all, point or comma: after "1.5" neither is accepted again.
            if (ch == U'.' || ch == U',') return cur.find(U'.') == std::u32string::npos && cur.find(U',') == std::u32string::npos;
            return false;
        case ContentType::Alphanumeric: return IsDigit(ch) || IsLetter(ch);
    }
    return true;
}

void InputField::SetCharacterLimit(int n) {
    characterLimit_ = n < 0 ? 0 : n;
    // Filters the current text again: "123456" with a new limit of 4 becomes "1234" and listeners
    // are told.
    SetTextInternal(text_, true);
}

void InputField::SetContentType(ContentType t) {
    contentType_ = t;
    SetTextInternal(text_, true);
}

void InputField::SetTextComponent(Text* t) {
    textComponent_ = t;
    UpdateLabel();
}

void InputField::SetPlaceholder(Graphic* g) {
    placeholder_ = g;
    UpdateLabel();
}

void InputField::SetTextInternal(const std::string& t, bool notify) {
    // Keep only what the content type and the limit allow.
    std::string valid;
    int count = 0;
    for (char32_t ch : Utf8::Decode(t)) {
        if (characterLimit_ > 0 && count >= characterLimit_) break;
        // Each character is tested against what has been kept so far, so a rejected one is just
        // dropped: as a DecimalNumber, "1-2.3.4" becomes "12.34". The limit likewise counts kept
        // characters only.
        if (!Accepts(valid, ch)) continue;
        valid += Utf8::Encode(std::u32string(1, ch));
        ++count;
    }
    // Unchanged text raises no event, but the label is still refreshed.
    if (valid == text_) {
        UpdateLabel();
        return;
    }
    text_ = valid;
    UpdateLabel();
    if (notify) onValueChanged_.Raise(text_);
}

void InputField::Append(char32_t ch) {
    if (readOnly_) return;
    // Decoded first because the limit counts code points: an accented letter may take two bytes
    // but counts once.
    if (characterLimit_ > 0 && static_cast<int>(Utf8::Decode(text_).size()) >= characterLimit_) return;
    if (!Accepts(text_, ch)) return;
    text_ += Utf8::Encode(std::u32string(1, ch));
    UpdateLabel();
    onValueChanged_.Raise(text_);
}

void InputField::Backspace() {
    if (readOnly_ || text_.empty()) return;
    // Removing from the decoded form takes off a whole code point and never leaves part of a UTF-8
    // sequence.
    std::u32string s = Utf8::Decode(text_);
    s.pop_back();
    text_ = Utf8::Encode(s);
    UpdateLabel();
    onValueChanged_.Raise(text_);
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent_.Get()) t->SetText(text_);
    if (Graphic* p = placeholder_.Get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    // A click can arrive both as a select and as a click; the focused_ test keeps the second call
    // from overwriting original_ and restarting the blink.
    if (focused_ || readOnly_ || !isActiveAndEnabled() || !IsInteractable()) return;
    focused_ = true;
    original_ = text_;
    focusTime_ = Time::unscaledTime();
    Input::SetTextInputActive(true);
    UpdateCaret();
}

void InputField::DeactivateInputField() { End(false, false); }

void InputField::End(bool revert, bool submit) {
    if (!focused_) return;
    // Cleared before any event is raised, so a handler or a deselection that calls End again
    // returns at once and onEndEdit is raised once per session.
    focused_ = false;
    Input::SetTextInputActive(false);
    if (revert && text_ != original_) {
        text_ = original_;
        UpdateLabel();
        onValueChanged_.Raise(text_);
    }
    UpdateCaret();
    // Raised after any revert, so listeners get the final text; onSubmit follows only when the
    // entry was submitted.
    onEndEdit_.Raise(text_);
    if (submit) onSubmit_.Raise(text_);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    ActivateInputField();
}

void InputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnUpdateSelected(BaseEventData& e) {
    if (!focused_) return;
    for (char32_t ch : Utf8::Decode(Input::inputString())) {
        // Line ends are left to the Return key check below.
        if (ch == U'\n' || ch == U'\r') continue;
        Append(ch);
    }
    if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
    const bool submit = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter);
    const bool cancel = Input::GetKeyDown(KeyCode::Escape);
    if (submit || cancel) {
        // Escape wins if both keys go down in the same frame: the text is restored and onSubmit is
        // not raised.
        End(cancel, submit && !cancel);
        // The selection is cleared only if it is still this object, since an event handler may
        // have moved it, and not while another change of selection is under way.
        if (EventSystem* es = e.eventSystem(); es && es->currentSelectedGameObject() == gameObject() && !es->alreadySelecting())
            es->SetSelectedGameObject(nullptr, &e);
    }
    e.Use();
}

void InputField::OnDisable() {
    End(false, false);
    if (UI::Image* c = caret_.Get()) c->gameObject()->SetActive(false);
    Selectable::OnDisable();
}

void InputField::UpdateCaret() {
    Text* t = textComponent_.Get();
    UI::Image* caret = caret_.Get();
    if (!focused_) {
        if (caret) caret->gameObject()->SetActive(false);
        return;
    }
    if (!t) return;
    RectTransform* textRect = t->rectTransform();
    if (!textRect) return;
    if (!caret) {
        GameObject* go = GameObject::Create<RectTransform>("Caret", textRect);
        go->SetLayer(gameObject()->layer());
        caret = go->AddComponent<UI::Image>();
        // Keeps the caret from catching clicks meant for the field.
        caret->SetRaycastTarget(false);
        caret_ = caret;
    }
    caret->SetColor(caretColor_);
    const float period = caretBlinkRate_ > 0.0f ? 1.0f / caretBlinkRate_ : 0.0f;
    const float since = Time::unscaledTime() - focusTime_;
    // The caret shows for the first half of each period, starting at the moment of focus: a rate
    // of 0.85 gives about 1.18 seconds, with 0.59 visible. A rate of 0 or less keeps it on
    // steadily.
    const bool visible = period <= 0.0f || std::fmod(since, period) < period * 0.5f;
    caret->gameObject()->SetActive(visible);
    if (!visible) return;

    // The end of the laid-out text, from the generator's last layout.
    TextGenerator& gen = t->cachedTextGenerator();
    Vector2 pos;
    float height = static_cast<float>(t->fontSize());
    if (gen.characterCount() > 0) {
        const UICharInfo& last = gen.characters().back();
        pos = last.cursorPos;
        // Without a valid line index the font size stays as the caret height.
        if (last.line >= 0 && last.line < gen.lineCount()) height = gen.lines()[static_cast<std::size_t>(last.line)].height;
    } else {
        const Rect r = textRect->rect();
        // With nothing laid out the caret goes to the top left corner of the text rectangle.
        pos = Vector2(r.xMin(), r.yMax());
    }
    auto* rt = dynamic_cast<RectTransform*>(caret->transform());
    // Anchoring at the text's pivot makes the anchored position count from the same origin as pos.
    // The caret's own pivot is its top left corner, so it hangs down from that point.
    rt->SetAnchors(textRect->pivot(), textRect->pivot());
    rt->SetPivot(Vector2(0.0f, 1.0f));
    rt->SetSizeDelta(Vector2(static_cast<float>(caretWidth_), height));
    rt->SetAnchoredPosition(pos);
}

// Runs every frame so that the blink advances and the caret follows the text layout.
void InputField::LateUpdate() { UpdateCaret(); }

}  // namespace Engine
