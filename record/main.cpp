// zenthor-record: the program's own recorder. Runs the real program on the
// headless host and the virtual clock and writes what its screen shows.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "failure.h"
#include "input_file.h"
#include "output.h"
#include "picture.h"
#include "platform/gdi/gdi.h"
#include "platform/res/res.h"
#include "script.h"
#include "session.h"
#include "staging.h"
#include "workers.h"

namespace {

constexpr const char* kUsage =
    "usage: zenthor-record [options] OUTPUT\n"
    "Runs Zenthor without a display and records its 640 x 480 screen, help dialog and all.\n"
    "\n"
    "OUTPUT    NAME.webp (animated, lossless), NAME.gif (animated), or a folder\n"
    "          for numbered PNG frames (00000.png, 00001.png, ...)\n"
    "\n"
    "  --desktop FILE   the desktop the program sees (a PNG file); default: a built-in one\n"
    "  --size WxH       the desktop's size (the picture is stretched to it);\n"
    "                   default: the picture's own, 1024x768 for the built-in one\n"
    "  --input SCRIPT   timed inputs, or a file with one input a line, e.g.\n"
    "                   \"0.5 Return; 1 key 4; 3 rclick 40,120; 9 Escape\"\n"
    "                   TIME in seconds, then a key (Return, F1, 4, Alt+Return, key 4)\n"
    "                   or a click at X,Y of the screen (click X,Y; rclick X,Y);\n"
    "                   a script holds at most 4 MiB, in one file or many\n"
    "  --seconds S      length of the recording (default 10, at most 3600)\n"
    "  --from S         the program's time at the first frame (default 0)\n"
    "  --fps N          frames per second, 1 to 100 (default 25; GIF at most 50)\n"
    "  --scale N        enlarge each pixel N times, 1 to 8 (default 1)\n"
    "  --compact        a smaller WebP for a longer wait (still lossless)\n"
    "  --jobs N         threads that encode the WebP or GIF frames, 1 to 256\n"
    "                   (default: one a core; the file is the same whatever N)\n"
    "  --help, --version\n"
    "\n"
    "The program runs on a virtual clock: the same options give the same file,\n"
    "and a recording takes far less time than it lasts.\n";

// Holds for --seconds and --from separately, so a recording may end as late as 7200 s of the
// program's time.
constexpr uint64_t kMaxSeconds = 3600;
// Far more than any recording needs (some 300,000 inputs), and little memory.
constexpr size_t kMaxScriptBytes = size_t{4} << 20;

// What ParseOptions gathers for Run. An empty desktop means the built-in one. Width and height are
// either both 0 (no --size) or both at least 1, since --size sets the two together and refuses 0.
struct Options {
    std::string desktop;
    int width = 0, height = 0;
    // The --input parts in the order given, each closed by a newline so that the last entry of one
    // cannot run into the first of the next.
    std::string script;
    record::Timing timing;
    bool compact = false;
    int jobs = 0;  // 0: one a core
    std::string output;
};

// Reads a decimal number that must lie in lo..hi. errno is cleared first because strtol sets it
// only on failure and leaves an older value standing.
int ParseWhole(const std::string& option, const std::string& value, int lo, int hi) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(value.c_str(), &end, 10);
    // strtol reads an empty string as 0 with nothing left over, so emptiness is tested on its own.
    // *end catches a tail, as in "25x", and errno a number too large for a long.
    if (value.empty() || *end || errno || v < lo || v > hi)
        throw record::BadInput(option + " " + value + ": give a whole number from " + std::to_string(lo) + " to " +
                               std::to_string(hi));
    return static_cast<int>(v);
}

std::string ReadScript(const std::string& value) {
    // A script always has a blank between a time and its action; a word alone names a file.
    if (value.find_first_of(" \t\n;") != std::string::npos) return value;
    return record::ReadInputFile("input file", value, kMaxScriptBytes);
}

// Returns false when the command was --help or --version (already answered).
bool ParseOptions(int argc, char** argv, Options* o) {
    bool haveOutput = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        // Answered as soon as it is met: a bad option before it on the line still throws, and what
        // follows it is not looked at.
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return false;
        }
        if (arg == "--version") {
            std::string version;
            std::printf("zenthor-record %s\n", res::ProductVersion(&version) ? version.c_str() : "(no version block)");
            return false;
        }
        // A bare "--" is too short for this branch and is refused further down as an unknown
        // option. A lone "-" passes both tests and is taken as the output name.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                // The value has to be copied out before arg is cut. Only the first '=' splits, so
                // "--input=a=b" gives the value "a=b".
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            } else if (arg == "--desktop" || arg == "--size" || arg == "--input" || arg == "--seconds" ||
                       arg == "--from" || arg == "--fps" || arg == "--scale" || arg == "--jobs") {
                // The next word is taken as the value whatever it looks like, even when it begins
                // with a dash.
                if (i + 1 >= argc) throw record::BadInput(arg + " needs a value");
                value = argv[++i];
            }
            if (arg == "--compact") {
                // --compact is not in the list above, so it never swallows the next word; a value
                // can reach it only through '='.
                if (!value.empty()) throw record::BadInput("--compact takes no value");
                o->compact = true;
            } else if (arg == "--desktop") {
                o->desktop = value;
            } else if (arg == "--size") {
                const size_t x = value.find_first_of("xX");
                if (x == std::string::npos)
                    throw record::BadInput("--size " + value + ": give it as WxH, e.g. 1024x768");
                const std::string what = "--size (width and height)";
                // For "1024x768" x is 4, which leaves "1024" before it and "768" after it. A
                // second x stays in the height and makes ParseWhole refuse it.
                o->width = ParseWhole(what, value.substr(0, x), 1, record::kMaxDesktopSide);
                o->height = ParseWhole(what, value.substr(x + 1), 1, record::kMaxDesktopSide);
            } else if (arg == "--input") {
                const std::string part = ReadScript(value);
                // Keeps the sum of the --input parts within the limit, where ReadScript looks at
                // one value at a time. The newlines added after earlier parts count too.
                if (o->script.size() + part.size() > kMaxScriptBytes)
                    throw record::BadInput("--input " + value.substr(0, 40) + ": the script holds more than 4 MiB");
                o->script += part + "\n";
            } else if (arg == "--seconds") {
                // ParseSeconds takes its limit in microseconds and accepts 0, so a length of 0 is
                // refused here; --from below lets 0 through.
                if (!record::ParseSeconds(value, kMaxSeconds * 1000000, &o->timing.lengthUs) || o->timing.lengthUs == 0)
                    throw record::BadInput("--seconds " + value + ": give a length above 0 and at most 3600");
            } else if (arg == "--from") {
                if (!record::ParseSeconds(value, kMaxSeconds * 1000000, &o->timing.fromUs))
                    throw record::BadInput("--from " + value + ": give a time from 0 to 3600 seconds");
            } else if (arg == "--fps") {
                o->timing.fps = ParseWhole(arg, value, 1, 100);
            } else if (arg == "--scale") {
                o->timing.scale = ParseWhole(arg, value, 1, 8);
            } else if (arg == "--jobs") {
                o->jobs = ParseWhole(arg, value, 1, 256);
            } else {
                throw record::BadInput("unknown option " + arg + " (see --help)");
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') throw record::BadInput("unknown option " + arg + " (see --help)");
        // The flag, not o->output.empty(), tells whether a name was given: an empty argument
        // counts as one and is then refused by CheckOutput.
        if (haveOutput) throw record::BadInput("one OUTPUT only (" + o->output + " and " + arg + ")");
        o->output = arg;
        haveOutput = true;
    }
    if (!haveOutput) throw record::BadInput("no OUTPUT given (see --help)");
    return true;
}

// Options, output name, script, desktop and font are checked in that order before MakeOutput is
// reached, so a mistake in them ends the run before the output is begun.
int Run(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) return 0;
    const record::OutputKind kind = record::CheckOutput(o.output);
    // Tested here because the kind is known only from the output's name. GIF delays count
    // hundredths of a second, so 50 frames a second is a delay of 2.
    if (kind == record::OutputKind::Gif && o.timing.fps > 50)
        throw record::BadInput("--fps " + std::to_string(o.timing.fps) + ": a GIF shows at most 50 frames a second");
    // Script times are the program's time, not the recording's: with --from 5 and --seconds 10 an
    // entry may be as late as 15 s. Entries before --from are kept in the list.
    const std::vector<record::Input> inputs = record::ParseScript(o.script, o.timing.fromUs + o.timing.lengthUs);
    px::OwnedBuffer desktop;
    if (o.desktop.empty()) {
        desktop = record::BuiltinDesktop(o.width ? o.width : 1024, o.height ? o.height : 768);
    } else {
        desktop = record::ReadPng(o.desktop);
        // Testing the width is enough, as --size sets both sides. Stretch has built the new
        // picture in full before the assignment replaces the one it reads from.
        if (o.width) desktop = record::Stretch(desktop.view(), o.width, o.height);
    }

    // A screen without its texts is no recording of the program.
    if (!gdi::AnyFontFace())
        throw record::Failure(1,
                              "no font: fontconfig finds no font face at all (a sans-serif face such as "
                              "Liberation Sans is needed)");
    // Comes before MakeOutput so that signals are already dealt with when the first staging name
    // is taken.
    record::RemoveStagingOnSignals();
    const int scale = o.timing.scale;
    // The output is told the enlarged size: 640 x 480 at --scale 2 is 1280 x 960. A jobs value of
    // 0 becomes the number of cores here.
    std::unique_ptr<record::Output> output = record::MakeOutput(kind, o.output, record::kScreenWidth * scale,
                                                                record::kScreenHeight * scale, o.compact,
                                                                o.jobs ? o.jobs : record::AvailableCores());
    record::Record(desktop.view(), inputs, o.timing, *output);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int code = 0;
    try {
        // Run's locals, the output among them, are destroyed when it returns or when a throw is
        // caught below. That has to happen there, because _Exit runs no destructors.
        code = Run(argc, argv);
    } catch (const record::Failure& f) {
        std::fprintf(stderr, "zenthor-record: %s\n", f.what());
        code = f.code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zenthor-record: %s\n", host::Printable(e.what()).c_str());
        code = 1;
    }
    // _Exit need not flush stdio, so without these two calls a --help text sent to a pipe or file
    // could be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // The program's threads still wait on the virtual clock: end here, as the
    // program itself ends, without running the layer's destructors under them.
    std::_Exit(code);
}
