/*
 * Tests for Resources trees: paths with "->" between parts, set and add rules, number parsing,
 * merging, copying, variable expansion and its limits, and the nesting-depth guard. Each test
 * builds a tree by parsing text, with the second constructor argument true, or through calls. It
 * then checks the tree with Shape, which flattens entries in list order, or with SameTree from the
 * testing header. Failure turns a raised exception into its message, so error texts are compared
 * exactly.
 */
#include "base/resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "base/resources_streams.h"
#include "base/tests/resources_testing.h"
#include "core/errors.h"
#include "core/memory.h"

namespace Nelo {
namespace {

using testing::Failure;

// "key=text" for the texts of a tree, "key={…}" for nested trees, in list order.
String Shape(const Resources& tree) {
    String shape;
    for (const Resource* entry : tree.Entries()) {
        if (!shape.empty()) shape += " ";
        shape += entry->key + "=";
        // A nested tree recurses inside braces; any other kind, memory included, prints through
        // Text().
        shape += entry->Kind() == MIME_RESOURCES ? "{" + Shape(*entry->GetResources()) + "}" : entry->Text();
    }
    return shape;
}

TEST(ResourcesTest, PathsAreFoundAndBuiltPartByPart) {
    Resources tree;
    Resource* found = nullptr;
    EXPECT_FALSE(tree.Find("a->b", found));
    EXPECT_TRUE(tree.IsEmpty());

    // Set builds each missing part as a nested tree, so both keys below share the single entry a.
    tree.SetText("a->b", "1");
    tree.SetText("a->c", "2");
    EXPECT_EQ(Shape(tree), "a={b=1 c=2}");
    ASSERT_TRUE(tree.Find("a->c", found));
    EXPECT_EQ(found->Text(), "2");
    // Find hands back a pointer into the tree itself, the same one reached by walking Entries by
    // hand.
    EXPECT_EQ(tree.Entries()[0]->GetResources()->Entries()[1], found);

    tree.SetText("x->y->z", "3");
    EXPECT_EQ(Shape(tree), "a={b=1 c=2} x={y={z=3}}");
    // Empty parts are ordinary keys.
    tree.SetText("->e", "4");
    EXPECT_EQ(tree.Text("->e"), "4");
    // The key "->e" splits into an empty first part, so the third top-level entry has an empty
    // key.
    EXPECT_EQ(tree.Entries()[2]->key, "");

    // Only FindOrAdd with create builds.
    EXPECT_FALSE(tree.FindOrAdd("q->r", found, false));
    // With create set, the missing path q->r is built and its leaf starts as empty text.
    EXPECT_TRUE(tree.FindOrAdd("q->r", found, true));
    EXPECT_EQ(found->key, "r");
    EXPECT_EQ(found->Text(), "");
}

// A path part that names a text raises instead of returning false, and a nested tree or a block
// asked of a text fails with a null-pointer message. No failure changes the tree.
TEST(ResourcesTest, PathThroughTextFails) {
    Resources tree;
    tree.SetText("a", "text");
    Resource* found = nullptr;
    EXPECT_EQ(Failure([&] { tree.SetText("a->b", "1"); }), "Resource does not point to resources: a");
    EXPECT_EQ(Failure([&] { tree.Find("a->b", found); }), "Resource does not point to resources: a");
    EXPECT_EQ(Failure([&] {
                  Resources* nested = nullptr;
                  tree.GetResources("a", nested);
              }),
              "Returning a NULL pointer");
    EXPECT_EQ(Failure([&] {
                  Memory* block = nullptr;
                  tree.GetMemory("a", block);
              }),
              "Returning a NULL pointer");
    EXPECT_EQ(Shape(tree), "a=text");
}

TEST(ResourcesTest, DuplicateKeysKeepBothEntriesAndFindTheNewer) {
    Resources tree;
    // Add appends without looking for the key, so two equal keys both stay and a lookup returns
    // the later one.
    tree.AddText("k", "first");
    tree.AddText("k", "second");
    EXPECT_EQ(tree.Text("k"), "second");
    EXPECT_EQ(Shape(tree), "k=first k=second");
    // Add stores a key with "->" unchanged.
    tree.AddText("p->q", "x");
    EXPECT_EQ(tree.Entries()[2]->key, "p->q");
}

TEST(ResourcesTest, SettingAnExistingKeyReplacesInPlace) {
    Resources tree;
    tree.SetText("a", "1");
    tree.SetText("b", "2");
    // Setting an existing key keeps the entry's place in the list.
    tree.SetText("a", "3");
    EXPECT_EQ(Shape(tree), "a=3 b=2");
    tree.SetResources("a", new Resources("x=1", true));
    tree.SetMemory("b", new Memory(4, 1));
    EXPECT_EQ(tree.Entries()[0]->Kind(), MIME_RESOURCES);
    EXPECT_EQ(tree.Entries()[1]->Kind(), MIME_MEMORY);
    // An entry that became a tree or a block keeps its old text.
    EXPECT_EQ(tree.Text("a"), "3");
    tree.SetText("b", "4");
    EXPECT_EQ(tree.Entries()[1]->Kind(), MIME_TEXT);
    EXPECT_EQ(Shape(tree), "a={x=1} b=4");
}

// With the default policy a missing key raises, naming the key. RETURN_NULL and CREATE_IF_MISSING
// both give empty text here, and neither adds an entry.
TEST(ResourcesTest, TextOfMissingKeyFollowsThePolicy) {
    Resources tree;
    EXPECT_EQ(Failure([&] { tree.Text("nope"); }), "Key not found (nope)");
    EXPECT_EQ(tree.Text("nope", RETURN_NULL), "");
    EXPECT_EQ(tree.Text("nope", CREATE_IF_MISSING), "");
    EXPECT_TRUE(tree.IsEmpty());
}

// The expected texts have up to nine significant digits with trailing zeros dropped. That is
// enough to read back the exact float: 0.1f becomes "0.100000001", while 0.5f stays "0.5".
TEST(ResourcesTest, FloatsUseTheirShortestExactDigits) {
    Resources tree;
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.1f, "0.100000001"},
                 {0.5f, "0.5"},
                 {923.0f, "923"},
                 {-1.5e-7f, "-1.50000005e-07"},
                 {3e20f, "3.00000006e+20"}};
    for (const auto& c : cases) {
        tree.SetFloat("f", c.value);
        EXPECT_EQ(tree.Text("f"), String(c.text));
        float back = 0;
        EXPECT_TRUE(tree.GetFloat("f", back));
        EXPECT_EQ(back, c.value) << c.text;
    }
    float out = 7;
    // A missing key returns false and leaves the output as it was.
    EXPECT_FALSE(tree.GetFloat("missing", out));
    EXPECT_EQ(out, 7);
    const struct {
        const char* text;
        float value;
    } readings[] = {{"abc", 0}, {"  +2.5", 2.5f}, {"1e3x", 1000}, {"", 0}, {"-0.25", -0.25f},
                   {"1e39", std::numeric_limits<float>::infinity()}, {"-1e300", -std::numeric_limits<float>::infinity()},
                   {"3.4028235e38", std::numeric_limits<float>::max()}, {"3.40282356e38", std::numeric_limits<float>::max()}};
    // Present text always returns true. The reading takes the numeric prefix after leading spaces
    // and gives 0 when there are no digits. Overflow gives infinity, yet "3.40282356e38" still
    // rounds to the largest float.
    for (const auto& r : readings) {
        tree.SetText("f", r.text);
        EXPECT_TRUE(tree.GetFloat("f", out));
        EXPECT_EQ(out, r.value) << r.text;
    }
}

TEST(ResourcesTest, GetIntReadsBaseTenPrefixes) {
    Resources tree;
    int out = 7;
    EXPECT_FALSE(tree.GetInt("missing", out));
    EXPECT_EQ(out, 7);
    const struct {
        const char* text;
        int value;
    } readings[] = {{"95", 95},    {"  -40", -40}, {"+12x", 12}, {"abc", 0},   {"", 0},
                    {"010", 10},   {"0x1f", 0},    {"2.9", 2},   {"99999999999999", 2147483647},
                    {"-99999999999999", -2147483647 - 1}};
    // Base ten only: "010" is 10, "0x1f" stops at the x and gives 0, "2.9" is cut to 2, and values
    // past int range clamp to its limits.
    for (const auto& r : readings) {
        tree.SetText("i", r.text);
        EXPECT_TRUE(tree.GetInt("i", out)) << r.text;
        EXPECT_EQ(out, r.value) << r.text;
    }
    tree.SetText("a->b", "3");
    EXPECT_TRUE(tree.GetInt("a->b", out));
    EXPECT_EQ(out, 3);
}

TEST(ResourcesTest, MergeOverwritesTextsAndMergesTrees) {
    Resources target("a={y=3},b={z=4},c=5", true);
    Resources source("a={x=1},b=2", true);
    // Two trees under one key merge, adding x after y. A source text replaces a target tree (b),
    // and keys only in the target stay.
    target.Merge(source);
    EXPECT_EQ(Shape(target), "a={y=3 x=1} b=2 c=5");
    // Later duplicates win; path keys apply at their path.
    Resources more;
    more.AddText("c", "6");
    more.AddText("c", "7");
    more.AddText("a->w", "8");
    // The source's duplicates apply in order, so c ends as 7. The key a->w is walked as a path,
    // not stored as a literal key.
    target.Merge(more);
    EXPECT_EQ(Shape(target), "a={y=3 x=1 w=8} b=2 c=7");
}

TEST(ResourcesTest, MergeFromInsideTheTreeItself) {
    Resources tree("a={a=x,c=2},d=3", true);
    Resources* inner = nullptr;
    ASSERT_TRUE(tree.GetResources("a", inner));
    // The text a replaces the tree that holds the source while it is merged.
    tree.Merge(*inner);
    EXPECT_EQ(Shape(tree), "a=x d=3 c=2");
    tree.Merge(tree);
    EXPECT_EQ(Shape(tree), "a=x d=3 c=2");
}

TEST(ResourcesTest, CopiesAreDeepAndStartWithoutLocation) {
    Resources source;
    source.SetText("a->b", "1");
    source.SetMemory("m", new Memory(3, 1));
    source.Entries()[0]->location = "file.res:3";
    source.Entries()[0]->SetAttribute("size", "10");
    // The copy duplicates nested trees, attributes and blocks, so later edits to the copy leave
    // the source alone. The location is not carried over.
    Resources copy(source);
    EXPECT_TRUE(testing::SameTree(copy, source));
    copy.SetText("a->b", "changed");
    copy.Entries()[0]->SetAttribute("size", "11");
    EXPECT_EQ(source.Text("a->b"), "1");
    EXPECT_EQ(source.Entries()[0]->Attribute("size"), "10");
    EXPECT_NE(copy.Entries()[1]->GetMemory(), source.Entries()[1]->GetMemory());
    EXPECT_EQ(copy.Entries()[0]->location, "");

    Resources assigned("z=9", true);
    assigned = source;
    EXPECT_TRUE(testing::SameTree(assigned, source));
}

TEST(ResourcesTest, AssignmentFromItselfOrItsOwnPartKeepsTheContent) {
    Resources tree("a={b=1,c={d=2}},e=3", true);
    const Resources& same = tree;
    // Assigning a tree to itself keeps it whole. Assigning it its own nested part leaves just that
    // part's entries.
    tree = same;
    EXPECT_EQ(Shape(tree), "a={b=1 c={d=2}} e=3");
    Resources* inner = nullptr;
    ASSERT_TRUE(tree.GetResources("a", inner));
    tree = *inner;
    EXPECT_EQ(Shape(tree), "b=1 c={d=2}");
}

TEST(ResourcesTest, SubstitutionReplacesKeysInOrder) {
    Resources tree("path=\"{root}/{name}\",n={inner=\"x{name}\"},m=[- [1 hex 41]]", true);
    Resources values;
    values.SetText("root", "/r{name}");
    values.SetText("name", "n");
    // With false, only top-level texts are expanded. The value of root carries its own {name},
    // which is expanded too, giving "/rn/n".
    tree.SubstituteVariables(values, false);
    EXPECT_EQ(tree.Text("path"), "/rn/n");
    EXPECT_EQ(tree.Text("n->inner"), "x{name}");
    tree.SubstituteVariables(values, true);
    EXPECT_EQ(tree.Text("n->inner"), "xn");
    // The memory entry m keeps its kind through substitution.
    EXPECT_EQ(tree.Entries()[2]->Kind(), MIME_MEMORY);
}

TEST(ResourcesTest, ExpandVariablesCases) {
    Resources values("w=640,h=480,a=\"{b}\",b=2,one=1,deep={x=7},empty=", true);
    const struct {
        const char* text;
        bool recursive, keep_unknown, bracket;
        const char* expanded;
        bool replaced;
    } cases[] = {
        {"size {w}x{h}", false, false, false, "size 640x480", true},
        {"{ w}", false, false, false, "{ w}", false},
        {"{missing}", false, false, false, "", true},
        {"{missing}", false, true, false, "{missing}", false},
        {"a}b{one}c", false, false, false, "a}b1c", true},
        {"x{one", false, false, false, "x1", true},
        {"x{ y", false, false, false, "x{ y}", false},
        {"{a}", true, false, false, "2", true},
        {"{a}", false, false, false, "{b}", true},
        {"{w}", false, false, true, "{w}", false},
        {"{[w]}", false, false, true, "640", true},
        {"{}", false, false, false, "", true},
        {"{deep->x}", false, true, false, "7", true},
        {"{empty}{a}{a}", true, false, false, "22", true},
        {"no markers", true, false, false, "no markers", false},
    };
    // The return value says whether a name was replaced, and the text is rewritten in place. A
    // name with a leading space is not a name, a stray closing brace is kept, and an unclosed name
    // at the end is still expanded. Bracket mode only expands names written as {[name]}.
    for (const auto& c : cases) {
        String text = c.text;
        EXPECT_EQ(ExpandVariables(text, values, c.recursive, c.keep_unknown, c.bracket), c.replaced) << c.text;
        EXPECT_EQ(text, c.expanded) << c.text;
    }
}

TEST(ResourcesTest, RecursiveExpansionThatComesBackFails) {
    Resources values(R"(self="{self}",p="x{q}",q="{r}y",r="{p}",fine="{ok}{ok}",ok=1)", true);
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{self}", "Recursive variable: self"},
        {"a{p}b", "Recursive variable: p"},
        {"{r}", "Recursive variable: r"},
    };
    // Recursion tracks the names being expanded, and a name met again inside its own expansion
    // raises, naming the name that closed the loop. For example {r} goes r, p, q, then r again,
    // and reports r. The text is left unchanged.
    for (const auto& c : cases) {
        String text = c.text;
        EXPECT_EQ(Failure([&] { ExpandVariables(text, values, true, false, false); }), c.message);
        EXPECT_EQ(text, c.text);
    }
    // The same name again after an expansion has ended is no recursion.
    String text = "{fine}-{fine}-{ok}";
    // fine expands to "11" twice and ok to "1", since each expansion has ended before its name
    // comes up again.
    EXPECT_TRUE(ExpandVariables(text, values, true, false, false));
    EXPECT_EQ(text, "11-11-1");
    // Without recursion the value is taken as it stands.
    text = "{self}";
    EXPECT_TRUE(ExpandVariables(text, values, false, false, false));
    EXPECT_EQ(text, "{self}");
}

// Values that double at every level would expand to gigabytes.
TEST(ResourcesTest, ExpansionsThatGrowTooLargeFail) {
    Resources values("a0=x", true);
    // Each a_i is two copies of a_(i-1), so a26 would expand to 2^26 x's, 67108864 bytes. Which
    // level fails first is not pinned down, so only the prefix of the message is checked.
    for (int i = 1; i <= 26; ++i) values.SetText("a" + String(i), "{a" + String(i - 1) + "}{a" + String(i - 1) + "}");
    String text = "{a26}";
    EXPECT_TRUE(Failure([&] { ExpandVariables(text, values, true, false, false); })
                    .starts_with("Variable expansion too large: a"));
    EXPECT_EQ(text, "{a26}");

    // At most MAX_SUBSTITUTIONS names, in either form.
    values.SetText("empty", "");
    for (const bool recursive : {false, true}) {
        // Exactly MAX_SUBSTITUTIONS replacements pass and one more fails, even though each
        // replacement adds no bytes.
        String most = Repeat("{empty}", MAX_SUBSTITUTIONS);
        EXPECT_TRUE(ExpandVariables(most, values, recursive, false, false));
        EXPECT_EQ(most, "");
        String more = Repeat("{empty}", MAX_SUBSTITUTIONS + 1);
        EXPECT_EQ(Failure([&] { ExpandVariables(more, values, recursive, false, false); }),
                  "Variable expansion too large: empty");
    }

    // At most MAX_EXPANDED_SIZE bytes of text.
    values.SetText("kilo", String(1024, 'k'));
    // The size check below holds only if MAX_EXPANDED_SIZE is a multiple of 1024. One literal byte
    // past that size fails.
    const int fit = static_cast<int>(MAX_EXPANDED_SIZE / 1024);
    for (const bool recursive : {false, true}) {
        String most = Repeat("{kilo}", fit);
        EXPECT_TRUE(ExpandVariables(most, values, recursive, false, false));
        EXPECT_EQ(most.size(), MAX_EXPANDED_SIZE);
        String more = Repeat("{kilo}", fit) + "!";
        EXPECT_EQ(Failure([&] { ExpandVariables(more, values, recursive, false, false); }),
                  "Variable expansion too large: kilo");
    }
}

// A lookup walks a path part by part, however long the key.
TEST(ResourcesTest, LongPathsAreWalkedWithoutRecursion) {
    String path;
    // 100 levels of a, with the text x at the bottom. The longer key adds 100000 b parts: Find
    // stops at the first missing b and returns false, and a path that goes on past x raises at x.
    for (int i = 0; i < 100; ++i) path += "a->";
    Resources tree;
    tree.SetText(path + "x", "1");
    String longer = path;
    for (int i = 0; i < 100000; ++i) longer += "b->";
    Resource* found = nullptr;
    EXPECT_FALSE(tree.Find(longer + "x", found));
    EXPECT_EQ(Failure([&] { tree.Find(path + "x->" + longer + "y", found); }),
              "Resource does not point to resources: x");
    ASSERT_TRUE(tree.Find(path + "x", found));
    EXPECT_EQ(found->Text(), "1");
    // path already ends in "->", so adding "->y" gives an empty-key level under the last a, with y
    // inside it.
    EXPECT_TRUE(tree.FindOrAdd(path + "->y", found, true));
    EXPECT_EQ(tree.Text(path + "->y"), "");
    EXPECT_EQ(tree.Text(path + "x"), "1");
}

// A key can reach as deep as a reader follows below the top level of a file,
// and no deeper: every tree that code builds can be written and read back,
// and no tree is too deep to copy or destroy.
TEST(ResourcesTest, KeysDeeperThanTheReadersFollowAreRefused) {
    using Call = std::function<void(Resources&, const String&)>;
    const std::pair<const char*, Call> calls[] = {
        {"SetText", [](Resources& tree, const String& key) { tree.SetText(key, "1"); }},
        {"SetFloat", [](Resources& tree, const String& key) { tree.SetFloat(key, 1.5f); }},
        {"SetMemory", [](Resources& tree, const String& key) { tree.SetMemory(key, testing::Block("ab")); }},
        {"SetResources", [](Resources& tree, const String& key) { tree.SetResources(key, new Resources); }},
        {"FindOrAdd",
         [](Resources& tree, const String& key) {
             Resource* found = nullptr;
             tree.FindOrAdd(key, found, true);
         }},
        {"AddText", [](Resources& tree, const String& key) { tree.AddText(key, "1"); }},
        {"Add", [](Resources& tree, const String& key) { tree.Add(new Resource(key, "1")); }},
        {"AddResources", [](Resources& tree, const String& key) { tree.AddResources(key, new Resources); }},
    };
    // A key with this many separators nests this many trees below the top level, the most a reader
    // accepts.
    const int arrows = NestingGuard::MAX_DEPTH - 1;
    for (const auto& row : calls) {
        SCOPED_TRACE(row.first);
        const Call& call = row.second;
        for (const int parts : {arrows + 1, 60000, 200000}) {
            const String key = Repeat("a->", parts) + "x";
            Resources tree("kept=1", true);
            const String message = Failure([&] { call(tree, key); });
            // Long keys make the message longer than the buffer, so only its first
            // MESSAGE_BUFFER_SIZE - 1 characters remain.
            EXPECT_EQ(message, String("Resources nested too deeply: " + key).substr(0, MESSAGE_BUFFER_SIZE - 1))
                << parts;
            // The refusal comes before any part is built, so the tree still prints as kept=1.
            EXPECT_EQ(tree.ToString(), "kept=1") << parts;
        }
        // The deepest key that a reader takes is taken; a tree as the value
        // is a level of its own.
        const bool tree_value = String(row.first).ends_with("Resources");
        // If MAX_DEPTH were 4, arrows would be 3: text calls would take a->a->a->x, and tree calls
        // a->a->x, because the tree value adds the third level.
        const String deepest = Repeat("a->", arrows - (tree_value ? 1 : 0)) + "x";
        Resources tree;
        EXPECT_NO_THROW(call(tree, deepest));
        const Resources copy(tree);
        EXPECT_TRUE(testing::SameTree(copy, tree));
        if (tree_value) {
            Resources deeper;
            EXPECT_EQ(Failure([&] { call(deeper, deepest + "->y"); }),
                      String("Resources nested too deeply: " + deepest + "->y"));
        }
    }
    // And what it makes is written and read back.
    Resources tree;
    tree.SetText(Repeat("a->", arrows) + "x", "1");
    // The deepest tree that code can build must come back the same through ToString and the
    // parsing constructor.
    const Resources read(tree.ToString(), true);
    EXPECT_TRUE(testing::SameTree(read, tree));
    EXPECT_EQ(read.Text(Repeat("a->", arrows) + "x"), "1");
}

// Trees nested by code, each call taking the tree the one before made, stop
// where a reader stops: the deepest tree taken is written and read back, and
// the call past it is refused, leaving its tree unchanged.
TEST(ResourcesTest, TreesNestedDeeperThanTheReadersFollowAreRefused) {
    const int limit = NestingGuard::MAX_DEPTH - 1;
    using Call = std::function<void(Resources&, const String&, Resources*)>;
    const std::pair<const char*, Call> calls[] = {
        {"AddResources", [](Resources& tree, const String& key, Resources* nested) { tree.AddResources(key, nested); }},
        {"SetResources", [](Resources& tree, const String& key, Resources* nested) { tree.SetResources(key, nested); }},
    };
    for (const auto& row : calls) {
        SCOPED_TRACE(row.first);
        const Call& call = row.second;
        // Each round wraps a copy of the previous tree under key a in a fresh parent. The round
        // that would pass the limit raises and leaves its parent as kept=1, so exactly limit
        // rounds succeed.
        auto tree = std::make_unique<Resources>("x=1", true);
        int calls_taken = 0;
        for (; calls_taken < limit + 1; ++calls_taken) {
            auto parent = std::make_unique<Resources>("kept=1", true);
            const String message = Failure([&] { call(*parent, "a", new Resources(*tree)); });
            // This text marks a call that raised nothing.
            if (message != "(no exception)") {
                EXPECT_EQ(message, "Resources nested too deeply: a");
                EXPECT_EQ(parent->ToString(), "kept=1");
                break;
            }
            tree = std::move(parent);
        }
        EXPECT_EQ(calls_taken, limit);
        ASSERT_TRUE(tree);
        const Resources read(tree->ToString(), true);
        EXPECT_TRUE(testing::SameTree(read, *tree));

        // A key's own depth counts: the same tree under a deeper key is refused.
        Resources shallow;
        EXPECT_EQ(Failure([&] { call(shallow, "b->c", new Resources(*tree)); }), "Resources nested too deeply: b->c");
        EXPECT_TRUE(shallow.IsEmpty());
    }
}

// However many nested calls are made, no tree grows too deep to write, read
// or destroy.
TEST(ResourcesTest, AHundredThousandNestedCallsLeaveAWritableTree) {
    auto tree = std::make_unique<Resources>();
    int refused = 0;
    // Each round hands the previous tree to a new parent. A refused round leaves that parent
    // empty, so the depth starts again from zero and refusals come back about every MAX_DEPTH
    // rounds.
    for (int i = 0; i < 100000; ++i) {
        auto parent = std::make_unique<Resources>();
        try {
            parent->AddResources("a", tree.release());
        } catch (const Exception&) {
            ++refused;
        }
        tree = std::move(parent);
    }
    EXPECT_GT(refused, 100000 / NestingGuard::MAX_DEPTH - 1);
    const Resources read(tree->ToString(), true);
    EXPECT_TRUE(testing::SameTree(read, *tree));
}

}  // namespace
}  // namespace Nelo
