/*
 * Checks the event code tables against the kernel's installed input headers. HeaderNumbers reads
 * the #define lines of two headers and keeps those whose value is a number or one identifier. It
 * then follows identifier chains to numbers. Each table name must name a macro with the same
 * number, and each table must hold its expected count of names. The second test checks which name
 * a number shared by several names reads back as.
 */
#include "controls/event_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace Nelo::Controls {
namespace {

// The object-like macros of the kernel's input headers whose value is a
// number or the name of another macro, aliases resolved.
std::map<std::string, long> HeaderNumbers() {
    std::map<std::string, std::string> values;
    for (const char* path : {"/usr/include/linux/input-event-codes.h", "/usr/include/linux/input.h"}) {
        std::ifstream in(path);
        // A missing header fails the test but still lets the parse run on what was found.
        EXPECT_TRUE(in) << path;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string define, name, value, rest;
            words >> define >> name >> value;
            // Function-like macros and expressions are of no table.
            if (define != "#define" || name.find('(') != std::string::npos || value.empty()) continue;
            // A value followed by anything but a comment is an expression and is skipped.
            if (words >> rest && rest.rfind("/*", 0) != 0) continue;
            const bool word = std::all_of(value.begin(), value.end(),
                                          [](unsigned char c) { return std::isalnum(c) || c == '_'; });
            // Hexadecimal values pass this check, being letters and digits only.
            if (word) values[name] = value;
        }
    }
    std::map<std::string, long> numbers;
    for (const auto& [name, value] : values) {
        std::string text = value;
        // Follows aliases for at most ten steps, which also ends any cycle; a name that leads to
        // no known macro ends as empty text and is dropped.
        for (int depth = 0; depth < 10 && !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0])); ++depth) {
            const auto found = values.find(text);
            text = found == values.end() ? "" : found->second;
        }
        if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
            numbers[name] = std::stol(text, nullptr, 0);
    }
    return numbers;
}

TEST(EventCodesTest, EveryNameHasTheKernelsNumber) {
    const std::map<std::string, long> header = HeaderNumbers();
    ASSERT_GT(header.size(), 500u);
    // One expected size per table, in the order of EventCodeTable.
    const std::size_t counts[EVENT_CODE_TABLES] = {8, 248, 7, 24, 1, 9, 2, 2, 12};
    for (int table = 0; table < EVENT_CODE_TABLES; ++table) {
        const Enumeration& names = EventCodeNames(static_cast<EventCodeTable>(table));
        EXPECT_EQ(names.Names().size(), counts[table]) << "table " << table;
        for (const auto& [name, number] : names.Names()) {
            const auto found = header.find(name);
            ASSERT_NE(found, header.end()) << name;
            EXPECT_EQ(found->second, number) << name;
        }
    }
}

TEST(EventCodesTest, SharedNumbersReadBackAsTheLaterName) {
    const Enumeration& keys = EventCodeNames(KEYS);
    const std::pair<int, const char*> cases[] = {
        {256, "BTN_0"}, {272, "BTN_LEFT"}, {288, "BTN_TRIGGER"}, {304, "BTN_A"}, {320, "BTN_TOOL_PEN"},
        {0, "KEY_RESERVED"}, {240, "KEY_UNKNOWN"}, {332, "BTN_STYLUS2"},
    };
    // Each shared number must read back as the listed name, while the other names that share it
    // must still resolve to a number.
    for (const auto& [number, name] : cases) EXPECT_EQ(keys.Name(number, RETURN_NULL), name);
    for (const char* shared : {"BTN_MISC", "BTN_MOUSE", "BTN_JOYSTICK", "BTN_GAMEPAD", "BTN_DIGI"})
        EXPECT_NE(keys.Number(shared, RETURN_NULL), -1) << shared;
    // EV_SYN has no entry in the event type table.
    EXPECT_EQ(EventCodeNames(EVENT_TYPES).Number("EV_SYN", RETURN_NULL), -1);
}

}  // namespace
}  // namespace Nelo::Controls
