/*
 * Tests the name and number enumeration and the plain name index: how Add and Set give numbers,
 * lookups under each missing-entry policy, the error texts, and the printed listing. Listing
 * writes the entries in ascending number as "n=name " so a whole state can be compared at once.
 */
#include "core/enumeration.h"

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "core/errors.h"

namespace Nelo {
namespace {
namespace enumeration_test {

String Listing(const Enumeration& e) {
    String result;
    for (const auto& [number, name] : e.Numbers()) result += Format("%d=%s ", number, name.c_str());
    return result;
}

// Add takes one more than the number last entered, starting at 0: after Set("z", 3), w gets 4 even
// though 10 and 11 are taken.
TEST(EnumerationTest, NumbersFollowTheLastEntered) {
    Enumeration e;
    e.Add("END");
    EXPECT_EQ(e.Number("END", RAISE_ERROR), 0);
    e.Set("x", 10);
    e.Add("y");
    EXPECT_EQ(e.Number("y", RAISE_ERROR), 11);
    e.Set("z", 3);
    e.Add("w");  // from the last number entered, not the largest
    EXPECT_EQ(e.Number("w", RETURN_NULL), 4);
    EXPECT_EQ(Listing(e), "0=END 3=z 4=w 10=x 11=y ");
}

TEST(EnumerationTest, ConstructorsAndSetNames) {
    EXPECT_EQ(Listing(Enumeration("a")), "0=a ");
    EXPECT_EQ(Listing(Enumeration("a", "b", "c")), "0=a 1=b 2=c ");
    EXPECT_EQ(Listing(Enumeration("a", "b", "c", "d", "e", "f")), "0=a 1=b 2=c 3=d 4=e 5=f ");

    // A null name ends the table. A number given twice lists its later name, but the earlier name
    // still looks up to it.
    const Enumeration::Pair table[] = {{"left", 4}, {"right", 8}, {"again", 4}, {nullptr, 0}};
    Enumeration pairs(table);
    EXPECT_EQ(Listing(pairs), "4=again 8=right ");
    EXPECT_EQ(pairs.Number("left", RAISE_ERROR), 4);  // the older name keeps its number

    Enumeration e("p", "q", "r");
    // SetNames renames from 0 upward and counts as entering, so the next Add gives 2; the old
    // names still find their numbers.
    e.SetNames("s", "t");
    EXPECT_EQ(Listing(e), "0=s 1=t 2=r ");
    EXPECT_EQ(e.Number("p", RETURN_NULL), 0);
    e.Add("u");
    EXPECT_EQ(e.Number("u", RETURN_NULL), 2);
}

// One name may hold several numbers; a lookup by name gives the latest.
TEST(EnumerationTest, ReenteredNamesKeepBothNumbers) {
    Enumeration e;
    e.Set("a", 1);
    e.Set("a", 2);
    EXPECT_EQ(e.Name(1), "a");
    EXPECT_EQ(e.Name(2), "a");
    EXPECT_EQ(e.Number("a", RAISE_ERROR), 2);
}

// On a const enumeration CREATE_IF_MISSING adds nothing and acts as RETURN_NULL, while Name raises
// by default. Messages take the text literally, so "q %s" is not a format.
TEST(EnumerationTest, MissingEntriesFollowThePolicy) {
    const Enumeration e("only");
    EXPECT_EQ(e.Number("q", RETURN_NULL), -1);
    EXPECT_EQ(e.Number("q", CREATE_IF_MISSING), -1);
    EXPECT_EQ(e.Name(7, RETURN_NULL), "");
    EXPECT_EQ(e.Name(7, CREATE_IF_MISSING), "");
    EXPECT_EQ(e.Number("ONLY", RETURN_NULL), -1);
    struct Case {
        std::function<void()> lookup;
        const char* message;
    } cases[] = {
        {[&] { e.Number("q %s", RAISE_ERROR); }, "No such name in enumeration (q %s)"},
        {[&] { e.Name(7); }, "No such number in enumeration (7)"},
        {[&] { e.Name(-3, RAISE_ERROR); }, "No such number in enumeration (-3)"},
    };
    for (const Case& c : cases) {
        try {
            c.lookup();
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST(EnumerationTest, PrintListsEntriesByNumber) {
    std::ostringstream out;
    PrintEnumeration(out, "Kinds", Enumeration("b", "a", "longer"));
    // One right-aligned column (the layout "lr"), the title on the
    // first row's line and the rows indented by its length plus 2.
    EXPECT_EQ(out.str(),
              "Kinds\t    b  0\n"
              "\t    a  1\n"
              "       longer  2\n");

    // An empty enumeration prints no title either.
    std::ostringstream empty;
    PrintEnumeration(empty, "Nothing", Enumeration());
    EXPECT_EQ(empty.str(), "");
}

// The index is case-sensitive, a name set again keeps its last row, and names come back sorted.
TEST(NameIndexTest, LookupSetAndNames) {
    NameIndex index;
    const char* rows[] = {"red", "green", "blue", "red"};
    for (int i = 0; i < 4; ++i) NameIndexSet(&index, rows[i], i);
    EXPECT_EQ(NameIndexLookup(&index, "red"), 3);  // the last row wins
    EXPECT_EQ(NameIndexLookup(&index, "blue"), 2);
    EXPECT_EQ(NameIndexLookup(&index, "Red"), -1);
    EXPECT_EQ(NameIndexLookup(&index, ""), -1);
    EXPECT_EQ(Join(NameIndexNames(&index), ","), "blue,green,red");

    NameIndex upper;
    NameIndexSet(&upper, "Red", 0);
    EXPECT_EQ(NameIndexLookup(&upper, "red"), -1);
}

}  // namespace enumeration_test
}  // namespace
}  // namespace Nelo
