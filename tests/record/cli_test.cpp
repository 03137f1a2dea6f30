// The recorder's command line as a user meets it: what it refuses, and that
// the same command gives the same file.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <webp/demux.h>

#include <sys/stat.h>

#include <fstream>

#include "record/output.h"
#include "record/picture.h"
#include "run_support.h"

namespace zt {
namespace {

// The last entry is at 1.8 s, inside the 2.5 s that the tests using this script record; an input
// after the end would be refused with exit code 2.
constexpr const char* kScript = "0.3 Return; 0.5 key 4; 0.9 rclick 40,101; 1.4 key 2; 1.8 click 300,300";

// One command line that must be refused. The args come first and output last, so a row with a null
// output either names its own among the args or ends on an option that still lacks its value.
struct BadCase {
    const char* what;
    std::vector<std::string> args;  // OUTPUT is added unless the row gives its own
    const char* output;             // the output name in the scratch folder (null: none)
    const char* says;               // a part of the one line it prints
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class BadInput : public ::testing::TestWithParam<BadCase> {};

// The order matters: the scratch files are made first, then the folder is listed, then the
// recorder runs, so that a difference between the two listings comes from the run.
TEST_P(BadInput, OneLineExitCodeTwoAndNothingWritten) {
    const BadCase& c = GetParam();
    const std::string dir = ScratchDir();
    {
        // Each unnamed stream is destroyed at the end of its statement, which flushes and closes
        // the file before the recorder opens it.
        std::ofstream(dir + "/notes.png") << "not a picture\n";  // a picture it cannot read
        // Only the third line is bad: y = 1200 lies below the 480 rows of the screen. The message
        // has to quote that line and not the two good ones before it.
        std::ofstream(dir + "/script.txt") << "0.5 Return\n1 key 4\n3 rclick 40,1200\n";
        std::ofstream(dir + "/notes") << "a file without an extension\n";
        ::mkfifo((dir + "/fifo").c_str(), 0644);  // nobody writes to it
        ::mkdir((dir + "/folder").c_str(), 0755);
        ::mkdir((dir + "/d.webp").c_str(), 0755);
        // The length is given because a string built from the bare literal would stop at the NUL.
        // The 23 bytes are 8 of "1 Return", the NUL, 4 of " and", the escape byte, 3 of "[2J", 5
        // of " more" and the newline.
        std::ofstream(dir + "/nul.txt") << std::string("1 Return\0 and\x1b[2J more\n", 23);
    }
    std::vector<std::string> args;
    for (std::string a : c.args) {
        // The scratch folder has a new name on each run, so the table writes "@notes.png" and the
        // path is put together here. A name that was never created, such as "@none.png", gives a
        // missing file.
        if (a.rfind("@", 0) == 0) a = dir + "/" + a.substr(1);  // a file of the scratch folder
        args.push_back(a);
    }
    // Written only for the row that names it, so the other rows don't pay for 4 MiB. The text is a
    // valid script of 4194304 + 10 bytes, which leaves its size as the only reason to refuse it.
    if (std::find(args.begin(), args.end(), dir + "/long.txt") != args.end())
        std::ofstream(dir + "/long.txt") << std::string(4 << 20, '#')
                                         << "\n0 Return\n";  // a comment of 4 MiB, then a line
    if (c.output) args.push_back(dir + "/" + c.output);
    // Taken after the last scratch file is written. The listing holds names only, so it shows
    // entries added or removed, not changed contents.
    const std::vector<std::string> before = Entries(dir);

    const RecorderRun run = RunRecorder(args);
    EXPECT_EQ(run.exitCode, 2) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.rfind("zenthor-record: ", 0), 0u) << c.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
    // The range stops before the last character, the newline that ends the line and would itself
    // count as a control byte. The cast keeps bytes of 0x80 and above from turning negative and
    // passing for values below 0x20.
    EXPECT_EQ(std::count_if(run.err.begin(), run.err.end() - 1,
                            [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; }),
              0)
        << c.what << ": a control byte reaches the terminal";
    EXPECT_EQ(Entries(dir), before) << c.what << ": the folder changed";
}

// Each what must stay unique once its punctuation has become underscores, since it also names the
// test. Coordinates count from 0, so 640 and 480 are the first values off the screen. The doubled
// backslashes in says stand for visible text: a BEL byte in the script must come out as the four
// characters \x07.
const BadCase kBadCases[] = {
    {"missing picture", {"--desktop", "@none.png"}, "out.webp", "cannot open"},
    {"unreadable picture", {"--desktop", "@notes.png"}, "out.webp", "not a readable PNG"},
    {"unknown key", {"--input", "0.5 Retrun"}, "out.webp", "unknown key \"Retrun\""},
    {"no time", {"--input", "soon Return"}, "out.webp", "is not a time"},
    {"negative time", {"--input", "-1 Return"}, "out.webp", "is not a time"},
    {"click without a point", {"--input", "1 click 10"}, "out.webp", "needs a point"},
    {"neither key nor click", {"--input", "1 press Return"}, "out.webp", "neither a key nor a click"},
    {"x outside the screen", {"--input", "1 click 640,0"}, "out.webp", "outside the 640 x 480 screen"},
    {"y outside the screen", {"--input", "3 rclick 40,480"}, "out.webp", "outside the 640 x 480 screen"},
    {"a bad line of a file", {"--input", "@script.txt"}, "out.webp", "\"3 rclick 40,1200\""},
    {"control bytes in a script", {"--input", "1 \x1b[2J\a\x7f"}, "out.webp", "unknown key \"\\x1b[2J\\x07\\x7f\""},
    {"a NUL in a script file", {"--input", "@nul.txt"}, "out.webp", "\"1 Return\\x00 and\\x1b[2J more\""},
    {"missing input file", {"--input", "@none.txt"}, "out.webp", "cannot open"},
    {"input from a FIFO", {"--input", "@fifo"}, "out.webp", "not a regular file"},
    {"desktop from a FIFO", {"--desktop", "@fifo"}, "out.webp", "not a regular file"},
    {"input from a folder", {"--input", "@folder"}, "out.webp", "not a regular file"},
    {"input from a device", {"--input", "/dev/zero"}, "out.webp", "not a regular file"},
    {"desktop from a device", {"--desktop", "/dev/zero"}, "out.webp", "not a regular file"},
    {"input over 4 MiB", {"--input", "@long.txt"}, "out.webp", "larger than 4 MiB"},
    {"output taken by a file", {}, "notes", "not a folder"},
    {"output taken by a file, with a slash", {}, "notes/", "not a folder"},
    {"output is /dev/null", {"/dev/null"}, nullptr, "not a folder"},
    {"output is /dev/full", {"/dev/full"}, nullptr, "not a folder"},
    {"input after the end", {"--seconds", "2", "--input", "5 Return"}, "out.webp", "after the end"},
    {"unknown extension", {}, "out.mp4", "unknown output extension \".mp4\""},
    {"only an extension", {}, ".webp", "a name is needed before .webp"},
    {"an empty folder named as a file", {}, "d.webp", "is a folder"},
    {"output in a missing folder", {}, "none/out.webp", "cannot write"},
    {"frames in a missing folder", {}, "none/frames/", "cannot write"},
    {"zero length", {"--seconds", "0"}, "out.webp", "--seconds"},
    {"length too long", {"--seconds", "3601"}, "out.webp", "--seconds"},
    {"length not a number", {"--seconds", "ten"}, "out.webp", "--seconds"},
    {"start out of range", {"--from", "4000"}, "out.webp", "--from"},
    {"rate zero", {"--fps", "0"}, "out.webp", "--fps"},
    {"rate too high", {"--fps", "101"}, "out.webp", "--fps"},
    {"rate too high for a GIF", {"--fps", "60"}, "out.gif", "GIF"},
    {"scale too large", {"--scale", "9"}, "out.gif", "--scale"},
    {"size without x", {"--size", "1024"}, "out.webp", "WxH"},
    {"size zero", {"--size", "0x768"}, "out.webp", "--size"},
    {"unknown option", {"--colour", "red"}, "out.webp", "unknown option --colour"},
    {"value missing", {"@out.webp", "--fps"}, nullptr, "--fps needs a value"},
};

INSTANTIATE_TEST_SUITE_P(Rows, BadInput, ::testing::ValuesIn(kBadCases), [](const auto& info) {
    std::string name = info.param.what;
    // GoogleTest takes only letters, digits and underscores in a parameter name: "output is
    // /dev/null" becomes "output_is__dev_null". The cast is needed because isalnum is undefined
    // for negative values.
    for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(RecorderOutput, AFolderThatIsNotEmptyIsRefused) {
    const std::string dir = ScratchDir();
    std::ofstream(dir + "/keep.txt") << "mine\n";
    // The scratch folder itself is the output here. Without an extension it is taken as a folder
    // for frames, and keep.txt already stands in it.
    const RecorderRun run = RunRecorder({"--seconds", "1", dir});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("not empty"), std::string::npos) << run.err;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"keep.txt"});
}

// Without a font face the screen would have no text: refused as the program
// itself refuses, before anything is written.
TEST(RecorderOutput, NoFontIsOneLineAndExitCodeOne) {
    const std::string dir = ScratchDir();
    // This configuration names no font directory, so fontconfig finds no face. Its cache is
    // directed into the scratch folder, which is why an entry "cache" is allowed at the end.
    std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << dir
                                       << "/cache</cachedir></fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
    // The recorder inherits FONTCONFIG_FILE from this process. The variable is removed right after
    // the run, or later tests in the same process would find no font either.
    const RecorderRun run = RunRecorder({"--seconds", "0.2", dir + "/out.webp"});
    ::unsetenv("FONTCONFIG_FILE");
    // Exit code 1 tells a failure of the surroundings from a refused command line, which gives 2.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.rfind("zenthor-record: no font", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const std::string& e : Entries(dir)) EXPECT_TRUE(e == "fonts.conf" || e == "cache") << e;
}

// Every format, twice: the same bytes, and nothing else left in the folder.
TEST(RecorderOutput, TheSameCommandGivesTheSameFiles) {
    const std::string dir = ScratchDir();
    // The name picks the format: .webp, .gif, or, without an extension, a folder of PNG files.
    for (const char* name : {"a.webp", "b.webp", "a.gif", "b.gif", "a", "b"}) {
        const RecorderRun run = RunRecorder({"--input", kScript, "--seconds", "2.5", dir + "/" + name});
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
        EXPECT_EQ(run.err, "") << name;
    }
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a", "a.gif", "a.webp", "b", "b.gif", "b.webp"}));
    EXPECT_EQ(ReadFile(dir + "/a.webp"), ReadFile(dir + "/b.webp"));
    EXPECT_EQ(ReadFile(dir + "/a.gif"), ReadFile(dir + "/b.gif"));
    EXPECT_EQ(ReadFile(dir + "/a.gif").substr(0, 6), "GIF89a");
    const std::vector<std::string> frames = Entries(dir + "/a");
    // 2.5 * 25 is 62.5, and the half counts as a whole frame: frame 62 is due at 2480 ms, still
    // before the end at 2500 ms, so the numbers run from 0 to 62.
    ASSERT_EQ(frames.size(), 63u);  // 2.5 s at 25 frames a second, every one written
    EXPECT_EQ(frames.front(), "00000.png");
    // The names are padded to five digits, so the sorted listing is also the order in time; equal
    // listings mean equal frame numbers.
    EXPECT_EQ(Entries(dir + "/b"), frames);
    for (const std::string& f : frames) EXPECT_EQ(ReadFile(dir + "/a/" + f), ReadFile(dir + "/b/" + f)) << f;
}

// The animation, decoded, shows at each instant exactly the frame of that
// instant, while frames that repeat the one before are stored once; the fast
// writer and the compact one alike.
class WebpOutput : public ::testing::TestWithParam<bool> {};

TEST_P(WebpOutput, IsLosslessAndMergesEqualFrames) {
    const std::string dir = ScratchDir();
    // At 20 frames a second a frame lasts exactly 50 ms, so frame k is due at k * 50 ms and 2.5 s
    // hold 50 frames.
    std::vector<std::string> args = {"--input", kScript, "--seconds", "2.5", "--fps", "20", dir + "/shot.webp"};
    if (GetParam()) args.insert(args.begin(), "--compact");
    ASSERT_EQ(RunRecorder(args).exitCode, 0);
    // The reference: the same recording as single PNG files, with which each decoded picture is
    // compared.
    ASSERT_EQ(RunRecorder({"--input", kScript, "--seconds", "2.5", "--fps", "20", dir + "/frames"}).exitCode, 0);

    const std::string bytes = ReadFile(dir + "/shot.webp");
    // This only points into bytes, and the decoder goes on reading from there, so bytes must stay
    // alive and unchanged until the decoder is deleted.
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_BGRA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(decoder, nullptr);
    WebPAnimInfo info;
    ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
    EXPECT_EQ(info.canvas_width, 640u);
    EXPECT_EQ(info.canvas_height, 480u);
    // In WebP a loop count of 0 means that the animation repeats without end.
    EXPECT_EQ(info.loop_count, 0u);
    // The recording has 50 frames; a smaller stored count shows that equal neighbours were merged.
    EXPECT_LT(info.frame_count, 50u);  // the help dialog stands still for a while

    // Here frame is the next output frame to compare, stored counts the pictures decoded so far,
    // and start is the time in ms at which the current picture appears. If the first picture ends
    // at 150 ms, frames 0, 1 and 2 (0, 50 and 100 ms) are compared with it and frame 3 waits for
    // the next one.
    int frame = 0, stored = 0, start = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* pixels = nullptr;
        int end = 0;
        // The call yields the whole canvas, not just the changed part, and the time at which the
        // picture ends. The decoder owns the pixels, which hold only until the next call.
        ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &pixels, &end));
        ++stored;
        // Output frames k with start <= k * 50 ms < end show this picture.
        for (; frame * 50 < end; ++frame) {
            char name[32];
            std::snprintf(name, sizeof name, "/frames/%05d.png", frame);
            px::OwnedBuffer expected = record::ReadPng(dir + name);
            const px::Buffer& e = expected.view();
            int wrong = 0;
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x) {
                    const uint8_t* d = pixels + (static_cast<size_t>(y) * 640 + x) * 4;
                    // The decoder gives blue, green, red, alpha, while a COLORREF has red in its
                    // lowest byte. The bytes 00 80 FF FF become 0x0080FF: red 255, green 128, blue
                    // 0.
                    const uint32_t got = d[2] | (d[1] << 8) | (d[0] << 16);
                    wrong += got != px::GetColorref(e, x, y);
                }
            EXPECT_EQ(wrong, 0) << "frame " << frame << " (stored frame " << stored << " from " << start << " ms)";
        }
        start = end;
    }
    WebPAnimDecoderDelete(decoder);
    // Reaching 50 proves that the stored pictures together cover the whole recording; a file that
    // ended early would leave the last frames uncompared.
    EXPECT_EQ(frame, 50);
    EXPECT_EQ(start, 2500);  // the last frame lasts to the end
}

// Bool() runs the test with false and with true, that is without and with --compact.
INSTANTIATE_TEST_SUITE_P(Writers, WebpOutput, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Compact" : "Fast"); });

// A GIF delay holds at most 655.35 s; a picture that stands for 11 minutes
// keeps its time all the same.
TEST(RecorderOutput, TheGifKeepsTimeBeyondItsLongestDelay) {
    const std::string dir = ScratchDir();
    {
        // The inner block destroys the output before the file is opened again for reading.
        std::unique_ptr<record::Output> gif = record::MakeOutput(record::OutputKind::Gif, dir + "/still.gif", 64, 48);
        px::OwnedBuffer a(64, 48, px::Format::BGRX32), b(64, 48, px::Format::BGRX32);
        px::Fill(b.view(), 10, 10, 20, 20, 0x0000FF);
        gif->Add(a.view(), 0, false);
        gif->Add(a.view(), 40, true);
        // The first picture stands for 700000 ms, or 70000 hundredths of a second. One delay field
        // holds at most 65535, so the file needs a second image for the other 4465.
        gif->Add(b.view(), 700000, false);
        gif->Finish(700040);
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir + "/still.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    std::vector<int> delays;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb;
        // This fails for an image without a graphics control block, so each image must carry its
        // own delay.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
        delays.push_back(gcb.DelayTime);
    }
    DGifCloseFile(gif, &error);
    EXPECT_EQ(delays, (std::vector<int>{65535, 4465, 4}));
}

TEST(RecorderOutput, AScaledFrameIsEachPixelEnlarged) {
    const std::string dir = ScratchDir();
    ASSERT_EQ(RunRecorder({"--input", "0.2 Return", "--seconds", "0.5", dir + "/one"}).exitCode, 0);
    ASSERT_EQ(RunRecorder({"--input", "0.2 Return", "--seconds", "0.5", "--scale", "3", dir + "/three"}).exitCode, 0);
    // Frame 10 is due at 10 * 40 = 400 ms, after the Return at 200 ms, so the picture compared
    // already had time to react to the key.
    px::OwnedBuffer one = record::ReadPng(dir + "/one/00010.png");
    px::OwnedBuffer three = record::ReadPng(dir + "/three/00010.png");
    ASSERT_EQ(three.view().width, 1920);
    ASSERT_EQ(three.view().height, 1440);
    int wrong = 0;
    // Integer division maps each 3 x 3 block to one source pixel: columns 3, 4 and 5 all come from
    // column 1. Smoothing between pixels would show up as wrong ones.
    for (int y = 0; y < 1440; ++y)
        for (int x = 0; x < 1920; ++x)
            wrong += px::GetColorref(three.view(), x, y) != px::GetColorref(one.view(), x / 3, y / 3);
    EXPECT_EQ(wrong, 0);
}

TEST(RecorderOutput, TheRecordingEndsWithTheProgram) {
    const std::string dir = ScratchDir();
    // Were Escape ignored, 5 s at 25 frames a second would give 125 frames.
    const RecorderRun run = RunRecorder({"--input", "0.2 Return; 1 Escape", "--seconds", "5", dir + "/frames"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Escape at 1 s, the window gone by the next frame or so.
    const size_t frames = Entries(dir + "/frames").size();
    // Frames 0 to 24 are due before 1 s, which makes 25; the upper bound leaves room for two more
    // while the window closes.
    EXPECT_GE(frames, 25u);
    EXPECT_LE(frames, 27u);
}

}  // namespace
}  // namespace zt
