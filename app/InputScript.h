#pragma once
// Input scripts: one command a line, '#' starts a comment. Times are seconds of the driver's frame clock (frame n
// starts at n / 60 s, whatever the time scale); the grammar is in app/CommandLine.cpp's usage text.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace app {

// The longest drag: a drag (x, y) is the finger's offset from the joystick's centre in base radii of the stick;
// up to length 1 it is the stick itself, beyond it the finger is past the knob's normal ring (where the sprint
// zone lies) and the stick is the same direction at full length.
constexpr int kMaxDragLength = static_cast<int>(engine::Input::maxJoystickDrag);

struct ScriptCommand {
    enum class Kind { Drag, Release, Tap, Down, Up, Press, Key, Pause, Resume, FocusOn, FocusOff, Quit, ExpectLog };
    double time = 0;
    Kind kind = Kind::Quit;
    engine::Vector2 point{0.f};
    std::string text;  // path, key name or expected log text
    int line = 0;
};

struct ScriptParseResult {
    std::vector<ScriptCommand> commands;
    std::string error;  // names the file and line
};

ScriptParseResult ParseInputScript(std::string_view text, const std::string& fileName);

}  // namespace app
