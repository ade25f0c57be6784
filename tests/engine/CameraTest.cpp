// The camera's projections and rays against the screen, the main camera, and the screen's settings.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/ComponentRegistry.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

std::string Text(Vector3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what = {}) {
    EXPECT_LE(glm::distance(actual, expected), tolerance) << what << ": " << Text(actual) << " vs " << Text(expected);
}
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A 60° camera at (1, 2, 3) turned to look along +x, on the default 1080 × 1920 screen.
struct CameraTest : ::testing::Test {
    std::unique_ptr<Engine> e = test::MakeEngine();
    GameObject& object = e->CreateGameObject("Main Camera");
    Camera& camera = object.AddComponent<Camera>();
    const float tanHalf = std::tan(30.f * math::Deg2Rad);
    void SetUp() override {
        object.setTag("MainCamera");
        object.transform().setPosition({1, 2, 3});
        object.transform().setRotation(math::Euler(0, 90, 0));  // forward +x, right -z, up +y
    }
    Vector3 Ahead(float depth, float right = 0, float up = 0) const {
        return Vector3(1, 2, 3) + Vector3(depth, up, -right);
    }
};

TEST_F(CameraTest, WorldToScreenPointGivesPixelsAndDepth) {
    const float halfWidth = 10 * tanHalf * (1080.f / 1920.f);  // half the view's width at depth 10
    struct Case {
        const char* name;
        Vector3 world, screen;
    };
    const Case cases[] = {
        {"ahead", Ahead(10), {540, 960, 10}},
        {"top edge", Ahead(10, 0, 10 * tanHalf), {540, 1920, 10}},
        {"right edge", Ahead(10, halfWidth, 0), {1080, 960, 10}},
        {"lower left quarter", Ahead(10, -halfWidth / 2, -5 * tanHalf), {270, 480, 10}},
        {"twice as deep, half as far out", Ahead(20, halfWidth, 0), {810, 960, 20}},
        {"behind, mirrored", Ahead(-10, halfWidth / 2, 5 * tanHalf), {270, 480, -10}},
    };
    for (const Case& c : cases) ExpectNear(camera.WorldToScreenPoint(c.world), c.screen, 0.01f, c.name);

    // In the camera's plane or at the camera itself: finite, depth 0.
    for (Vector3 p : {Ahead(0, 1, 1), Ahead(0), Ahead(1e-9f, 3, 0)}) {
        Vector3 s = camera.WorldToScreenPoint(p);
        EXPECT_TRUE(Finite(s)) << Text(s);
        EXPECT_NEAR(s.z, 0, 1e-6f);
    }
}

TEST_F(CameraTest, ScreenToWorldPointAtADepthInvertsTheProjection) {
    const Vector3 screens[] = {{540, 960, 10}, {0, 0, 1}, {1080, 1920, 250}, {100, 1800, 0.5f}, {-200, 3000, 7}};
    for (Vector3 s : screens) {
        Vector3 world = camera.ScreenToWorldPoint(s);
        ExpectNear(camera.WorldToScreenPoint(world), s, 0.01f, "round trip of " + Text(s));
        EXPECT_NEAR(glm::dot(world - Vector3(1, 2, 3), object.transform().forward()), s.z, 1e-4f) << "depth";
    }
    ExpectNear(camera.ScreenToWorldPoint({540, 960, 10}), Ahead(10), 1e-4f, "centre");
    ExpectNear(camera.ViewportToWorldPoint({0.5f, 1, 10}), Ahead(10, 0, 10 * tanHalf), 1e-4f, "viewport top");
}

TEST_F(CameraTest, ScreenPointToRayStartsOnTheNearPlaneAndRunsThroughThePixel) {
    camera.nearClipPlane = 0.5f;
    Ray centre = camera.ScreenPointToRay({540, 960});
    ExpectNear(centre.direction, object.transform().forward(), 1e-6f, "centre direction");
    ExpectNear(centre.origin, Ahead(0.5f), 1e-5f, "centre origin");
    for (Vector2 pixel : {Vector2(0, 0), Vector2(1080, 300), Vector2(20, 1900)}) {
        Ray ray = camera.ScreenPointToRay(pixel);
        EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-6f);
        Vector3 far = camera.ScreenToWorldPoint({pixel.x, pixel.y, 40});
        ExpectNear(math::Normalized(far - ray.origin), ray.direction, 1e-5f, "through the pixel");
        ExpectNear(camera.WorldToScreenPoint(ray.origin), {pixel.x, pixel.y, 0.5f}, 0.01f, "origin on the near plane");
    }
}

TEST_F(CameraTest, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    GameObject& second = e->CreateGameObject("Second");
    second.setTag("MainCamera");
    Camera& other = second.AddComponent<Camera>();
    e->CreateGameObject("Untagged").AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &camera);
    camera.setEnabled(false);
    EXPECT_EQ(Camera::main(), &other);
    second.SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    camera.setEnabled(true);
    EXPECT_EQ(Camera::main(), &camera);
    EXPECT_TRUE(e->registry().Has("Camera"));
}

TEST_F(CameraTest, TheScreenIsSettableAndTheCameraFollowsIt) {
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1080, 1920}));

    Screen::SetResolution(1920, 1080);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
    ExpectNear(camera.WorldToScreenPoint(Ahead(10, 0, 10 * tanHalf)), {960, 1080, 10}, 0.01f, "landscape top");
    Screen::SetOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);

    Screen::SetSafeArea({-10, 80, 2000, 1700});
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 80, 1080, 1700}));
    Screen::SetResolution(0, 100);
    EXPECT_EQ(Screen::width(), 1080) << "a resolution below one pixel is refused";
}

}  // namespace
