// Scenes: data binding, references before the first awake, creation order, the scene-loaded event, single,
// additive and asynchronous loads, persistent objects, templates and load errors.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/ui/Button.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "support/TestSupport.h"

namespace {

using Journal = std::vector<std::string>;
using engine::Vector3;

// The journal of the running test; the loader makes components with their default constructor, so they find it
// here. Set and cleared by the fixture.
Journal* sceneJournal = nullptr;

// Joins the object's name and the step as "A.Awake". Without a running fixture the pointer is null
// and the step is dropped.
void Note(const engine::Component& c, const std::string& step) {
    if (sceneJournal) sceneJournal->push_back(c.name() + "." + step);
}

// The gap at 1 matters: the error cases bind the number 1 to show that a number must match a named
// value, not just lie between the smallest and the largest.
enum class Mood { Calm = 0, Angry = 2 };
// The names listed here are the ones scene data may use, matched with their case, and error
// messages print them as "Calm (0), Angry (2)".
inline ENGINE_ENUM_NAMES(Mood, Calm, Angry)

struct Stats {
    int hp = 0;
    std::string title;
    // Each call on the binder can be followed by another, so one statement pairs several JSON keys
    // with their members.
    static void DescribeFields(engine::FieldBinder<Stats>& b) { b("hp", &Stats::hp)("title", &Stats::title); }
};

// Notes its steps under its object's name and has a field of every kind the loader binds.
class Marker : public engine::Component {
public:
    int count = 0;
    float speed = 0;
    std::string label;
    bool flag = false;
    Vector3 offset{0.f};
    engine::Quaternion turn = engine::math::Identity();
    std::vector<int> list;
    // Starts with a value so that two cases can be told apart: null in the data empties it, while
    // a missing key leaves the 9.
    std::optional<float> maybe = 9.f;
    Mood mood = Mood::Calm;
    engine::Ref<engine::GameObject> target;
    // The data names an object by path and the loader looks up the Marker on it. An object without
    // one makes the load fail.
    engine::Ref<Marker> peer;
    // Takes an object path like the other references, but binds to that object's transform.
    engine::Ref<engine::Transform> anchor;
    engine::Asset<Stats> stats;
    engine::TemplateRef spawn;
    // Left out of DescribeFields on purpose of the checks: it is a result written by Awake, not a
    // field that the data sets.
    std::string peerSeenInAwake;  // the peer's object name, read in Awake

    // Reading through the peer here shows whether the reference was already bound when the first
    // Awake ran. Without a peer the string stays empty.
    void Awake() override {
        Note(*this, "Awake");
        if (peer) peerSeenInAwake = peer->gameObject().name();
    }
    void OnEnable() override { Note(*this, "OnEnable"); }
    void Start() override { Note(*this, "Start"); }
    void OnDisable() override { Note(*this, "OnDisable"); }
    void OnDestroy() override { Note(*this, "OnDestroy"); }
    // An operation scene data can bind to a button.
    void Poke() { ++count; }

    // Pairs each JSON key with the member it fills. A key in the data that is not described here
    // fails the load, so a new field needs an entry before a scene can set it.
    static void DescribeFields(engine::FieldBinder<Marker>& b) {
        b("count", &Marker::count)("speed", &Marker::speed)("label", &Marker::label)("flag", &Marker::flag);
        b("offset", &Marker::offset)("turn", &Marker::turn)("list", &Marker::list)("maybe", &Marker::maybe);
        b("mood", &Marker::mood)("target", &Marker::target)("peer", &Marker::peer)("anchor", &Marker::anchor);
        b("stats", &Marker::stats)("spawn", &Marker::spawn);
    }
};

// Fields described on a base, taken over by a type without a description and by one that extends it.
class Tuned : public engine::Component {
public:
    int level = 0;
    // Static, so name lookup through a derived class finds it too. That is how TunedPlain gets
    // "level" without a description of its own.
    static void DescribeFields(engine::FieldBinder<Tuned>& b) { b("level", &Tuned::level); }
};
class TunedPlain : public Tuned {};
class TunedMore : public Tuned {
public:
    int extra = 0;
    // This declaration hides the one in Tuned, so the inherited fields have to be brought in
    // explicitly.
    static void DescribeFields(engine::FieldBinder<TunedMore>& b) {
        // Adds the base's "level" to this type's fields. Without it the data could set "extra" but
        // "level" would be an unknown field.
        b.Base<Tuned>();
        b("extra", &TunedMore::extra);
    }
};

// A component without fields.
class Bare : public engine::Component {};

// Compares with a tolerance because poses pass through float rotations, where a turn of 90 degrees
// leaves small rounding errors. The three checks are not fatal, so a failure reports every
// component that is off.
void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Gives each test its own assets folder, journal and engine. A test writes JSON files with the
// helpers, loads them through the engine, and then compares the journal and the bound fields with
// what the data asked for.
class SceneTest : public ::testing::Test {
protected:
    // The folder and the journal are declared before the engine, so they outlive it even if it is
    // destroyed with the fixture.
    test::TempDir dir;
    Journal journal;
    std::unique_ptr<engine::Engine> e;

    void SetUp() override {
        // Set before the engine exists, so no step of a component can run without a journal to go
        // to.
        sceneJournal = &journal;
        // The engine reads its assets from the temporary folder, which is why the file helpers
        // write below the same path.
        e = test::MakeEngine({.assetsFolder = dir.path()});
        auto& registry = e->registry();
        // The string is the "type" that scene data uses. A name that is not registered makes the
        // load fail.
        registry.Register<Marker>("Marker");
        registry.Register<TunedPlain>("TunedPlain");
        registry.Register<TunedMore>("TunedMore");
        registry.Register<Bare>("Bare");
        // Makes the method reachable from data as "Marker.Poke", the component name and the call
        // name joined by a dot.
        registry.RegisterCall<Marker>("Marker", "Poke", &Marker::Poke);
        // Puts the event into the same journal as the component steps, so their order can be
        // compared. A single load of Two gives "sceneLoaded:Two" and an additive one
        // "sceneLoaded:Two+".
        e->scenes().sceneLoaded.Add([this](const engine::Scene& s, engine::LoadSceneMode mode) {
            journal.push_back("sceneLoaded:" + s.name + (mode == engine::LoadSceneMode::Additive ? "+" : ""));
        });
    }
    // The engine goes first: a step that a marker notes while the engine is torn down still finds
    // the journal. Clearing the pointer first would lose such steps, and not clearing it would
    // leave it dangling for the next test.
    void TearDown() override {
        e.reset();
        sceneJournal = nullptr;
    }

    // Takes a path relative to the assets folder. The file must be written before the load that
    // reads it.
    void File(const std::string& relative, const std::string& text) { test::WriteFile(dir / relative, text); }
    // Scene("One", ...) writes scenes/One.json, which LoadScene("One") then finds by the bare
    // name.
    void Scene(const std::string& name, const std::string& text) { File("scenes/" + name + ".json", text); }
    // Unlike scenes, templates are asked for with their folder: the file templates/Wolf.json has
    // the id "templates/Wolf".
    void Template(const std::string& name, const std::string& text) { File("templates/" + name + ".json", text); }

    // The objects whose given step is in the journal, in journal order: {"A", "B"} for "A.Awake", "B.Awake".
    Journal With(const std::string& step) const {
        Journal out;
        // The size check demands a name before the dot, and the dot in the suffix stops a match on
        // the tail of a longer step. For "Awake", the line "A.Awake" has 7 characters, and 7 - 5 -
        // 1 leaves the 1 of "A". Lines of the scene-loaded event do not end in a step and drop
        // out.
        for (auto& line : journal)
            if (line.size() > step.size() + 1 && line.ends_with("." + step))
                out.push_back(line.substr(0, line.size() - step.size() - 1));
        return out;
    }
    // Gives the position of the first equal line, or -1 if there is none, so a test can also check
    // that a step did not happen.
    std::ptrdiff_t IndexOf(const std::string& line) const {
        auto it = std::find(journal.begin(), journal.end(), line);
        return it == journal.end() ? -1 : it - journal.begin();
    }
    // Searches inactive objects too, so it works before they are activated. It throws instead of
    // using a fatal assertion, because those need a function that returns void, and this one has
    // to return a reference.
    Marker& MarkerOf(const std::string& path) {
        auto o = e->Find(path, true);
        if (!o) throw std::runtime_error("no object " + path);
        auto m = o->GetComponent<Marker>();
        if (!m) throw std::runtime_error("no marker on " + path);
        return *m;
    }
};

// ---- data ----

TEST_F(SceneTest, BindsEveryKindOfFieldValueAndTheObjectEntry) {
    // The settings and template files have to exist before the load, since the scene's "stats" and
    // "spawn" fields name them.
    File("settings/Wolf.json", R"({"hp": 40, "title": "Alpha"})");
    Template("Pup", R"({"name": "Pup"})");
    // Holder refers to objects that come later in the data. "mood" appears once as a number and
    // once as a name, "turn" is not of unit length, and the Marker on Other leaves most fields
    // out, to show the defaults.
    Scene("Fields", R"({"objects": [
      {"name": "Holder", "tag": "Player", "layer": "Water", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "scale": [2, 2, 2],
       "components": [
         {"type": "Marker", "count": -7, "speed": 2.5, "label": "hi", "flag": true, "offset": [1, 0, -1],
          "turn": [0, 0, 0, 2], "list": [3, 1, 2], "maybe": null, "mood": 2, "target": {"ref": "Other/Leaf"},
          "peer": {"ref": "Other"}, "anchor": {"ref": "Other/Leaf"}, "stats": {"asset": "settings/Wolf"},
          "spawn": {"template": "templates/Pup"}},
         {"type": "TunedPlain", "level": 3},
         {"type": "TunedMore", "level": 4, "extra": 5},
         {"type": "Bare", "enabled": true}],
       "children": [{"name": "Kid", "position": [0, 0, 1], "active": false}]},
      {"name": "Other", "layer": 9,
       "components": [{"type": "Marker", "mood": "Angry", "stats": {"asset": "settings/Wolf"}}],
       "children": [{"name": "Leaf"}]}
    ]})");
    e->scenes().LoadScene("Fields");

    auto holder = e->Find("Holder");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->tag(), "Player");
    // The data gives the layer by name, and "Water" resolves to 4. Other gives the number 9
    // directly.
    EXPECT_EQ(holder->layer(), 4);
    ExpectNear(holder->transform().position(), {1, 2, 3});
    // Rotations in the data are in degrees: 90 about y turns forward from (0, 0, 1) to (1, 0, 0).
    ExpectNear(holder->transform().forward(), {1, 0, 0});
    ExpectNear(holder->transform().localScale(), {2, 2, 2});
    // Kid is inactive in the data, so a plain Find would not return it.
    auto kid = e->Find("Holder/Kid", true);
    ASSERT_TRUE(kid);
    EXPECT_FALSE(kid->activeSelf());
    // Shows the parent's whole pose being applied: the local (0, 0, 1) is scaled by 2 to (0, 0,
    // 2), turned by 90 degrees to (2, 0, 0), and moved by (1, 2, 3) to (3, 2, 3).
    ExpectNear(kid->transform().position(), {3, 2, 3});
    EXPECT_EQ(e->Find("Other")->layer(), 9);

    Marker& m = MarkerOf("Holder");
    EXPECT_EQ(m.count, -7);
    EXPECT_FLOAT_EQ(m.speed, 2.5f);
    EXPECT_EQ(m.label, "hi");
    EXPECT_TRUE(m.flag);
    ExpectNear(m.offset, {1, 0, -1});
    // The data gives (0, 0, 0, 2), of length 2, so dividing by the length leaves w at 1.
    EXPECT_NEAR(m.turn.w, 1.f, 1e-6f) << "a quaternion is normalised";
    EXPECT_EQ(m.list, (std::vector<int>{3, 1, 2}));
    // The explicit null replaced the default of 9.
    EXPECT_FALSE(m.maybe);
    EXPECT_EQ(m.mood, Mood::Angry) << "by number";
    EXPECT_EQ(MarkerOf("Other").mood, Mood::Angry) << "by name";
    // The same path "Other/Leaf" binds as an object here and as a transform for the anchor below;
    // the type of the field decides.
    EXPECT_EQ(m.target.get(), e->Find("Other/Leaf"));
    EXPECT_EQ(m.peer.get(), &MarkerOf("Other"));
    EXPECT_EQ(m.anchor.get(), &e->Find("Other/Leaf")->transform());
    // Fatal, because the next lines read through the asset.
    ASSERT_TRUE(m.stats);
    EXPECT_EQ(m.stats->hp, 40);
    EXPECT_EQ(m.stats->title, "Alpha");
    EXPECT_EQ(m.stats, MarkerOf("Other").stats) << "an asset is loaded once and shared";
    ASSERT_TRUE(m.spawn);
    // The id is the path as the data wrote it, without the extension of the file.
    EXPECT_EQ(m.spawn->id, "templates/Pup");
    EXPECT_EQ(MarkerOf("Other").maybe, 9.f) << "a field the data leaves out keeps its default";

    ASSERT_TRUE(holder->GetComponent<TunedPlain>());
    EXPECT_EQ(holder->GetComponent<TunedPlain>()->level, 3);
    EXPECT_EQ(holder->GetComponent<TunedMore>()->level, 4);
    EXPECT_EQ(holder->GetComponent<TunedMore>()->extra, 5);
    ASSERT_TRUE(holder->GetComponent<Bare>());
    // The lookup goes by the object's actual type, so an instance of TunedMore is not reported
    // under its base.
    EXPECT_EQ(e->registry().NameOf(*holder->GetComponent<TunedMore>()), "TunedMore");
    EXPECT_TRUE(e->registry().Has("Marker"));
    EXPECT_FALSE(e->registry().Has("Nope"));
    // An unknown name gives null here instead of an exception. In scene data the same mistake
    // becomes a LoadError that names the entry.
    EXPECT_EQ(e->registry().Create("Nope"), nullptr);
}

// First refers to the very last object in the data, so the test can pass only if the objects and
// references exist before the first Awake runs.
TEST_F(SceneTest, ReferencesExistBeforeTheFirstAwakeAndAwakesFollowTheData) {
    Scene("Order", R"({"objects": [
      {"name": "First", "components": [{"type": "Marker", "peer": {"ref": "Later/Inner"}}]},
      {"name": "Middle", "components": [{"type": "Marker"}],
       "children": [{"name": "MiddleChild", "components": [{"type": "Marker"}]}]},
      {"name": "Later", "components": [{"type": "Marker"}],
       "children": [{"name": "Inner", "components": [{"type": "Marker"}]}]}
    ]})");
    e->scenes().LoadScene("Order");
    // Depth first in the order of the data: a parent comes before its children, and its children
    // before the next root.
    EXPECT_EQ(With("Awake"), (Journal{"First", "Middle", "MiddleChild", "Later", "Inner"}));
    EXPECT_EQ(MarkerOf("First").peerSeenInAwake, "Inner") << "the reference was bound before any awake";

    // Start is not part of the load. It waits for the next step, so a handler of the event can
    // still change objects before they start.
    EXPECT_EQ(journal.back(), "sceneLoaded:Order") << "after every awake, before any start";
    EXPECT_TRUE(With("Start").empty());
    e->Step();
    EXPECT_EQ(With("Start"), (Journal{"First", "Middle", "MiddleChild", "Later", "Inner"}));
}

// Off keeps its child from waking although the child itself is marked active. A disabled component
// on an active object differs: it does wake, but is not enabled or started.
TEST_F(SceneTest, InactiveObjectsAndDisabledComponentsInTheData) {
    Scene("Switches", R"({"objects": [
      {"name": "Off", "active": false, "components": [{"type": "Marker"}],
       "children": [{"name": "OffChild", "components": [{"type": "Marker"}]}]},
      {"name": "Disabled", "components": [{"type": "Marker", "enabled": false}]}
    ]})");
    e->scenes().LoadScene("Switches");
    e->RunFrames(2);
    // Compares the whole journal, so an OnEnable or Start of the disabled component would fail the
    // test, even after two frames.
    EXPECT_EQ(journal, (Journal{"Disabled.Awake", "sceneLoaded:Switches"}));
    EXPECT_EQ(e->Find("Off"), nullptr);
    ASSERT_TRUE(e->Find("Off", true));

    journal.clear();
    // The awakes run inside SetActive, for the object and the child below it, without waiting for
    // a frame.
    e->Find("Off", true)->SetActive(true);
    EXPECT_EQ(With("Awake"), (Journal{"Off", "OffChild"}));
    MarkerOf("Disabled").setEnabled(true);
    e->Step();
    // Disabled starts only now, although its Awake ran during the load: the first Start waits
    // until the component is enabled.
    EXPECT_EQ(With("Start"), (Journal{"Off", "OffChild", "Disabled"}));
}

// ---- loads ----

class SceneLoadTest : public SceneTest {
protected:
    // Brings scene One to a settled state and then empties the journal, so the tests see only the
    // steps that their own load causes.
    void SetUp() override {
        SceneTest::SetUp();
        Scene("One", R"({"objects": [
          {"name": "A", "components": [{"type": "Marker"}], "children": [{"name": "AChild"}]},
          {"name": "Keeper", "components": [{"type": "Marker"}],
           "children": [{"name": "KeeperChild", "components": [{"type": "Marker"}]}]}
        ]})");
        Scene("Two", R"({"objects": [{"name": "B", "components": [{"type": "Marker"}]}]})");
        e->scenes().LoadScene("One");
        // Runs the pending Start steps. Without it they would still be due and would mix with
        // those of the next scene.
        e->Step();
        journal.clear();
    }
};

TEST_F(SceneLoadTest, SingleLoadReplacesTheSceneButKeepsPersistentObjects) {
    engine::GameObject& keeper = *e->Find("Keeper");
    e->DontDestroyOnLoad(keeper);
    // AChild has a parent, so the request is refused with a log entry and the object goes away
    // together with A.
    e->DontDestroyOnLoad(*e->Find("A/AChild"));
    EXPECT_TRUE(engine::Log::Contains("AChild")) << "only a root object can be kept";
    // An object made by code belongs to the active scene, so a single load has to remove it like
    // those from the data.
    engine::GameObject& loose = e->CreateGameObject("Loose");
    loose.AddComponent<Marker>();
    // A Ref becomes empty when its object is destroyed, so it can be tested after the load, which
    // a plain reference to a destroyed object could not.
    engine::Ref<engine::GameObject> a(e->Find("A")), aChild(e->Find("A/AChild")), looseRef(loose), keeperRef(keeper),
        keeperChild(e->Find("Keeper/KeeperChild"));
    // Drops what adding the marker to Loose has noted, so that B can be expected as the sole Awake
    // at the end.
    journal.clear();

    // Records the state at the moment of the event. Checks made after LoadScene returns could not
    // tell whether the old objects went before or after it.
    struct Seen {
        bool a, aChild, loose, keeper, keeperChild, b;
    };
    std::optional<Seen> seen;
    // Captures locals by reference and stays registered after the test body, so no scene may be
    // loaded once the body has returned.
    e->scenes().sceneLoaded.Add([&](const engine::Scene&, engine::LoadSceneMode) {
        seen = Seen{bool(a), bool(aChild), bool(looseRef), bool(keeperRef), bool(keeperChild), e->Find("B") != nullptr};
    });
    e->scenes().LoadScene("Two");
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->a || seen->aChild || seen->loose) << "the replaced scene is gone when the event fires";
    EXPECT_TRUE(seen->keeper && seen->keeperChild && seen->b);
    // The old scene is destroyed before the new one wakes, so the objects of the two never see
    // each other awake.
    EXPECT_LT(IndexOf("A.OnDestroy"), IndexOf("B.Awake"));
    EXPECT_LT(IndexOf("Loose.OnDestroy"), IndexOf("B.Awake"));
    EXPECT_LT(IndexOf("B.Awake"), IndexOf("sceneLoaded:Two"));
    // Persistent objects stay enabled through the load; they are not switched off and on again.
    EXPECT_EQ(IndexOf("Keeper.OnDisable"), -1);
    EXPECT_EQ(IndexOf("KeeperChild.OnDisable"), -1);

    EXPECT_EQ(e->scenes().GetActiveScene().name, "Two");
    EXPECT_EQ(keeper.scene(), e->scenes().persistentScene());
    // The child was not marked itself: it moves to the persistent scene with its root.
    EXPECT_EQ(keeperChild->scene(), e->scenes().persistentScene());
    e->Step();
    // The kept markers started in SetUp and do not start again. Loose was destroyed before a frame
    // could start it.
    EXPECT_EQ(With("Start"), Journal{"B"});
    EXPECT_EQ(With("Awake"), Journal{"B"}) << "kept objects are not made again";
    EXPECT_TRUE(keeperRef && keeperChild);
}

TEST_F(SceneLoadTest, AdditiveLoadKeepsTheLoadedObjects) {
    e->scenes().LoadScene("assets/scenes/Two.json", engine::LoadSceneMode::Additive);  // a path names it too
    // Nothing from scene One is disabled or destroyed, and the active scene stays One.
    EXPECT_EQ(journal, (Journal{"B.Awake", "B.OnEnable", "sceneLoaded:Two+"}));
    EXPECT_TRUE(e->Find("A"));
    EXPECT_EQ(e->scenes().GetActiveScene().name, "One");
}

TEST_F(SceneLoadTest, AsyncLoadWaitsForItsActivationGate) {
    auto op = e->scenes().LoadSceneAsync("Two");
    // The gate can be closed after the request because activation waits for a later frame at the
    // earliest.
    op->allowSceneActivation = false;
    EXPECT_EQ(e->Find("B"), nullptr) << "nothing activates inside the request";
    // Many frames, to show that the load is held by the gate and not merely slow.
    e->RunFrames(100);
    EXPECT_EQ(e->Find("B"), nullptr);
    EXPECT_TRUE(e->Find("A"));
    // Progress stops at 0.9 while the gate is closed. The last tenth stands for the activation, so
    // it reaches 1 together with isDone.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_TRUE(journal.empty());

    op->allowSceneActivation = true;
    // One step is enough: the old scene goes, the new one wakes, the event fires and B starts, all
    // in the same frame.
    e->Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    // Teardown keeps the order of the roots, but a child goes before its parent, the reverse of
    // the awake order. Keeper is destroyed here because this test did not mark it as persistent.
    // AChild has no marker and leaves no line.
    EXPECT_EQ(journal, (Journal{"A.OnDisable", "A.OnDestroy", "KeeperChild.OnDisable", "KeeperChild.OnDestroy",
                                "Keeper.OnDisable", "Keeper.OnDestroy", "B.Awake", "B.OnEnable",
                                "sceneLoaded:Two", "B.Start"}))
        << "activation comes before the frame's start steps";
    EXPECT_EQ(e->scenes().GetActiveScene().name, "Two");
}

TEST_F(SceneLoadTest, AsyncLoadWithoutAGateActivatesOnTheNextFrame) {
    auto op = e->scenes().LoadSceneAsync("Two", engine::LoadSceneMode::Additive);
    // Even with the gate open, the request itself activates nothing.
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(e->Find("B"), nullptr);
    e->Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(journal, (Journal{"B.Awake", "B.OnEnable", "sceneLoaded:Two+", "B.Start"}));
}

// ---- templates ----

class TemplateTest : public SceneTest {
protected:
    engine::TemplateRef wolf;
    engine::Ref<engine::GameObject> pack;
    void SetUp() override {
        SceneTest::SetUp();
        // Wolf stands at (0, 0, 5) with Head one unit above it. The references lead from the root
        // to the child, back to the root, and from the child to itself, all with paths that begin
        // at the root.
        Template("Wolf", R"({"name": "Wolf", "position": [0, 0, 5],
          "components": [{"type": "Marker", "peer": {"ref": "Head"}, "target": {"ref": "."}}],
          "children": [{"name": "Head", "position": [0, 1, 0],
                        "components": [{"type": "Marker", "anchor": {"ref": "."}, "target": {"ref": "Head"}}]}]})");
        // Pack is both moved and turned, so a world pose and a local pose under it give different
        // results.
        Scene("Den", R"({"objects": [{"name": "Pack", "position": [10, 0, 0], "rotation": [0, 90, 0]}]})");
        e->scenes().LoadScene("Den");
        e->Step();
        // Cleared before the template is loaded, so a step caused by loading it would show up in
        // the tests.
        journal.clear();
        wolf = e->assets().LoadTemplate("templates/Wolf");
        pack = e->Find("Pack");
    }
};

TEST_F(TemplateTest, InstantiateRunsTheAwakesInsideTheCallAtAWorldPoseUnderAParent) {
    // The pose is in world space even with a parent: Wolf ends at (1, 2, 3) facing (0, 0, 1),
    // although Pack stands at (10, 0, 0) and is turned.
    engine::GameObject& w = engine::Instantiate(wolf, {1, 2, 3}, engine::math::Identity(), &pack->transform());
    EXPECT_EQ(With("Awake"), (Journal{"Wolf", "Head"}));
    EXPECT_TRUE(With("Start").empty());
    EXPECT_EQ(w.transform().parent(), &pack->transform());
    ExpectNear(w.transform().position(), {1, 2, 3});
    ExpectNear(w.transform().forward(), {0, 0, 1});
    // Head's local (0, 1, 0) on top of the root's (1, 2, 3).
    ExpectNear(e->Find("Pack/Wolf/Head")->transform().position(), {1, 3, 3});

    Marker& root = *w.GetComponent<Marker>();
    Marker& head = *w.transform().Find("Head")->gameObject().GetComponent<Marker>();
    EXPECT_EQ(root.peer.get(), &head);
    EXPECT_EQ(root.target.get(), &w) << "\".\" is the template's root";
    EXPECT_EQ(head.anchor.get(), &w.transform()) << "paths in a template start at its root, from any object";
    EXPECT_EQ(head.target.get(), &head.gameObject());
    e->Step();
    EXPECT_EQ(With("Start"), (Journal{"Wolf", "Head"}));
}

TEST_F(TemplateTest, EachInstanceIsItsOwnAndKeepsItsLocalPoseWhenAsked) {
    // Without a pose, the template's own one counts as local to the parent: (0, 0, 5) turned by
    // Pack's 90 degrees is (5, 0, 0), plus (10, 0, 0) gives (15, 0, 0).
    engine::GameObject& first = engine::Instantiate(wolf, &pack->transform());
    // The given position replaces the template's (0, 0, 5) and is not added to it.
    engine::GameObject& second = engine::Instantiate(wolf, {0, 0, 0}, engine::math::Euler(0, 90, 0));
    ExpectNear(first.transform().position(), {15, 0, 0});
    ExpectNear(first.transform().forward(), {1, 0, 0});
    EXPECT_EQ(second.transform().parent(), nullptr);
    ExpectNear(second.transform().forward(), {1, 0, 0});
    // Head lies on the axis of the turn, so it stays at (0, 1, 0).
    ExpectNear(second.transform().Find("Head")->position(), {0, 1, 0});
    EXPECT_EQ(second.scene(), e->scenes().activeScene());
    // The reference must lead to this instance's own Head. Its parent shows which copy it belongs
    // to.
    EXPECT_EQ(first.GetComponent<Marker>()->peer->gameObject().transform().parent(), &first.transform());
    EXPECT_EQ(second.GetComponent<Marker>()->peer->gameObject().transform().parent(), &second.transform());
}

TEST_F(TemplateTest, AnInstanceUnderAnInactiveParentAwakesWhenTheParentIsActivated) {
    pack->SetActive(false);
    engine::GameObject& w = engine::Instantiate(wolf, &pack->transform());
    // Being created under an inactive parent runs no step at all, not even Awake.
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(w.activeInHierarchy());
    pack->SetActive(true);
    // The delayed awakes keep the usual order, parent before child.
    EXPECT_EQ(With("Awake"), (Journal{"Wolf", "Head"}));
    EXPECT_EQ(w.GetComponent<Marker>()->peer.get(), w.transform().Find("Head")->gameObject().GetComponent<Marker>());
}

TEST_F(TemplateTest, SceneDataPlacesTemplatesWithOverridesAndReachesIntoThem) {
    // The entry overrides the name and position but keeps the template's components and children.
    // Paths use the new name, so Watcher reaches the child as "Alpha/Head".
    Scene("Wild", R"({"objects": [
      {"template": "templates/Wolf", "name": "Alpha", "position": [5, 0, 0]},
      {"name": "Watcher", "components": [{"type": "Marker", "peer": {"ref": "Alpha/Head"}}]}
    ]})");
    e->scenes().LoadScene("Wild");
    auto alpha = e->Find("Alpha");
    ASSERT_TRUE(alpha);
    ExpectNear(alpha->transform().position(), {5, 0, 0});
    EXPECT_EQ(MarkerOf("Watcher").peer.get(), &MarkerOf("Alpha/Head"));
    EXPECT_EQ(MarkerOf("Alpha").peer.get(), &MarkerOf("Alpha/Head"));
    // The template's objects wake at the place of their entry, before the roots that follow it.
    EXPECT_EQ(With("Awake"), (Journal{"Alpha", "Head", "Watcher"}));
    EXPECT_EQ(MarkerOf("Watcher").peerSeenInAwake, "Head");
}

TEST_F(TemplateTest, ABrokenTemplateFailsWhenLoadedNamingItsFile) {
    Template("Broken", R"({"name": "B", "components": [{"type": "Marker", "bogus": 1}]})");
    try {
        // The mistake is found on loading, so no instance is needed to discover it.
        e->assets().LoadTemplate("templates/Broken");
        FAIL() << "no error";
    } catch (const engine::LoadError& error) {
        // The pointer starts at the template's own root, so it has no "/objects/1" in front as it
        // would in a scene file.
        EXPECT_NE(std::string(error.what()).find("templates/Broken.json: /components/0/bogus"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(e->assets().LoadTemplate("templates/Missing"), engine::LoadError);
    // An id that leads out of the assets folder fails with the same error type as a missing file.
    EXPECT_THROW(e->assets().LoadTemplate("../Wolf"), engine::LoadError);
}

// ---- load errors ----

struct BadScene {
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits or underscores.
    const char* name;
    std::optional<std::string> text;            // the scene file; none: there is no file
    std::map<std::string, std::string> files;   // other files, by path below the assets folder
    std::vector<std::string> fragments;         // the message holds each
};

// A scene whose first object is fine and whose second is `entry` (and a third, plain object to refer to).
std::string WithEntry(const std::string& entry) {
    // The entry lands at index 1, which is why the expected pointers begin with "/objects/1". The
    // marker on Fine would write to the journal if a load created objects before it noticed the
    // error, and Plain serves as a target without a Marker.
    return R"({"objects": [{"name": "Fine", "components": [{"type": "Marker"}]}, )" + entry + R"(, {"name": "Plain"}]})";
}

class SceneErrorTest : public SceneTest, public ::testing::WithParamInterface<BadScene> {};

// Loads a good scene first, then tries the bad one through both kinds of load and checks that the
// good one is untouched.
TEST_P(SceneErrorTest, FailsNamingTheFileAndThePlaceAndLeavesTheCurrentScene) {
    const BadScene& bad = GetParam();
    Scene("Good", R"({"objects": [{"name": "Existing", "components": [{"type": "Marker"}]}]})");
    if (bad.text) Scene("Bad", *bad.text);
    for (auto& [path, text] : bad.files) File(path, text);
    e->scenes().LoadScene("Good");
    e->Step();
    journal.clear();
    // Counted after the good scene has settled, as the number that a failed load must not change.
    std::size_t objectCount = e->objects().size();

    // Both passes share one engine, so the second also shows that the first failure left nothing
    // behind.
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "LoadSceneAsync" : "LoadScene");
        try {
            if (async)
                e->scenes().LoadSceneAsync("Bad");
            else
                e->scenes().LoadScene("Bad");
            // Not fatal, so that the second pass still runs after a failure in the first.
            ADD_FAILURE() << "the load did not fail";
        } catch (const engine::LoadError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find("scenes/Bad.json"), std::string::npos) << message;
            for (auto& fragment : bad.fragments) EXPECT_NE(message.find(fragment), std::string::npos) << message;
        }
        // Gives work that a failed load might have left pending the chance to show itself.
        e->RunFrames(2);
        EXPECT_EQ(e->objects().size(), objectCount) << "no object of the failed scene exists";
        EXPECT_EQ(e->Find("Fine", true), nullptr);
        EXPECT_TRUE(journal.empty()) << "no step ran, nothing was replaced";
        EXPECT_TRUE(e->Find("Existing"));
        EXPECT_EQ(e->scenes().GetActiveScene().name, "Good");
    }
}

// An entry cut off inside its Marker. Each case adds a field and closes the component, the list
// and the entry with "}]}".
const std::string kMarker = R"({"name": "X", "components": [{"type": "Marker", )";

// An entry with `levels` levels of objects, the deepest one being `leaf`.
std::string Nested(int levels, const std::string& leaf) {
    std::string entry = leaf;
    for (int i = 1; i < levels; ++i) entry = R"({"name": "N", "children": [)" + entry + "]}";
    return entry;
}

// Columns count from 1: after the 48 characters of kMarker and the 9 of the key, 1e400 begins at
// 58. The numbers are picked for the type they must miss: 3000000000 is above the int limit of
// 2147483647, and 1e39 fits a double but not a float. Errors inside a template or asset give both
// places, the entry in the scene and the pointer in the other file.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneErrorTest,
    ::testing::Values(
        BadScene{"SyntaxError", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", {}, {"scenes/Bad.json:2:16"}},
        BadScene{"MissingFile", std::nullopt, {}, {}},
        BadScene{"NumberTooLargeForADouble", "{\"objects\": [\n" + kMarker + R"("speed": 1e400}]}]})", {},
                 {"scenes/Bad.json:2:58: JSON value out of range", "1e400"}},
        BadScene{"JsonNestedTooDeep", "{\"objects\": " + std::string(100000, '[') + std::string(100000, ']') + "}", {},
                 {"scenes/Bad.json:1:", "nested deeper than"}},
        BadScene{"ObjectsNestedTooDeepThroughTemplates", WithEntry(Nested(40, R"({"template": "templates/Deep"})")),
                 {{"templates/Deep.json", Nested(30, R"({"name": "Leaf"})")}},
                 {": /objects/1/children/0", "nested deeper than 64"}},
        BadScene{"TemplateThatInstantiatesItself", WithEntry(R"({"template": "templates/Loop"})"),
                 {{"templates/Loop.json", R"({"name": "L", "children": [{"name": "M", "children": [{"template": "templates/Loop"}]}]})"}},
                 {": /objects/1/template: ", "instantiates itself"}},
        BadScene{"ObjectsNotAList", R"({"objects": {}})", {}, {": /objects: "}},
        BadScene{"UnknownDocumentMember", R"({"objects": [], "extra": 1})", {}, {": /extra: "}},
        BadScene{"UnknownComponentType", WithEntry(R"({"name": "X", "components": [{"type": "Nope"}]})"), {},
                 {": /objects/1/components/0/type: ", "Nope"}},
        BadScene{"UnknownField", WithEntry(kMarker + R"("speeed": 1}]})"), {}, {": /objects/1/components/0/speeed: "}},
        BadScene{"TextForANumber", WithEntry(kMarker + R"("speed": "fast"}]})"), {},
                 {": /objects/1/components/0/speed: ", "number"}},
        BadScene{"NumberForAText", WithEntry(kMarker + R"("label": 5}]})"), {}, {": /objects/1/components/0/label: "}},
        BadScene{"FractionForAWholeNumber", WithEntry(kMarker + R"("count": 1.5}]})"), {},
                 {": /objects/1/components/0/count: "}},
        BadScene{"WholeNumberOutOfRange", WithEntry(kMarker + R"("count": 3000000000}]})"), {},
                 {": /objects/1/components/0/count: ", "out of range"}},
        BadScene{"NegativeOutOfRange", WithEntry(kMarker + R"("count": -3000000000}]})"), {},
                 {": /objects/1/components/0/count: ", "out of range"}},
        BadScene{"FloatOutOfRange", WithEntry(kMarker + R"("speed": 1e39}]})"), {},
                 {": /objects/1/components/0/speed: ", "out of range"}},
        BadScene{"EnumNumberOutOfRange", WithEntry(kMarker + R"("mood": 99}]})"), {},
                 {": /objects/1/components/0/mood: ", "99", "Calm (0), Angry (2)"}},
        BadScene{"EnumNumberBetweenItsValues", WithEntry(kMarker + R"("mood": 1}]})"), {},
                 {": /objects/1/components/0/mood: ", "out of range"}},
        BadScene{"UnknownEnumName", WithEntry(kMarker + R"("mood": "Sleepy"}]})"), {},
                 {": /objects/1/components/0/mood: ", "Sleepy", "Calm (0), Angry (2)"}},
        BadScene{"EnumNameInTheWrongCase", WithEntry(kMarker + R"("mood": "angry"}]})"), {},
                 {": /objects/1/components/0/mood: ", "angry"}},
        BadScene{"EnumOfTheWrongKind", WithEntry(kMarker + R"("mood": true}]})"), {},
                 {": /objects/1/components/0/mood: ", "a name or number"}},
        BadScene{"BadListItem", WithEntry(kMarker + R"("list": [1, "two"]}]})"), {},
                 {": /objects/1/components/0/list/1: "}},
        BadScene{"ShortVector", WithEntry(kMarker + R"("offset": [1, 2]}]})"), {},
                 {": /objects/1/components/0/offset: "}},
        BadScene{"FieldOnATypeWithoutFields", WithEntry(R"({"name": "X", "components": [{"type": "Bare", "x": 1}]})"),
                 {}, {": /objects/1/components/0/x: "}},
        BadScene{"DanglingObjectReference", WithEntry(kMarker + R"("target": {"ref": "Nowhere/Deep"}}]})"), {},
                 {": /objects/1/components/0/target: ", "Nowhere/Deep"}},
        BadScene{"DanglingReference", WithEntry(kMarker + R"("peer": {"ref": "Fine/Nobody"}}]})"), {},
                 {": /objects/1/components/0/peer: ", "Fine/Nobody"}},
        BadScene{"ReferenceToAnObjectLackingTheType", WithEntry(kMarker + R"("peer": {"ref": "Plain"}}]})"), {},
                 {": /objects/1/components/0/peer: "}},
        BadScene{"MalformedReference", WithEntry(kMarker + R"("peer": "Plain"}]})"), {},
                 {": /objects/1/components/0/peer: "}},
        BadScene{"UnknownEntryMember", WithEntry(R"({"name": "X", "colour": "red"})"), {}, {": /objects/1/colour: "}},
        BadScene{"NameNotAText", WithEntry(R"({"name": 5})"), {}, {": /objects/1/name: "}},
        BadScene{"BadPosition", WithEntry(R"({"name": "X", "position": [1, "x", 3]})"), {},
                 {": /objects/1/position/1: "}},
        BadScene{"UnknownLayer", WithEntry(R"({"name": "X", "layer": "Lava"})"), {}, {": /objects/1/layer: ", "Lava"}},
        BadScene{"LayerOutOfRange", WithEntry(R"({"name": "X", "layer": 32})"), {}, {": /objects/1/layer: "}},
        BadScene{"BadAssetId", WithEntry(kMarker + R"("stats": {"asset": "../x"}}]})"), {},
                 {": /objects/1/components/0/stats: ", "../x"}},
        BadScene{"MissingAsset", WithEntry(kMarker + R"("stats": {"asset": "settings/Missing"}}]})"), {},
                 {": /objects/1/components/0/stats: ", "settings/Missing"}},
        BadScene{"BadAssetContent", WithEntry(kMarker + R"("stats": {"asset": "settings/Odd"}}]})"),
                 {{"settings/Odd.json", R"({"hp": "many"})"}},
                 {": /objects/1/components/0/stats: ", "settings/Odd.json: /hp: "}},
        BadScene{"MissingTemplate", WithEntry(R"({"template": "templates/Missing"})"), {},
                 {": /objects/1/template: ", "templates/Missing"}},
        BadScene{"BadTemplateId", WithEntry(R"({"template": "/abs"})"), {}, {": /objects/1/template: "}},
        BadScene{"ErrorInsideATemplate", WithEntry(R"({"template": "templates/Broken"})"),
                 {{"templates/Broken.json", R"({"name": "B", "components": [{"type": "Marker", "bogus": 1}]})"}},
                 {": /objects/1/template: ", "templates/Broken.json: /components/0/bogus: "}},
        BadScene{"TemplateInstanceWithComponents",
                 WithEntry(R"({"template": "templates/Pup", "components": []})"),
                 {{"templates/Pup.json", R"({"name": "Pup"})"}}, {": /objects/1/"}},
        BadScene{"ErrorInAChild",
                 WithEntry(R"({"name": "X", "children": [{"name": "Y", "components": [{"type": "Marker", "bogus": 1}]}]})"),
                 {}, {": /objects/1/children/0/components/0/bogus: "}},
        BadScene{"ComponentWithoutType", WithEntry(R"({"name": "X", "components": [{"speed": 1}]})"), {},
                 {": /objects/1/components/0"}},
        BadScene{"UnknownButtonCall",
                 WithEntry(R"({"name": "X", "components": [{"type": "Button", "onClick": [{"target": {"ref": "Fine"}, "call": "Marker.Nope"}]}]})"),
                 {}, {": /objects/1/components/0/onClick/0/call: ", "Marker.Nope"}},
        BadScene{"ButtonCallOnAnObjectLackingTheType",
                 WithEntry(R"({"name": "X", "components": [{"type": "Button", "onClick": [{"target": {"ref": "Plain"}, "call": "Marker.Poke"}]}]})"),
                 {}, {": /objects/1/components/0/onClick/0/target: "}},
        BadScene{"ButtonCallWithoutTarget",
                 WithEntry(R"({"name": "X", "components": [{"type": "Button", "onClick": [{"call": "Marker.Poke"}]}]})"),
                 {}, {": /objects/1/components/0/onClick/0: "}},
        BadScene{"ButtonCallWithBothTargetAndFind",
                 WithEntry(R"({"name": "X", "components": [{"type": "Button", "onClick": [{"target": {"ref": "Fine"}, "find": "Fine", "call": "Marker.Poke"}]}]})"),
                 {}, {": /objects/1/components/0/onClick/0: "}},
        BadScene{"EnabledNotABool", WithEntry(kMarker + R"("enabled": "yes"}]})"), {},
                 {": /objects/1/components/0/enabled: "}}),
    [](const ::testing::TestParamInfo<BadScene>& info) { return std::string(info.param.name); });

// A button's scene listeners call the bound operation on the referenced object's component when clicked,
// before listeners added by code, and do nothing once that component is gone.
TEST_F(SceneTest, AButtonCallsTheOperationBoundInTheData) {
    // The same call is bound twice on purpose: both entries must run, so one click counts 2.
    Scene("Buttons", R"({"objects": [
      {"name": "Target", "components": [{"type": "Marker"}]},
      {"name": "Press", "components": [{"type": "Button", "onClick": [
        {"target": {"ref": "Target"}, "call": "Marker.Poke"}, {"target": {"ref": "Target"}, "call": "Marker.Poke"}]}]}
    ]})");
    e->scenes().LoadScene("Buttons");
    auto button = e->Find("Press")->GetComponent<engine::Button>();
    Marker& target = MarkerOf("Target");
    int seenByCode = -1;
    // Stores the count at the moment it runs. Seeing 2 proves that both calls from the data came
    // before it.
    button->onClick.AddListener([&] { seenByCode = target.count; });
    button->OnPointerClick({});
    EXPECT_EQ(target.count, 2);
    EXPECT_EQ(seenByCode, 2);

    // A button that is not interactable ignores the click, so the count stays at 2.
    button->interactable = false;
    button->OnPointerClick({});
    EXPECT_EQ(target.count, 2);

    button->interactable = true;
    // The listener holds a reference to the marker that is destroyed next, so it has to go before
    // the following click.
    button->onClick.RemoveAllListeners();
    e->DestroyImmediate(*e->Find("Target"));
    button->OnPointerClick({});  // nothing to call, no crash
}

// A template's button finds its receiver in the scene it is placed in, each time it is clicked.
TEST_F(SceneTest, ATemplatesButtonFindsItsReceiverInTheSceneWhenClicked) {
    // "find" is a path looked up at the click, unlike "ref", which is bound on loading. A
    // template's own paths start at its root and could not reach a Hub outside it.
    Template("Press", R"({"name": "Press", "components": [{"type": "Button", "onClick": [
        {"find": "Hub/Target", "call": "Marker.Poke"}]}]})");
    auto& button = *engine::Instantiate(e->assets().LoadTemplate("templates/Press")).GetComponent<engine::Button>();
    button.OnPointerClick({});  // no receiver yet: nothing happens

    Scene("Hub", R"({"objects": [{"name": "Hub", "children": [{"name": "Target", "components": [{"type": "Marker"}]}]}]})");
    // Additive, because a single load would destroy the button's object and leave the reference to
    // it dangling.
    e->scenes().LoadScene("Hub", engine::LoadSceneMode::Additive);
    button.OnPointerClick({});
    button.OnPointerClick({});
    // Two clicks since the Hub arrived. The earlier click without a receiver was not saved up, and
    // finding nothing then did not stop the later lookups.
    EXPECT_EQ(MarkerOf("Hub/Target").count, 2);
}

// A missing template among the roots is reported at its own entry, with the scene file and the pointer.
TEST_F(SceneTest, AMissingTemplatePassedByAReferenceIsReportedAtItsEntry) {
    // Fine's reference leads to a root behind the missing template, so the search for it has to
    // pass the broken entry. The error must still point to index 1 and not to the reference in
    // Fine.
    Scene("Bad", R"({"objects": [
      {"name": "Fine", "components": [{"type": "Marker", "peer": {"ref": "Target"}}]},
      {"template": "templates/Missing"},
      {"name": "Target", "components": [{"type": "Marker"}]}
    ]})");
    try {
        e->scenes().LoadScene("Bad");
        FAIL() << "the load did not fail";
    } catch (const engine::LoadError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find("scenes/Bad.json"), std::string::npos) << message;
        EXPECT_NE(message.find("/objects/1/template"), std::string::npos) << message;
    }
}

}  // namespace
