/*
 * Turns the argument list into an Options value, or into an error text for the caller to print,
 * and holds the help text. ParseCommandLine walks the arguments once from left to right. Options
 * that take values move the index past them, and numbers go through ParseNumber, which accepts a
 * text only as a whole. Checks that involve two different options mostly wait until the walk is
 * over, so the order on the command line does not matter. Nothing here opens files or prints; the
 * result carries everything.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace app {

// The whole of `packhunt --help`: the options, the input-script commands and the exit status, one line each.
const char* const kUsage =
R"(usage: packhunt [--data-dir DIR] [--seconds S | --frames N] [--input FILE] [--remote-config FILE]
                [--seed N] [--realtime] [--window | --headless] [--screenshot T FILE]... [--help]

Runs the game from its first scene, in frames of 1/60 s: in a window when a display is there ($DISPLAY or
$WAYLAND_DISPLAY), headless otherwise.

Options:
  --data-dir DIR        where the preferences (prefs.json) and the save file (PersistentData.data) live;
                        default $PACKHUNT_DATA_DIR, else $XDG_DATA_HOME/packhunt, else ~/.local/share/packhunt
  --seconds S           run S seconds of frames (S x 60 frames), then quit in order; S from 0 to 10000000
  --frames N            run N frames, then quit in order; without --seconds or --frames the game runs until
                        the script quits or it gets SIGINT or SIGTERM (an orderly quit too)
  --input FILE          play the input script FILE (see below)
  --remote-config FILE  the publisher SDK's behaviour and remote configuration, as JSON: {"initSucceeds",
                        "initDelay", "remoteConfig": {"<Class>": {...}}, "ads": {"interstitialAvailable",
                        "rewardedAvailable", "rewardedCompletes", "adSeconds"}}; none: every switch off
  --seed N              the seed of the random generator (default 0)
  --realtime            pace the frames in real time (otherwise they run as fast as the machine goes; the
                        window always paces them)
  --window              open the window even without $DISPLAY or $WAYLAND_DISPLAY
  --headless            run without a window even where a display is there
  --screenshot T FILE   write the window's picture of the frame at T seconds (script time) to the PNG file
                        FILE; may be given several times; opens the window
  -h, --help            print this text and exit
  The environment variable PACKHUNT_ASSETS_DIR replaces the game's assets folder.

Input script: one command a line, "<t> <command> [arguments]"; '#' starts a comment.
  Times are seconds of the frame clock: frame n starts at n/60 s. The time scale does not slow it (a paused
  game does not hold the script back), and it follows the wall clock only with --realtime. A command runs
  before the first frame that starts at or after its time; times must not go backwards.
  <t> drag X Y          hold the on-screen joystick at (X, Y) until release: X to the right of the screen,
                        Y up the screen (forward, away from the camera); up to length 1, the length of (X, Y)
                        is the share of full speed; a length from 1 to 3 is a finger that far out in radii of
                        the stick's ring, at full speed (once the sprint is unlocked, a finger within 22.5
                        degrees of straight up and at least 2.375 radii out sprints: "drag 0 2.4")
  <t> release           let the joystick go
  <t> tap X Y           touch the screen at pixel (X, Y) for one frame; the screen is 1080 x 1920 pixels
                        (portrait), origin at the bottom left (a tap dismisses a speech bubble once it has
                        been read; after a kill, it sends the loot cards away)
  <t> down X Y          touch the screen at pixel (X, Y) and hold
  <t> up                lift the finger
  <t> press PATH        click the active object at the scene path PATH (a button reacts only while it is
                        interactable; no such object: a warning). The world's buttons:
                          HUD/BiteBar/BiteButton                 bite, while the bite bar shows
                          HUD/CollectMeatMenu/CollectButton      collect the meat of a kill
                          HUD/CollectMeatMenu/RewardVideoButton  collect more meat after a rewarded video
                          HUD/RecruitPopup/RecruitButton         recruit the stranger on offer
                          HUD/ReturnHomeButton                   return to the home cave
                          HUD/CardsButton                        open the cards menu
                          HUD/ChoiceGroup/YesButton              answer a boss's chat: yes, take the fight
                          HUD/ChoiceGroup/NoButton               no, leave it for now
                          CardsMenu/CloseButton                  close it
                          CardsMenu/Pack/NAME                    a pack card, by the animal's display name
                          CardsMenu/ScrollView/Viewport/Content/NAME   a card of the collection
                          CardsMenu/ReplaceSection               cancel choosing the member to replace
                          CardsMenu/CardInfo/UnlockButton        the card panel's unlock, upgrade, use and
                          CardsMenu/CardInfo/UpgradeButton         close buttons
                          CardsMenu/CardInfo/UseButton
                          CardsMenu/CardInfo/CloseButton
                          UnlockEnvironment/Stage/Canvas/Buttons/UseButton    the unlock reveal's use and
                          UnlockEnvironment/Stage/Canvas/Buttons/LaterButton    later buttons
                          Interface/SafeArea/SettingsButton      open the settings (the game pauses)
                          Interface/SafeArea/SettingsMenu/Panel/SoundButton     switch the sound, the
                          Interface/SafeArea/SettingsMenu/Panel/HapticsButton     haptics, open the
                          Interface/SafeArea/SettingsMenu/Panel/PrivacyButton     privacy screen, close
                          Interface/SafeArea/SettingsMenu/Panel/CloseButton       the settings
                          LandmarkHUD/GateDeepwood/PayFeeButton  a gate's fee menu: pay the guard, or go back
                          LandmarkHUD/GateDeepwood/GoBackButton    (also GateCliffhanger, GateFissure and
                                                                   GateFissureFromGlade)
                          LandmarkHUD/BuyUpgradesButton          open the merchant stall's upgrades
                          UpgradesMenu/Container/Rows/NAME/UpgradeButton      buy a level of Speed, Stamina or
                          UpgradesMenu/Container/Rows/NAME/RewardVideoButton    Accuracy, or levels for a video
                          UpgradesMenu/Container/CloseButton     close the upgrades
  <t> key NAME          press the key NAME (names are case-sensitive); R restarts the scene (developer reset)
  <t> pause             the application is paused (the game saves)
  <t> resume            the application resumes
  <t> focus on|off      the application gains or loses focus (the game saves when it loses it)
  <t> quit              quit in order (pause, focus and quit steps run; everything is saved)
  <t> expect-log TEXT   stop with exit status 3 unless a log line so far holds TEXT
  Examples: examples/first-hunt.txt, examples/giant-moose.txt

Exit status:
  0  an orderly end: the script quit, the time ran out, or SIGINT or SIGTERM came
  2  bad arguments, an unreadable or bad input script or remote configuration, a data folder that cannot
     be made, bad game data, no window to open, or a screenshot not written
  3  an expect-log command failed
  4  the run could not save a file it had to (the preferences or the save file: an unwritable folder, a full
     disk, or a damaged file that could not be set aside; the log says which)
In the window: the mouse (or a finger) is the touch pointer, keys go to the game by name (R: developer
reset), F3 shows the debug overlay; closing the window quits in order, losing focus or minimising pauses.
)";

namespace {
// Succeeds only when the whole text is one number of type T. std::from_chars skips no leading
// spaces, takes no plus sign and ignores the locale, so " 5" and "+5" fail. For floating types it
// does accept "inf" and "nan", which is why callers with a double also test std::isfinite.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    // One past the last character, both the limit for the conversion and the place where it must
    // stop.
    const char* end = text.data() + text.size();
    // A value too big for T comes back as an error code with `out` untouched, so callers start
    // from a value of their own and use it only on success.
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The test of ptr refuses trailing characters: for "12x" the conversion itself succeeds with
    // 12 but stops at the x, one short of the end. "1.5" read as a whole number fails the same
    // way, at the dot.
    return ec == std::errc() && ptr == end && !text.empty();
}
}  // namespace

// Stops at the first bad argument. Except for --screenshot, which adds an entry each time, a
// repeated option overwrites its earlier value, so "--seed 1 --seed 2" runs with seed 2.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    // Returns a copy of the result with the error set. Options read before the failure stay in
    // that copy, so a caller must look at the error before it uses the options.
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    // The index also moves inside the body: an option with a value consumes it there, and the
    // loop's own step then lands on the next option.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like: in "--input --realtime" the file name is
        // "--realtime". When the list ends after the option it returns false and leaves both the
        // index and `out` as they were.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after the help flag, so "--help --bogus" is still an error.
            r.options.help = true;
        } else if (a == "--realtime") {
            r.options.realtime = true;
        } else if (a == "--window" || a == "--headless") {
            // Repeating the same flag is harmless. Only the opposite one is refused, and this
            // works in either order, because the mode chosen first is still held in the options
            // when the second arrives.
            const DisplayMode mode = a == "--window" ? DisplayMode::Window : DisplayMode::Headless;
            if (r.options.display != DisplayMode::Auto && r.options.display != mode)
                return fail("--window and --headless cannot be used together");
            r.options.display = mode;
        } else if (a == "--screenshot") {
            // Both values must be present before either is consumed. With the option at index 0, a
            // list of three arguments passes (2 < 3) and a list of two fails.
            if (i + 2 >= args.size()) return fail("option --screenshot needs a time and a file");
            // These references stay valid because the argument list is never changed; only the
            // index moves.
            const std::string& time = args[++i];
            const std::string& file = args[++i];
            double t = 0;
            // NaN compares false with everything, so the range tests alone would let it through;
            // std::isfinite stops it. Both ends of the range, 0 and 10000000, are accepted.
            if (!ParseNumber(time, t) || !std::isfinite(t) || t < 0 || t > 1e7)
                return fail("--screenshot takes a time in seconds from 0 to 10000000, not \"" + time + "\"");
            // An empty argument is possible, for example from a quoted empty string in a shell,
            // and it would name no file.
            if (file.empty()) return fail("--screenshot needs a file");
            // Kept in command-line order, which need not be time order; the window sorts the list
            // before it uses it.
            r.options.screenshots.push_back({t, file});
        } else if (a == "--data-dir" || a == "--input" || a == "--remote-config" || a == "--seconds" ||
                   a == "--frames" || a == "--seed") {
            // From here on `v` holds the value, and the index already stands on it.
            if (!value(v)) return fail("option " + a + " needs a value");
            if (a == "--data-dir") {
                // Refused here, so a folder that is set in the options is never an empty string.
                // Leaving the option out keeps the optional unset instead, and the data folder is
                // then resolved from the defaults.
                if (v.empty()) return fail("--data-dir needs a folder");
                r.options.dataDir = v;
            } else if (a == "--input") {
                r.options.inputFile = v;
            } else if (a == "--remote-config") {
                r.options.remoteConfigFile = v;
            } else if (a == "--seconds") {
                double s = 0;
                // The upper bound also keeps the later conversion to frames small: 10000000 s at
                // 60 frames a second is 600 million, far inside a long long.
                if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0 || s > 1e7)
                    return fail("--seconds takes a number of seconds from 0 to 10000000, not \"" + v + "\"");
                r.options.seconds = s;
            } else if (a == "--frames") {
                long long n = 0;
                // Zero is accepted: the game then starts and quits in order without stepping a
                // frame. Negative counts are refused because the driver uses a negative limit to
                // mean "no limit".
                if (!ParseNumber(v, n) || n < 0) return fail("--frames takes a whole number of frames, not \"" + v + "\"");
                r.options.frames = n;
            } else {
                std::uint64_t n = 0;
                // The full unsigned 64-bit range is allowed. "-1" fails instead of wrapping round
                // to a huge seed, since std::from_chars reads a minus sign only for signed types.
                if (!ParseNumber(v, n)) return fail("--seed takes a whole number, not \"" + v + "\"");
                r.options.seed = n;
            }
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    // Both set the same frame limit, so one would silently override the other. The optionals
    // record whether an option was given, not its value, so "--seconds 0 --frames 0" is refused as
    // well.
    if (r.options.seconds && r.options.frames) return fail("--seconds and --frames cannot be used together");
    // Checked after the loop because --headless may come after --screenshot. With neither display
    // flag the mode stays Auto here, and the driver opens a window on account of the screenshots.
    if (!r.options.screenshots.empty() && r.options.display == DisplayMode::Headless)
        return fail("--screenshot needs the window, not --headless");
    return r;
}

}  // namespace app
