/*
 * Checks how Mapping looks up entries by name and keeps them. Find matches names exactly, so case
 * matters, and returns the first of duplicate names. For a missing name it returns null, or throws
 * "Could not find the parameter: " followed by the name. Entries() keeps every entry in the order
 * it was added.
 */
#include "apps/lighting/shading/mapping.h"

#include <gtest/gtest.h>

#include "core/tests/scratch_directory.h"

namespace Nelo::Kestrel {
namespace mapping_test {

using Nelo::testing::MessageOf;

TEST(MappingTest, FindTakesTheFirstEntryOfExactlyThatName) {
    Mapping mapping;
    mapping.Add("Cs", "0", "rgb", 1);
    mapping.Add("N", "1", "rgb", 1);
    mapping.Add("Cs", "2", "rgb", 1);
    mapping.Add("Oi", "0", "a", 0);
    const struct {
        const char* name;
        const char* source;  // null: no entry
    } cases[] = {
        {"Cs", "0"}, {"N", "1"}, {"Oi", "0"}, {"cs", nullptr}, {"CS", nullptr}, {"n", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // RETURN_NULL gives the first matching entry, or null for the rows whose source is null.
        const Mapping::Entry* entry = mapping.Find(c.name, RETURN_NULL);
        if (!c.source) {
            EXPECT_EQ(entry, nullptr);
            EXPECT_EQ(MessageOf([&] { mapping.Find(c.name); }), String("Could not find the parameter: ") + c.name);
            // CREATE_IF_MISSING is expected to return null for an absent name rather than add an
            // entry.
            EXPECT_EQ(mapping.Find(c.name, CREATE_IF_MISSING), nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->source, c.source);
        // RAISE_ERROR yields the very same entry pointer when the name is present.
        EXPECT_EQ(mapping.Find(c.name, RAISE_ERROR), entry);
    }
    // Entries stay in the order they were added, duplicates included.
    ASSERT_EQ(mapping.Entries().Number(), 4u);
    const Mapping::Entry& last = *mapping.Entries()[3];
    EXPECT_EQ(last.name, "Oi");
    EXPECT_EQ(last.swizzle, "a");
    EXPECT_EQ(last.flag, 0);
    // Index 2 is the second "Cs"; Find never reaches its source "2", because the first "Cs" wins.
    EXPECT_EQ(mapping.Entries()[2]->source, "2");
}

TEST(MappingTest, AnEmptyMappingFindsNothing) {
    const Mapping mapping;
    EXPECT_EQ(mapping.Find("P", RETURN_NULL), nullptr);
    EXPECT_EQ(MessageOf([&] { mapping.Find("P", RAISE_ERROR); }), "Could not find the parameter: P");
    EXPECT_TRUE(mapping.Entries().Empty());
}

}  // namespace mapping_test
}  // namespace Nelo::Kestrel
