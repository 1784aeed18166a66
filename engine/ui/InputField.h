#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class Graphic;
class Text;
namespace UI {
class Image;
}

// A one-line text entry. Selecting it (a click, or Select()) focuses it: typed text (from the
// keyboard's text events, or a scripted source) is appended when the content type accepts
// it, Backspace removes the last character, Return ends the entry (onEndEdit, onSubmit) and
// Escape ends it restoring the text it had when focused. The text shows in textComponent;
// the placeholder shows while the text is empty; a blinking caret marks the end while focused.
class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
public:
    enum class ContentType { Standard = 0, IntegerNumber = 2, DecimalNumber = 3, Alphanumeric = 4, Name = 5, Pin = 7 };

    InputField() = default;
    InputField(const InputField& other);
    ENGINE_CLONEABLE(InputField)
    void RemapReferences(const CloneMap& map) override;

    const std::string& text() const { return text_; }
    void SetText(const std::string& t) { SetTextInternal(t, true); }
    void SetTextWithoutNotify(const std::string& t) { SetTextInternal(t, false); }
    // Characters (code points) allowed; 0 for no limit.
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int n);
    ContentType contentType() const { return contentType_; }
    void SetContentType(ContentType t);
    bool readOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    Text* textComponent() const { return textComponent_.Get(); }
    void SetTextComponent(Text* t);
    Graphic* placeholder() const { return placeholder_.Get(); }
    void SetPlaceholder(Graphic* g);
    Color caretColor() const { return caretColor_; }
    void SetCaretColor(const Color& c) { caretColor_ = c; }
    float caretBlinkRate() const { return caretBlinkRate_; }
    void SetCaretBlinkRate(float r) { caretBlinkRate_ = r; }
    int caretWidth() const { return caretWidth_; }
    void SetCaretWidth(int w) { caretWidth_ = w < 1 ? 1 : w; }

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    // Whether the content type accepts ch appended to text.
    bool Accepts(const std::string& text, char32_t ch) const;

    Event<const std::string&>& onValueChanged() { return onValueChanged_; }
    Event<const std::string&>& onEndEdit() { return onEndEdit_; }
    Event<const std::string&>& onSubmit() { return onSubmit_; }

    void OnPointerClick(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnUpdateSelected(BaseEventData& e) override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void SetTextInternal(const std::string& t, bool notify);
    void Append(char32_t ch);
    void Backspace();
    void UpdateLabel();
    void UpdateCaret();
    void End(bool revert, bool submit);

    std::string text_;
    int characterLimit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    bool readOnly_ = false;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
    Color caretColor_{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    float caretBlinkRate_ = 0.85f;
    int caretWidth_ = 1;
    bool focused_ = false;
    std::string original_;
    float focusTime_ = 0.0f;
    Ref<UI::Image> caret_;
    Event<const std::string&> onValueChanged_;
    Event<const std::string&> onEndEdit_;
    Event<const std::string&> onSubmit_;
};

}  // namespace Engine
