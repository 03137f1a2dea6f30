// The process entry's own answers (--help, --version) and the version block
// they read, which is the program's compiled one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/entry/entry.h"
#include "platform/res/res.h"
#include "res/version.h"

namespace {

// Checks the program's version resource from two sides, the parsed block and the text of the
// command-line answers, both against ZENTHOR_VERSION. The helper here fetches the compiled block;
// one test compares each parsed field, another overwrites or truncates a copy and expects the
// parser to refuse it. The command-line tests go through Ask, which builds an argv, runs the
// entry's answer into a stream and returns what was written with the exit code. Expected version
// text comes from Dotted, so a version bump needs no edit to kVersion.
res::Span VersionBlock() {
    res::Span span;
    EXPECT_TRUE(res::Embedded().Find(res::Name::From(RT_VERSION), res::Name::Id(1), 0x0405, &span));
    return span;
}

// The version's four parts, as res/version.h sets them.
constexpr uint32_t kParts[] = {ZENTHOR_VERSION};

TEST(VersionInfo, TheProgramsBlock) {
    res::VersionInfo info;
    ASSERT_TRUE(res::ParseVersionInfo(VersionBlock(), &info));
    EXPECT_EQ(info.fileVersionMS, kParts[0] << 16 | kParts[1]);
    EXPECT_EQ(info.fileVersionLS, kParts[2] << 16 | kParts[3]);
    EXPECT_EQ(info.productVersionMS, kParts[0] << 16 | kParts[1]);
    EXPECT_EQ(info.productVersionLS, kParts[2] << 16 | kParts[3]);
    EXPECT_EQ(info.flagsMask, 0x3Fu);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.os, 0x00040004u);  // VOS_NT_WINDOWS32
    EXPECT_EQ(info.type, 1u);         // VFT_APP
    EXPECT_EQ(info.subtype, 0u);
    // The check has to stop the test, because the lines below index tables[0].
    ASSERT_EQ(info.tables.size(), 1u);
    EXPECT_EQ(info.tables[0].language, "040504b0");
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Comments", "Zenthor, v1.0"},
        {"CompanyName", "The Zenthor developers"},
        {"FileDescription", "Zenthor"},
        {"FileVersion", ZENTHOR_VERSION_TEXT(ZENTHOR_VERSION)},
        {"InternalName", "Zenthor"},
        {"LegalCopyright", "Copyright (c) 2026 The Zenthor developers"},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "Zenthor.exe"},
        {"PrivateBuild", ""},
        {"ProductName", "  Zenthor"},
        {"ProductVersion", ZENTHOR_VERSION_TEXT(ZENTHOR_VERSION)},
        {"SpecialBuild", ""},
    };
    // The comparison covers order as well as content, so the parser must keep the strings in block
    // order and keep the empty ones and leading spaces.
    EXPECT_EQ(info.tables[0].values, expected);
    ASSERT_NE(info.Find("ProductName"), nullptr);
    EXPECT_EQ(*info.Find("ProductName"), "  Zenthor");
    // Lookup by name is case-sensitive.
    EXPECT_EQ(info.Find("productname"), nullptr);
}

// Overwrites two bytes in little-endian order, as the resource stores its words; the caller keeps
// at + 1 inside the buffer. For example 'X' is written as 0x58, 0x00.
void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

TEST(VersionInfo, DamageFails) {
    res::Span real = VersionBlock();
    const std::vector<uint8_t> whole(real.data, real.data + real.size);
    // The first child ("StringFileInfo") starts right after the fixed info.
    const size_t child = 40 + 52;
    // Offsets follow the resource's node layout: total length at 0, value length at 2, type at 4,
    // key from 6. The 32-byte key ends at 38 and padding brings the 52-byte fixed info to 40, so
    // the first child's own length is at 92.
    struct Row {
        const char* what;
        size_t at;
        uint16_t value;
    } rows[] = {
        {"root longer than the data", 0, uint16_t(whole.size() + 4)},
        {"root shorter than its header", 0, 4},
        {"a type that is neither text nor binary", 4, 2},
        {"the root key", 6, 'X'},
        {"fixed info of the wrong size", 2, 48},
        {"fixed info without its signature", 40, 0},
        {"a child longer than its parent", child, uint16_t(whole.size())},
        {"a child too short for its key", child, 7},
        {"a binary value past its node", 2, 0xFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row leaves one fault per parse, so a refusal can be put down to
        // that row.
        std::vector<uint8_t> b = whole;
        Set16(b, row.at, row.value);
        res::VersionInfo info;
        EXPECT_FALSE(res::ParseVersionInfo(res::Span{b.data(), b.size()}, &info));
    }
    res::VersionInfo info;
    EXPECT_FALSE(res::ParseVersionInfo(res::Span{}, &info));
    // Tries each proper prefix, from no bytes up to one byte short. A fatal assertion stops at the
    // first length accepted rather than reporting thousands.
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
        ASSERT_FALSE(res::ParseVersionInfo(res::Span{cut.empty() ? nullptr : cut.data(), n}, &info)) << n;
    }
}

struct Answer {
    bool answered;
    int code;
    std::string out;
};

// The arguments are taken by value because argv holds pointers into their writable buffers, which
// must live until the call returns. With a stream of the caller's own, nothing is read back and
// the stream stays open, so the out text is empty.
Answer Ask(std::vector<std::string> args, std::FILE* out = nullptr) {
    std::vector<char*> argv;
    std::string name = "zenthor";
    argv.push_back(name.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::FILE* file = out ? out : std::tmpfile();
    Answer a{false, -1, ""};
    // The count leaves out the closing null pointer, as in a real main: no arguments give a count
    // of 1.
    a.answered = entry::AnswerCommandLine(int(argv.size()) - 1, argv.data(), file, &a.code);
    if (!out) {
        // The stream was just written, so it must be rewound before it can be read from the start.
        std::rewind(file);
        char buffer[4096];
        size_t n = std::fread(buffer, 1, sizeof buffer, file);
        a.out.assign(buffer, n);
        std::fclose(file);
    }
    return a;
}

// "1.0.0.1" from the one place that sets the version.
std::string Dotted() {
    // Each pass replaces the first ", " left, and the dot put in its place cannot match again, so
    // the loop ends once the separators are gone.
    std::string v = ZENTHOR_VERSION_TEXT(ZENTHOR_VERSION);
    for (size_t at; (at = v.find(", ")) != std::string::npos;) v.replace(at, 2, ".");
    return v;
}

const std::string kVersion = "Zenthor " + Dotted() +
                             "\nCopyright (c) 2026 The Zenthor developers\n"
                             "Released under the MIT licence. There is NO WARRANTY, to the extent permitted by law.\n";

TEST(CommandLine, AnswersHelpAndVersionAndIgnoresTheRest) {
    struct Row {
        std::vector<std::string> args;
        bool answered;
        const char* starts;  // the answer begins so
    } rows[] = {
        {{}, false, ""},
        {{"--fullscreen"}, false, ""},  // ignored, as every other argument
        {{"--HELP"}, false, ""},
        {{"--help=1"}, false, ""},
        {{"-help"}, false, ""},
        {{"-v"}, false, ""},
        {{"--help"}, true, "Usage: zenthor [-h | --help | --version]\n"},
        {{"-h"}, true, "Usage: zenthor [-h | --help | --version]\n"},
        {{"--version"}, true, kVersion.c_str()},
        {{"whatever", "--version"}, true, kVersion.c_str()},
        {{"--version", "--help"}, true, kVersion.c_str()},  // the first one answers
        {{"--help", "--version"}, true, "Usage: "},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (auto& a : row.args) joined += a + " ";
        SCOPED_TRACE(joined);
        Answer a = Ask(row.args);
        EXPECT_EQ(a.answered, row.answered);
        if (!row.answered) {
            // An ignored command line must also write nothing; its exit code is left unchecked.
            EXPECT_EQ(a.out, "");
            continue;
        }
        EXPECT_EQ(a.code, 0);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(a.out.rfind(row.starts, 0), 0u) << a.out;
    }
    // The rows compare only beginnings; this one requires the whole text, with nothing after it.
    EXPECT_EQ(Ask({"--version"}).out, kVersion);
    std::string version;
    ASSERT_TRUE(res::ProductVersion(&version));
    EXPECT_EQ(version, Dotted());
}

TEST(CommandLine, HelpNamesEveryKey) {
    std::string help = Ask({"--help"}).out;
    for (const char* key : {"1 ... 6", "left click", "right click", "F1", "Alt+Enter", "F5", "Escape", "Alt+X",
                            "X11 display", "--version"})
        EXPECT_NE(help.find(key), std::string::npos) << key;
    // Measures each line without its newline, so 79 characters pass and 80 fail.
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

TEST(CommandLine, AFailedWriteIsAnError) {
    // On Linux this device opens normally but refuses writes for lack of space. The short help
    // text may sit in the stdio buffer, so the error shows only if the answer flushes before it
    // sets its code; the close below comes too late for that.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    Answer a = Ask({"--help"}, full);
    std::fclose(full);
    EXPECT_TRUE(a.answered);
    EXPECT_EQ(a.code, 1);
}

}  // namespace
