// Interface widgets: rect layout and its Transform mirror, hit testing and pointer dispatch, canvas groups,
// selectables' change events, widget tweens and loading widgets from scene data.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/packages/Tween.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiTweens.h"
#include "support/TestSupport.h"

namespace {

using engine::Rect;
using engine::RectTransform;
using engine::Vector2;

// Compares field by field with a small tolerance, as layout works in float pixels. The failures
// are not fatal, so a wrong rect reports all its differing fields, each labelled with the given
// text.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

// The defaults describe a 100 × 100 widget centred in its parent. Tests fill it positionally or
// with designated initialisers, and both depend on the order of the members, so reordering them
// would silently change the positional cases.
struct Layout {
    Vector2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.f}, size{100.f, 100.f};
};

// Records the pointer events its object gets, as "<label>.Down", "<label>.Up", "<label>.Click".
class PointerLog : public engine::Component {
public:
    // The label and journal have to be set before the first event arrives, because the handlers
    // write through the pointer unchecked. Panel does this right after adding the component.
    std::string label;
    std::vector<std::string>* journal = nullptr;
    void OnPointerDown(const engine::PointerEventData&) override { journal->push_back(label + ".Down"); }
    void OnPointerUp(const engine::PointerEventData&) override { journal->push_back(label + ".Up"); }
    void OnPointerClick(const engine::PointerEventData&) override { journal->push_back(label + ".Click"); }
};

// A portrait screen of 1080 × 1920 with one root canvas.
class UiWorld : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> e;
    // Points at an object owned by the engine, so it is valid only as long as the engine is.
    engine::GameObject* canvas = nullptr;
    std::vector<std::string> journal;

    // Runs before each test, so every test has a canvas of sorting order 0 before it creates
    // anything of its own.
    void SetUp() override {
        e = test::MakeEngine();
        canvas = &MakeCanvas("Canvas", 0);
    }

    // The object gets no parent, which together with the Canvas component makes it a root canvas
    // that fills the screen.
    engine::GameObject& MakeCanvas(const std::string& name, int sortingOrder) {
        auto& g = e->CreateGameObject(name);
        g.AddComponent<engine::Canvas>().sortingOrder = sortingOrder;
        g.AddComponent<RectTransform>();
        return g;
    }
    // A null parent gives a widget at the top of the hierarchy. The layout fields are plain
    // writes: rect() reflects them straight away, but the Transform is brought in line only when a
    // frame is stepped.
    engine::GameObject& Widget(const std::string& name, engine::GameObject* parent, const Layout& l = {}) {
        auto& g = e->CreateGameObject(name, parent ? &parent->transform() : nullptr);
        auto& rt = g.AddComponent<RectTransform>();
        rt.anchorMin = l.anchorMin;
        rt.anchorMax = l.anchorMax;
        rt.pivot = l.pivot;
        rt.anchoredPosition = l.position;
        rt.sizeDelta = l.size;
        return g;
    }
    // An image widget that records its pointer events.
    engine::GameObject& Panel(const std::string& name, engine::GameObject* parent, const Layout& l = {}) {
        // The Image is what a raycast can hit. A plain Widget has no graphic, so it can group or
        // lay out others without taking a press itself.
        auto& g = Widget(name, parent, l);
        g.AddComponent<engine::Image>();
        auto& log = g.AddComponent<PointerLog>();
        log.label = name;
        log.journal = &journal;
        return g;
    }
    engine::UiEventSystem& ui() { return e->system<engine::UiEventSystem>(); }
    // Returns the name of the object hit, so widgets in one test need distinct names. Nothing
    // under the point gives "none".
    std::string HitAt(Vector2 p) {
        engine::Graphic* g = ui().Raycast(p);
        return g ? g->gameObject().name() : "none";
    }
    // Press and release go into separate frames. The release has no position of its own and
    // happens where the pointer last was.
    void Tap(Vector2 p) {
        e->input().PointerDown(p);
        e->Step();
        e->input().PointerUp();
        e->Step();
    }
};

// ---- layout ----

TEST_F(UiWorld, RectsFollowAnchorsPivotAndSizeInsideTheirParent) {
    // A 200 × 100 panel in the middle of the screen: (440, 910) to (640, 1010).
    auto& panel = Widget("Panel", canvas, {.size = {200, 100}});
    // Fields marked inPanel are measured against the small panel, the others against the full
    // screen.
    struct Case {
        const char* what;
        bool inPanel;
        Layout layout;
        Rect expected;
    };
    // The pivot is placed at the anchor plus the position, and the rect is laid around it. For the
    // offset pivot, x = 540 - 0.25 * 100 = 515 and y = 960 - 0.75 * 40 = 930. On a stretched axis
    // the size is added to the parent's: the nested strip is 200 - 10 = 190 wide and starts at 540
    // - 95 = 445, with its lower edge at 910 + 50 + 5 = 965.
    const Case cases[] = {
        {"centred point anchor", false, {}, {490, 910, 100, 100}},
        {"stretched with insets", false, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}}, {10, 20, 1060, 1880}},
        {"lower-left corner", false, {{0, 0}, {0, 0}, {0, 0}, {30, 40}, {50, 60}}, {30, 40, 50, 60}},
        {"upper-right corner, pivot there", false, {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}},
         {970, 1860, 100, 50}},
        {"offset pivot moves the rect about the anchor", false, {{.5f, .5f}, {.5f, .5f}, {0.25f, 0.75f}, {0, 0}, {100, 40}},
         {515, 930, 100, 40}},
        {"nested, stretched across", true, {{0, .5f}, {1, .5f}, {.5f, 0}, {0, 5}, {-10, 20}}, {445, 965, 190, 20}},
        {"nested, lower-right anchor, pivot top-left", true, {{1, 0}, {1, 0}, {0, 1}, {0, 0}, {10, 10}},
         {640, 900, 10, 10}},
    };
    for (const Case& c : cases) {
        auto& w = Widget(c.what, c.inPanel ? &panel : canvas, c.layout);
        // The frame is needed for the Transform checks below, since the layout pass is what writes
        // the pivot's pixel into it.
        e->Step();
        auto& rt = *w.GetComponent<RectTransform>();
        ExpectRect(rt.rect(), c.expected, c.what);
        // The Transform mirrors the pivot's pixel position.
        const Vector2 pivot = rt.rect().position() + rt.rect().size() * c.layout.pivot;
        // For the offset pivot this is 515 + 0.25 * 100 = 540 and 930 + 0.75 * 40 = 960: with no
        // position set, the pivot sits on the anchor.
        EXPECT_NEAR(w.transform().position().x, pivot.x, 1e-3f) << c.what;
        EXPECT_NEAR(w.transform().position().y, pivot.y, 1e-3f) << c.what;
        EXPECT_EQ(w.transform().position().z, 0.f) << c.what;
    }
    // The root canvas covers the screen whatever its own fields say, and follows a new resolution.
    canvas->GetComponent<RectTransform>()->sizeDelta = {5, 5};
    // The rects below are read without stepping a frame, so they have to be worked out from the
    // new resolution on request. The panel keeps its size around the new centre (400, 300), hence
    // 300 and 250.
    e->system<engine::ScreenSystem>().SetResolution(800, 600);
    ExpectRect(canvas->GetComponent<RectTransform>()->rect(), {0, 0, 800, 600}, "root canvas");
    ExpectRect(panel.GetComponent<RectTransform>()->rect(), {300, 250, 200, 100}, "panel after resize");
}

TEST_F(UiWorld, OffsetsMoveOneCornerAndKeepTheOther) {
    auto& w = Widget("W", canvas, {{0, 0}, {1, 1}, {0.2f, 0.7f}, {3, -4}, {-10, -20}});
    auto& rt = *w.GetComponent<RectTransform>();
    // The stretched widget is 1070 × 1900. Its pivot sits at x = 0.2 * 1080 + 3 = 219, so the rect
    // starts at 219 - 0.2 * 1070 = 5, and in the same way at y = 10. The upper corner is therefore
    // (1075, 1910). The uneven pivot makes sure that the setters correct the position as well as
    // the size.
    const Rect before = rt.rect();
    rt.setOffsetMin({10, 20});
    // The lower corner is now (10, 20) and the upper one is where it was, so the size shrinks to
    // 1065 × 1890.
    ExpectRect(rt.rect(), {10, 20, before.xMax() - 10, before.yMax() - 20}, "offsetMin");
    rt.setOffsetMax({-30, -40});
    // The upper corner lies 30 and 40 px inside the screen's, at (1050, 1880), while the lower one
    // stays at (10, 20). That leaves 1040 × 1860.
    ExpectRect(rt.rect(), {10, 20, 1080 - 40, 1920 - 60}, "offsetMax");
    EXPECT_NEAR(rt.offsetMin().x, 10, 1e-4f);
    // Each offset reads back as it was set, although what is stored is a position and a size.
    EXPECT_NEAR(rt.offsetMax().y, -40, 1e-4f);
}

TEST_F(UiWorld, MovingATransformMovesTheWidgetButAParentsMoveIsNotCountedTwice) {
    auto& panel = Widget("Panel", canvas, {.size = {200, 100}});
    auto& child = Widget("Child", &panel, {.position = {10, 0}});
    e->Step();
    EXPECT_FLOAT_EQ(child.transform().position().x, 550);

    // The child's pixel position changes with its parent's. If that were mistaken for a write to
    // the child's Transform, its own position would grow to 110 and the move would count twice.
    panel.GetComponent<RectTransform>()->anchoredPosition.x += 100;
    e->Step();
    EXPECT_FLOAT_EQ(child.GetComponent<RectTransform>()->anchoredPosition.x, 10) << "the parent moved, not the child";
    EXPECT_FLOAT_EQ(child.transform().position().x, 650);

    // A tween on the Transform (or any write to it) is taken over into the layout.
    engine::tween::MoveX(child.transform(), 700, 0.f);
    e->Step();
    e->Step();
    // The parent's centre now lies at 640, so a pivot at pixel 700 means an anchored position of
    // 60.
    EXPECT_FLOAT_EQ(child.GetComponent<RectTransform>()->anchoredPosition.x, 60);
    EXPECT_FLOAT_EQ(child.GetComponent<RectTransform>()->pivotPixel().x, 700);
    EXPECT_FLOAT_EQ(child.transform().position().x, 700);
}

// The layout pass keeps its order between frames; it still sees a widget moved to another parent and an object
// that becomes a root canvas, and nothing else added in between disturbs it.
TEST_F(UiWorld, TheLayoutFollowsANewParentAndANewCanvas) {
    auto& left = Widget("Left", canvas, {.size = {200, 100}});
    auto& right = Widget("Right", canvas, {.position = {300, 0}, .size = {200, 100}});
    auto& w = Widget("W", &left);
    // It has no parent and no canvas, so its anchors refer to the whole screen.
    auto& loose = Widget("Loose", nullptr, {.pivot = {0, 0}, .size = {50, 50}});
    // The first frame builds the order and the second reuses it, and both must give the same
    // positions.
    for (int frame = 0; frame < 2; ++frame) {
        e->Step();
        EXPECT_FLOAT_EQ(w.transform().position().x, 540);
        EXPECT_FLOAT_EQ(loose.transform().position().x, 540) << "the pivot at the screen's centre anchor";
    }
    e->CreateGameObject("Unrelated").AddComponent<engine::CanvasGroup>();
    // With false the layout fields are kept and only the parent changes: a position of zero now
    // means the centre of the right panel, 540 + 300 = 840.
    w.transform().SetParent(&right.transform(), false);
    e->Step();
    EXPECT_FLOAT_EQ(w.transform().position().x, 840) << "laid out in its new parent";
    // Adding a Canvas to a parentless object overrides its own anchors and size. Its pivot of (0,
    // 0) therefore moves from the screen's centre to its lower-left corner.
    loose.AddComponent<engine::Canvas>();
    e->Step();
    EXPECT_FLOAT_EQ(loose.transform().position().x, 0) << "a root canvas covers the screen";
    // The Canvas component stays, but with a parent it no longer fills the screen: its own anchors
    // count again, now inside the left panel.
    loose.transform().SetParent(&left.transform(), false);
    e->Step();
    EXPECT_FLOAT_EQ(loose.transform().position().x, 540) << "no longer a root canvas: laid out in its parent";
}

// ---- hit testing ----

TEST_F(UiWorld, TheTopmostWidgetTakesThePress) {
    // Two overlapping panels on one canvas, and a second canvas created earlier but sorted higher.
    auto& low = MakeCanvas("LowFirst", -1);
    Panel("Under", canvas, {.size = {400, 400}});
    auto& over = Panel("Over", canvas, {.size = {200, 200}});
    // Its canvas has sorting order -1, below the fixture's 0, so it is hit only when nothing on
    // the main canvas is.
    Panel("BelowAll", &low, {.size = {1000, 1000}});
    // The rim point at x = 690 lies outside the smaller panel, which ends at 640, and inside the
    // larger one, which ends at 740. The far point is outside all of them, as the largest panel
    // starts at x = 40.
    const Vector2 centre{540, 960}, rim{540 + 150, 960}, far{20, 20};
    EXPECT_EQ(HitAt(centre), "Over") << "the later sibling is drawn on top";
    EXPECT_EQ(HitAt(rim), "Under");
    EXPECT_EQ(HitAt(far), "none");

    // Sibling order counts at once: no frame is stepped between the change and the raycast.
    over.transform().SetAsFirstSibling();
    EXPECT_EQ(HitAt(centre), "Under");
    over.transform().SetAsLastSibling();

    auto& high = MakeCanvas("High", 5);
    // Placed first in the hierarchy on purpose, where it would lose if sibling order decided
    // between canvases.
    high.transform().SetAsFirstSibling();
    auto& top = Panel("Top", &high, {.size = {50, 50}});
    EXPECT_EQ(HitAt(centre), "Top") << "a higher sorting order wins over hierarchy order";

    // From here on the layers are taken away one by one, each in a different way (the graphic's
    // flag, the object's active state, the canvas component), and the press goes to the next one
    // below.
    top.GetComponent<engine::Image>()->raycastTarget = false;
    EXPECT_EQ(HitAt(centre), "Over");
    over.SetActive(false);
    EXPECT_EQ(HitAt(centre), "Under");
    canvas->GetComponent<engine::Canvas>()->setEnabled(false);
    EXPECT_EQ(HitAt(centre), "BelowAll") << "widgets count only below an enabled canvas";
    // A widget with no canvas above it takes nothing.
    Panel("Loose", nullptr, {.size = {2000, 2000}});
    // The loose panel covers the whole screen, including this point, so only the lack of a canvas
    // keeps it from being hit.
    EXPECT_EQ(HitAt(centre), "BelowAll");
}

TEST_F(UiWorld, AGroupThatDoesNotBlockRaycastsLetsThePressThrough) {
    Panel("Under", canvas, {.size = {400, 400}});
    auto& overlay = Widget("Overlay", canvas, {.size = {400, 400}});
    auto& group = overlay.AddComponent<engine::CanvasGroup>();
    Panel("Veil", &overlay, {.size = {400, 400}});
    // With its default settings a group leaves its widgets open to raycasts.
    EXPECT_EQ(HitAt({540, 960}), "Veil");

    // The flag applies to everything below the group, so the veil is passed over although its own
    // image still accepts raycasts.
    group.blocksRaycasts = false;
    Tap({540, 960});
    EXPECT_EQ(journal, (std::vector<std::string>{"Under.Down", "Under.Up", "Under.Click"}));

    // A nested group that ignores its parents blocks again.
    auto& inner = Widget("Inner", &overlay, {.size = {100, 100}});
    // The inner group's own setting decides, because it no longer looks at the overlay's flag
    // above it.
    inner.AddComponent<engine::CanvasGroup>().ignoreParentGroups = true;
    Panel("Shield", &inner, {.size = {100, 100}});
    EXPECT_EQ(HitAt({540, 960}), "Shield");
}

TEST_F(UiWorld, IsPointerOverUiOnlyWhileThePointerIsOverAWidget) {
    // A strip along the bottom edge, as wide as the screen and 200 px high.
    Panel("Bar", canvas, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 200}});
    EXPECT_FALSE(ui().IsPointerOverUi()) << "no pointer";
    // The query is answered from the current pointer at once, before any frame has dispatched the
    // press.
    e->input().PointerDown({500, 100});
    EXPECT_TRUE(ui().IsPointerOverUi());
    e->Step();
    e->input().PointerUp();
    // A new press above the strip, so the pointer is down but over nothing.
    e->input().PointerDown({500, 900});
    EXPECT_FALSE(ui().IsPointerOverUi());
}

// ---- pointer dispatch ----

TEST_F(UiWorld, APressBubblesToTheButtonAndClicksOnlyWhenReleasedOverIt) {
    // The panel brings a PointerLog, so the journal shows what the button's object receives while
    // the counter shows what the Button component makes of it.
    auto& button = Panel("Button", canvas, {.size = {300, 100}});
    int clicks = 0;
    button.AddComponent<engine::Button>().onClick.AddListener([&] { ++clicks; });
    auto& label = Widget("Label", &button, {.size = {300, 100}});
    label.AddComponent<engine::Text>().text = "<b>Go</b>";
    // The text lies on top and is what the raycast finds. It handles no pointer events, so they
    // travel up to its parent, the button.
    EXPECT_EQ(HitAt({540, 960}), "Label");

    Tap({540, 960});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Button.Down", "Button.Up", "Button.Click"}));

    // Down over the button, up elsewhere: up but no click.
    journal.clear();
    e->input().PointerDown({540, 960});
    e->Step();
    e->input().PointerMove({100, 100});
    // The move and the release arrive in the same frame, so the release must be judged at the new
    // position, not where the press began.
    e->input().PointerUp();
    e->Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Button.Down", "Button.Up"}));

    // Down and up in one frame is a click too.
    e->input().PointerDown({540, 960});
    // Both inputs are waiting when the frame starts. They have to be handled in order, not merged
    // into a final state of not pressed.
    e->input().PointerUp();
    e->Step();
    EXPECT_EQ(clicks, 2);

    // The button still takes the tap. Only its listener is gone, so the count stays as it was.
    button.GetComponent<engine::Button>()->onClick.RemoveAllListeners();
    Tap({540, 960});
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiWorld, ANonInteractableButtonTakesThePressButDoesNotClick) {
    struct Case {
        const char* what;
        bool buttonInteractable, groupInteractable, buttonEnabled;
        int clicks;
    };
    // Three independent switches, each turned off alone. The disabled component is different from
    // the other two in that the object still has a graphic to hit but no working button.
    const Case cases[] = {
        {"interactable", true, true, true, 1},
        {"button switched off", false, true, true, 0},
        {"group above not interactable", true, false, true, 0},
        {"button component disabled", true, true, false, 0},
    };
    for (const Case& c : cases) {
        // Sorting order 1 puts this canvas above the fixture's. The name includes the case's text,
        // so the path lookup further down finds this case's button.
        auto& root = MakeCanvas(std::string("Canvas ") + c.what, 1);
        auto& group = Widget("Group", &root, {.size = {400, 400}});
        group.AddComponent<engine::CanvasGroup>().interactable = c.groupInteractable;
        auto& holder = Widget("Holder", &group, {.size = {400, 400}});
        auto& object = Panel("Button", &holder, {.size = {300, 100}});
        auto& button = object.AddComponent<engine::Button>();
        button.interactable = c.buttonInteractable;
        button.setEnabled(c.buttonEnabled);
        int clicks = 0, below = 0;
        button.onClick.AddListener([&] { ++clicks; });
        // A working button of the same centre on the lower canvas. It would count a click if a
        // button that refuses the press let it through.
        auto& under = Panel("Under", canvas, {.size = {400, 400}});
        under.AddComponent<engine::Button>().onClick.AddListener([&] { ++below; });

        Tap({540, 960});
        EXPECT_EQ(clicks, c.clicks) << c.what;
        EXPECT_EQ(below, 0) << c.what << ": the press does not fall through";
        // The driver's `press <path>` clicks every component of the object at the path.
        auto pressed = e->Find(root.name() + "/Group/Holder/Button");
        ASSERT_TRUE(pressed) << c.what;
        // This goes past hit testing and calls the click handlers directly, so the button has to
        // check its interactable state, and its group's, in the handler itself. An accepted click
        // brings the total to two, a refused one leaves it at zero.
        for (auto& component : pressed->components())
            if (component->isActiveAndEnabled()) component->OnPointerClick({});
        EXPECT_EQ(clicks, 2 * c.clicks) << c.what << " (driver press)";
        // Destroying takes effect with the frame stepped below. It keeps these widgets out of the
        // next case's hit tests, and their listeners, which refer to this round's counters, go
        // with them.
        engine::Destroy(root);
        engine::Destroy(under);
        e->Step();
    }
}

TEST_F(UiWorld, TogglesAndSlidersReportOnlyRealChanges) {
    auto& t = Panel("Toggle", canvas, {.size = {100, 100}}).AddComponent<engine::Toggle>();
    std::vector<bool> toggled;
    t.onValueChanged.AddListener([&](bool on) { toggled.push_back(on); });
    t.setIsOn(true);  // already on
    // Switches the toggle off silently, so the call after it changes nothing and must not report
    // either.
    t.SetIsOnWithoutNotify(false);
    t.setIsOn(false);
    Tap({540, 960});
    t.setIsOn(true);
    Tap({540, 960});
    // Only the two taps changed the state with notification: the first switched it on, the second
    // off. The calls between them set what was already there.
    EXPECT_EQ(toggled, (std::vector<bool>{true, false}));
    EXPECT_FALSE(t.isOn());

    // The value to set, what the slider should hold afterwards, and whether listeners hear of it.
    // The last depends on the stored value changing, not on the requested one being different.
    struct Step {
        float set;
        float value;
        bool notifies;
    };
    struct Case {
        const char* what;
        float min, max;
        bool whole;
        std::vector<Step> steps;
    };
    // In the whole-number case 3.4 is stored as 3. Then 3.2 also gives 3, so nothing is reported,
    // although the request was different. In the same way 20 is held at 10 and 11 changes nothing.
    // A value that is not a number is ignored and leaves -5 in place.
    const Case cases[] = {
        {"plain", 0, 1, false, {{0.5f, 0.5f, true}, {0.5f, 0.5f, false}, {2, 1, true}, {3, 1, false}, {-1, 0, true}}},
        {"whole numbers", 0, 10, true, {{3.4f, 3, true}, {3.2f, 3, false}, {20, 10, true}, {11, 10, false}}},
        {"negative range", -5, -1, false, {{0, -1, true}, {-3, -3, true}, {-9, -5, true}, {std::nanf(""), -5, false}}},
    };
    for (const Case& c : cases) {
        auto& s = Widget(c.what, canvas).AddComponent<engine::Slider>();
        s.setMinValue(c.min);
        s.setMaxValue(c.max);
        s.setWholeNumbers(c.whole);
        // The start value is set after the range and before the listener is added, so the setup
        // leaves no entry in the changes.
        s.SetValueWithoutNotify(c.min);
        std::vector<float> changes;
        s.onValueChanged.AddListener([&](float v) { changes.push_back(v); });
        for (const Step& step : c.steps) {
            const std::size_t before = changes.size();
            s.setValue(step.set);
            EXPECT_FLOAT_EQ(s.value(), step.value) << c.what << " set " << step.set;
            // Compares the number of reports before and after the call, so a change reported twice
            // fails as well.
            EXPECT_EQ(changes.size() - before, step.notifies ? 1u : 0u) << c.what << " set " << step.set;
            // The check above does not stop the test on failure, so the list may be empty here,
            // and back() must not be called on it.
            if (step.notifies && !changes.empty()) {
                EXPECT_FLOAT_EQ(changes.back(), step.value) << c.what;
            }
        }
    }
}

TEST_F(UiWorld, ASliderFollowsThePointerAcrossItsRect) {
    // 400 px wide from x = 340 to 740.
    auto& object = Panel("Slider", canvas, {.size = {400, 40}});
    // Stretched over the slider with no insets, so its anchors alone decide how much of the slider
    // it covers.
    auto& fill = Widget("Fill", &object, {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    auto& s = object.AddComponent<engine::Slider>();
    s.setMaxValue(100);
    // The slider shows its value by moving this rect's right anchor.
    s.fillRect = fill.GetComponent<RectTransform>();
    e->input().PointerDown({440, 960});
    e->Step();
    // The press alone sets the value, before any drag: (440 - 340) / 400 of the range is 25.
    EXPECT_FLOAT_EQ(s.value(), 25);
    // Far outside the slider. The drag still belongs to it, because the press began there.
    e->input().PointerMove({2000, 960});
    e->Step();
    EXPECT_FLOAT_EQ(s.value(), 100) << "a drag past the end stops there";
    EXPECT_FLOAT_EQ(fill.GetComponent<RectTransform>()->anchorMax.x, 1);
    e->input().PointerUp();
    e->Step();
    s.interactable = false;
    // A tap at the left end would set 0 if the slider still took input, so 100 shows that it was
    // ignored.
    Tap({340, 960});
    EXPECT_FLOAT_EQ(s.value(), 100);
}

TEST_F(UiWorld, AScrollViewMovesItsContentWithinBoundsAndADragIsNoClick) {
    // A 400 × 400 viewport with 400 × 1000 content, top-aligned.
    auto& view = Panel("View", canvas, {.size = {400, 400}});
    // Anchored to the viewport's top edge with the pivot there. The viewport reaches from y = 760
    // to 1160, so the content starts out from 160 to 1160.
    auto& content = Widget("Content", &view, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000}});
    // Covers the whole content, so each press in the viewport lands on a button and the scroll
    // view has to take the drag over from it.
    auto& item = Panel("Item", &content, {.size = {400, 1000}});
    int clicks = 0;
    item.AddComponent<engine::Button>().onClick.AddListener([&] { ++clicks; });
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    scroll.content = content.GetComponent<RectTransform>();
    scroll.horizontal = false;
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1) << "the top shows";
    // The content is exactly as wide as the viewport, so there is no sideways room and the
    // position is 0.
    EXPECT_FLOAT_EQ(scroll.horizontalNormalizedPosition(), 0);

    scroll.setVerticalNormalizedPosition(0.5f);
    // The content is 600 px taller than the viewport. Half of that is 300, so its lower edge,
    // which is at 760 when scrolled to the end, lies 300 below.
    EXPECT_FLOAT_EQ(content.GetComponent<RectTransform>()->rect().y, 760 - 300);
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 0.5f);

    // Drag up by 1000 px: the content stops with its bottom on the viewport's bottom; no click.
    e->input().PointerDown({540, 960});
    e->Step();
    // Only 300 px of travel remain, so most of this drag has to be cut off. The 20 px sideways are
    // there to show that a switched-off axis stays put.
    e->input().PointerMove({560, 1960});
    e->Step();
    e->input().PointerUp();
    e->Step();
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 0);
    EXPECT_FLOAT_EQ(content.GetComponent<RectTransform>()->rect().y, 760);
    EXPECT_FLOAT_EQ(content.GetComponent<RectTransform>()->rect().x, 340) << "horizontal is off";
    // The release is still over the item, so only the drag keeps it from being a click.
    EXPECT_EQ(clicks, 0);
    // The same button does click when the pointer stays in place, so the drag has not left it
    // blocked.
    Tap({540, 960});
    EXPECT_EQ(clicks, 1);
}

// ---- tweens ----

TEST_F(UiWorld, WidgetTweensReachTheirEndValues) {
    auto& group = canvas->AddComponent<engine::CanvasGroup>();
    auto& object = Widget("W", canvas);
    auto& image = object.AddComponent<engine::Image>();
    image.color = {0.2f, 0.4f, 0.6f, 1.f};
    auto& label = Widget("L", canvas).AddComponent<engine::Text>();
    // Starts transparent, so the colour tween below has to change the alpha as well as the red and
    // blue.
    label.color = {1, 1, 1, 0};
    group.alpha = 0.f;
    engine::tween::Fade(group, 2.f, 0.5f);  // the end is clamped to 1
    engine::tween::Fade(image, 0.25f, 0.5f);
    engine::tween::Color(label, {0, 1, 0, 1}, 0.5f);
    // Runs on the same label as the colour tween. The two write different fields, and neither may
    // end the other.
    engine::tween::Counter(label, 0, 1234567, 0.5f);
    auto& bar = Widget("Bar", canvas).AddComponent<engine::Image>();
    // The target lies below the valid range and is expected to end at 0.
    engine::tween::Fill(bar, -3.f, 0.5f);
    e->RunSeconds(0.25);
    // Halfway in time the alpha must lie strictly between its start and end, whatever the ease.
    EXPECT_GT(image.color.w, 0.25f);
    EXPECT_LT(image.color.w, 1.f);
    // Brings the total to 0.75 s, past the end of the half-second tweens.
    e->RunSeconds(0.5);
    EXPECT_FLOAT_EQ(group.alpha, 1.f);
    EXPECT_FLOAT_EQ(image.color.w, 0.25f);
    EXPECT_FLOAT_EQ(image.color.x, 0.2f) << "a fade keeps the colour";
    EXPECT_EQ(label.color, engine::Vector4(0, 1, 0, 1));
    EXPECT_EQ(label.text, "1,234,567");
    EXPECT_FLOAT_EQ(bar.fillAmount(), 0.f);
}

TEST_F(UiWorld, AGroupFadeEndsWithItsObject) {
    auto& panel = Widget("Panel", canvas);
    auto& group = panel.AddComponent<engine::CanvasGroup>();
    // Lets the test see whether the component still exists after its object is destroyed, when the
    // plain reference may no longer be used.
    engine::Ref<engine::CanvasGroup> ref(&group);
    bool completed = false;
    engine::tween::Fade(group, 0.f, 1.f).OnComplete([&] { completed = true; });
    e->RunSeconds(0.5);
    EXPECT_GT(group.alpha, 0.f);
    EXPECT_LT(group.alpha, 1.f);
    // The shortcut registers the group as the tween's target, which is how the lookup finds it
    // without a handle.
    EXPECT_TRUE(engine::tween::IsTweening(group));
    engine::Destroy(panel);
    // Longer than the half second the fade had left, so a tween that survived its object would
    // have completed by now.
    e->RunSeconds(1.0);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(completed);
}

// ---- scene data ----

TEST(UiSceneData, WidgetsLoadWithTheirFieldsAndBadFieldsNameTheirPlace) {
    // Declared before the engine, so the folder is removed only after the engine that loads from
    // it is gone.
    test::TempDir dir;
    // Two values are out of range on purpose, the fill amount of 7 and the slider value of 9.
    // Loading has to clamp them just as the setters do.
    test::WriteFile(dir / "scenes/Menu.json", R"({"objects": [{"name": "Canvas", "components": [
        {"type": "Canvas", "sortingOrder": 3}, {"type": "RectTransform"}],
      "children": [{"name": "Play", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
         "anchoredPosition": [0, 50], "sizeDelta": [-100, 120]},
        {"type": "Image", "sprite": "button", "color": [1, 0, 0, 1], "fillAmount": 7},
        {"type": "Button", "interactable": false},
        {"type": "Slider", "minValue": 1, "maxValue": 3, "value": 9, "wholeNumbers": true},
        {"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": false}]}]}]})");
    // The misspelt field name is the only thing wrong with this scene.
    test::WriteFile(dir / "scenes/Bad.json",
                    R"({"objects": [{"name": "C", "components": [{"type": "Image", "sprit": "x"}]}]})");
    auto e = test::MakeEngine({.assetsFolder = dir.path()});
    e->scenes().LoadScene("Menu");
    e->Step();
    auto play = e->Find("Canvas/Play");
    ASSERT_TRUE(play);
    EXPECT_EQ(e->Find("Canvas")->GetComponent<engine::Canvas>()->sortingOrder, 3);
    // Stretched across the width with a size of -100: 1080 - 100 = 980 px, centred, so it starts
    // at x = 50. The pivot is on the lower edge, which puts y at 50.
    ExpectRect(play->GetComponent<RectTransform>()->rect(), {50, 50, 980, 120}, "Play");
    EXPECT_EQ(play->GetComponent<engine::Image>()->sprite, "button");
    EXPECT_FLOAT_EQ(play->GetComponent<engine::Image>()->fillAmount(), 1.f) << "clamped when loaded";
    EXPECT_FALSE(play->GetComponent<engine::Button>()->interactable);
    EXPECT_FLOAT_EQ(play->GetComponent<engine::Slider>()->value(), 3.f);
    EXPECT_FALSE(play->GetComponent<engine::CanvasGroup>()->blocksRaycasts);
    // The Transform holds the pivot's pixel, which here is the rect's lower edge.
    EXPECT_FLOAT_EQ(play->transform().position().y, 50.f);

    // Any other exception type is not caught here and fails the test through the framework.
    try {
        e->scenes().LoadScene("Bad");
        ADD_FAILURE() << "an unknown field must fail the load";
    } catch (const engine::LoadError& error) {
        // The message has to name both the field and the scene, so that an author can find the
        // mistake in the data.
        EXPECT_NE(std::string(error.what()).find("sprit"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("Bad"), std::string::npos) << error.what();
    }
}

}  // namespace
