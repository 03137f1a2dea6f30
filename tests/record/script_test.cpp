// The script of timed inputs: what each written form means.
#include <gtest/gtest.h>

#include "platform/host/host.h"
#include "record/failure.h"
#include "record/script.h"

namespace zt {
namespace {

using record::Input;

// One written entry and the fields it must parse to. A key row leaves x and y at 0, and a click
// row leaves vk at 0.
struct Row {
    const char* entry;
    uint64_t us;
    Input::Kind kind;
    uint32_t vk;
    uint8_t modifiers;
    int x, y;
};

TEST(Script, EachFormReadsAsMeant) {
    const Row rows[] = {
        {"0.5 Return", 500000, Input::Kind::Key, 0x0D, 0, 0, 0},
        {"1 key 4", 1000000, Input::Kind::Key, '4', 0, 0, 0},
        {"2 f1", 2000000, Input::Kind::Key, 0x70, 0, 0, 0},
        {"2.25 Alt+Return", 2250000, Input::Kind::Key, 0x0D, host::kAlt, 0, 0},
        {"3 key alt+x", 3000000, Input::Kind::Key, 'X', host::kAlt, 0, 0},
        {"3.000001 Escape", 3000001, Input::Kind::Key, 0x1B, 0, 0, 0},
        {"4 click 0,0", 4000000, Input::Kind::LeftClick, 0, 0, 0, 0},
        {"5 RCLICK 639, 479", 5000000, Input::Kind::RightClick, 0, 0, 639, 479},
    };
    for (const Row& r : rows) {
        // The second argument is the length of the recording in microseconds, here 10 s, later
        // than all the rows.
        const std::vector<Input> in = record::ParseScript(r.entry, 10000000);
        ASSERT_EQ(in.size(), 1u) << r.entry;
        // Times are compared to the microsecond, so 3.000001 must give exactly 3000001.
        EXPECT_EQ(in[0].timeUs, r.us) << r.entry;
        EXPECT_EQ(in[0].kind, r.kind) << r.entry;
        EXPECT_EQ(in[0].vk, r.vk) << r.entry;
        EXPECT_EQ(in[0].modifiers, r.modifiers) << r.entry;
        EXPECT_EQ(in[0].x, r.x) << r.entry;
        EXPECT_EQ(in[0].y, r.y) << r.entry;
    }
}

TEST(Script, LinesAndSemicolonsMixAndTimesAreSortedStably) {
    // The comment, the blank line and the nothing after the last semicolon give no entry. The two
    // entries at 2 s must keep their written order, and each text comes back without the spaces
    // around it.
    const std::vector<Input> in = record::ParseScript(
        "# the help dialog first\n2 key 2; 1 Return\n\n2 key 3\n  1.5 key 1  ;", 10000000);
    std::vector<std::string> order;
    for (const Input& i : in) order.push_back(i.text);
    EXPECT_EQ(order, (std::vector<std::string>{"1 Return", "1.5 key 1", "2 key 2", "2 key 3"}));
}

TEST(Script, AnEntryAtTheEndIsTakenOneAfterItIsNot) {
    EXPECT_EQ(record::ParseScript("2 Return", 2000000).size(), 1u);
    // 2.001 s is 2001000 microseconds, past the end at 2000000, whereas an entry exactly at the
    // end is accepted.
    EXPECT_THROW(record::ParseScript("2.001 Return", 2000000), record::Failure);
    EXPECT_THROW(record::ParseScript("1.0000001 Return", 2000000), record::Failure);  // finer than a microsecond
}

// Seconds as the command line and the script write them: a plain decimal,
// up to microseconds, nothing before or after it.
TEST(Script, SecondsAreAPlainDecimalAndNothingMore) {
    // The us of a refused row is not compared with the result.
    struct SecondsRow {
        const char* text;
        bool ok;
        uint64_t us;
    };
    const SecondsRow rows[] = {
        {"0", true, 0},          {"2", true, 2000000},    {"0.5", true, 500000},
        {".5", true, 500000},    {"1.", true, 1000000},   {"0.000001", true, 1},
        {"10", true, 10000000},  {"10.000001", false, 0},  // over the limit by a microsecond
        {"0.0000001", false, 0}, {"0.5s", false, 0},      {"1x", false, 0},
        {"1 ", false, 0},        {" 1", false, 0},        {"+1", false, 0},
        {"-1", false, 0},        {"1e1", false, 0},       {".", false, 0},
        {"", false, 0},          {"1.2.3", false, 0},
    };
    for (const SecondsRow& r : rows) {
        SCOPED_TRACE(r.text);
        // A value that no row yields. If it is still there after a refusal, ParseSeconds left its
        // result alone.
        uint64_t us = 12345;
        EXPECT_EQ(record::ParseSeconds(r.text, 10000000, &us), r.ok);
        EXPECT_EQ(us, r.ok ? r.us : 12345u);
    }
}

}  // namespace
}  // namespace zt
