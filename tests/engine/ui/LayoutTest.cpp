/*
 * Checks how layout groups size and place their children inside an 800 x 600 overlay canvas. A
 * test builds a parent with a group, fills it with children whose LayoutElement gives known
 * widths, runs a frame so the layout is applied, then compares world corners and rects with sums
 * worked out by hand. Changes to a group, an element or a text are read back only after another
 * Frame().
 */
#include <gtest/gtest.h>

#include "engine/text/Font.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/engine/ui/UiTestUtil.h"

using namespace Engine;
using namespace UiTest;

namespace {

class LayoutTest : public UiFixture {
protected:
    // The starting 10 x 10 size is a placeholder for the group to replace. Preferred height is 20
    // for every child made here, which the height checks below rely on.
    RectTransform* Child(RectTransform* parent, const char* name, float minW, float prefW, float flexW) {
        RectTransform* rt = MakeRect(name, parent, {0, 0}, {10, 10});
        auto* le = rt->gameObject()->AddComponent<LayoutElement>();
        le->SetMinWidth(minW);
        le->SetPreferredWidth(prefW);
        le->SetFlexibleWidth(flexW);
        le->SetPreferredHeight(20);
        return rt;
    }
    // Corner 0 is the bottom left, 1 the top left and 2 the top right, so x of 0 and 2 gives the
    // horizontal span.
    static float Left(const RectTransform* rt) { return rt->GetWorldCorners()[0].x; }
    static float Right(const RectTransform* rt) { return rt->GetWorldCorners()[2].x; }
};

}  // namespace

TEST_F(LayoutTest, HorizontalGroupPaddingSpacingAndFlexibleSpace) {
    RectTransform* row = MakeRect("row", root, {0, 0}, {400, 100});  // x from 200 to 600 on screen
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    // Left is 10 and right is 20, kept different so that a swap of the two would show in the
    // positions.
    h->SetPadding({10, 20, 5, 5});
    h->SetSpacing(5);
    h->SetChildForceExpandWidth(false);
    h->SetChildForceExpandHeight(false);
    RectTransform* a = Child(row, "a", 50, 100, 0);
    RectTransform* b = Child(row, "b", 50, 100, 1);
    RectTransform* c = Child(row, "c", 50, 50, 0);
    Frame();
    // Padding and spacing count too: 10 + 250 of children + two gaps of 5 + 20 = 290.
    EXPECT_NEAR(h->preferredWidth(), 10 + 100 + 5 + 100 + 5 + 50 + 20, 1e-3f);
    // Free space: 400 - 290 = 110, all to the flexible child.
    EXPECT_NEAR(Left(a), 210, 1e-3f);
    EXPECT_NEAR(Right(a), 310, 1e-3f);
    EXPECT_NEAR(Left(b), 315, 1e-3f);
    // b grows from 100 to 210, so it runs from 315 to 525 and pushes c along to 530.
    EXPECT_NEAR(Right(b), 525, 1e-3f);
    EXPECT_NEAR(Left(c), 530, 1e-3f);
    EXPECT_NEAR(Right(c), 580, 1e-3f);
    // Heights: the preferred 20, from the top padding.
    EXPECT_NEAR(a->rect().height, 20, 1e-3f);
    // The row is 100 high around screen y 300, so its top is at 350.
    EXPECT_NEAR(a->GetWorldCorners()[1].y, 350 - 5, 1e-3f);

    // Too narrow for the preferred sizes: between min and preferred.
    row->SetSizeDelta({210, 100});  // min total 10+50+5+50+5+50+20 = 190, preferred 290
    Frame();
    // The row has 20 of the 100 units between minimum and preferred, a share of 0.2. a and b
    // become 60 wide, and 10 + 60 + 5 + 60 + 5 + 50 + 20 fills the 210.
    const float lerp = (210.0f - 190.0f) / (290.0f - 190.0f);
    EXPECT_NEAR(a->rect().width, 50 + 50 * lerp, 1e-3f);
    // Minimum and preferred are both 50 here, so the share changes nothing.
    EXPECT_NEAR(c->rect().width, 50, 1e-3f);

    // A child that ignores layout keeps its own place; an inactive one is left out.
    b->gameObject()->GetComponent<LayoutElement>()->SetIgnoreLayout(true);
    c->gameObject()->SetActive(false);
    row->SetSizeDelta({400, 100});
    Frame();
    // Only a is counted, and with one child there is no gap: 130.
    EXPECT_NEAR(h->preferredWidth(), 10 + 100 + 20, 1e-3f);
}

TEST_F(LayoutTest, AlignmentAndForceExpand) {
    RectTransform* row = MakeRect("row", root, {0, 0}, {300, 100});  // 250..550
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->SetChildForceExpandWidth(false);
    h->SetChildForceExpandHeight(false);
    h->SetChildAlignment(TextAnchor::MiddleCenter);
    RectTransform* a = Child(row, "a", 0, 100, 0);
    RectTransform* b = Child(row, "b", 0, 100, 0);
    Frame();
    EXPECT_NEAR(Left(a), 300, 1e-3f);  // 100 free, half on each side
    EXPECT_NEAR(Right(b), 500, 1e-3f);
    // The row's middle is at y 300 and the child is 20 high, so its bottom is at 290.
    EXPECT_NEAR(a->GetWorldCorners()[0].y, 300 - 10, 1e-3f);  // centred vertically
    h->SetChildAlignment(TextAnchor::LowerRight);
    Frame();
    EXPECT_NEAR(Right(b), 550, 1e-3f);
    EXPECT_NEAR(a->GetWorldCorners()[0].y, 250, 1e-3f);
    h->SetChildForceExpandWidth(true);
    h->SetChildForceExpandHeight(true);
    Frame();
    // Force expand shares out the free width even though both children have a flexible width of 0:
    // 300 / 2 = 150.
    EXPECT_NEAR(a->rect().width, 150, 1e-3f);
    EXPECT_NEAR(a->rect().height, 100, 1e-3f);
    // Not controlling the size: the children keep theirs and are only placed.
    h->SetChildControlWidth(false);
    // Only the width is changed. The height is passed back as it was, since the group still
    // controls it.
    a->SetSizeDelta({40, a->sizeDelta().y});
    Frame();
    EXPECT_NEAR(a->rect().width, 40, 1e-3f);
}

TEST_F(LayoutTest, VerticalGroupAndNestedGroups) {
    RectTransform* col = MakeRect("col", root, {0, 0}, {200, 300});  // y from 450 down to 150
    auto* v = col->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->SetSpacing(10);
    v->SetChildForceExpandHeight(false);
    RectTransform* top = Child(col, "top", 0, 0, 0);
    RectTransform* row = MakeRect("row", col, {0, 0}, {10, 10});
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    // The row's two children prefer 30 each, so expansion is what makes them fill the width the
    // column gives the row.
    h->SetChildForceExpandWidth(true);
    h->SetChildForceExpandHeight(false);
    RectTransform* x = Child(row, "x", 0, 30, 0);
    RectTransform* y = Child(row, "y", 0, 30, 0);
    Frame();
    EXPECT_NEAR(top->GetWorldCorners()[1].y, 450, 1e-3f);
    EXPECT_NEAR(top->rect().height, 20, 1e-3f);
    // The row's height comes from its children (the nested group reports it).
    EXPECT_NEAR(row->rect().height, 20, 1e-3f);
    // The row starts below the 20 high top child and the gap of 10, at y 420.
    EXPECT_NEAR(row->GetWorldCorners()[1].y, 450 - 20 - 10, 1e-3f);
    EXPECT_NEAR(row->rect().width, 200, 1e-3f);
    EXPECT_NEAR(x->rect().width, 100, 1e-3f);
    // The column spans x 300 to 500, so the second half of the row starts at 400.
    EXPECT_NEAR(Left(y), 400, 1e-3f);
    // Two children of 20 and one gap of 10, whatever the column's own height of 300.
    EXPECT_NEAR(LayoutUtility::GetPreferredHeight(col), 50, 1e-3f);
}

TEST_F(LayoutTest, TextReportsItsPreferredSize) {
    RectTransform* row = MakeRect("row", root, {0, 0}, {600, 100});
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->SetChildForceExpandWidth(false);
    RectTransform* label = MakeRect("label", row, {0, 0}, {10, 10});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->SetFont(Font::Default());
    text->SetFontSize(20);
    text->SetText("Hello");
    Frame();
    const float w = text->preferredWidth();
    // The bounds are loose because the exact width depends on the font's glyphs.
    EXPECT_GT(w, 30.0f);
    EXPECT_LT(w, 80.0f);
    EXPECT_NEAR(label->rect().width, w, 1e-3f);
    text->SetText("Hello Hello");
    Frame();
    // Two copies of the word plus a space must be wider than twice the single word.
    EXPECT_GT(label->rect().width, 2 * w);
}
