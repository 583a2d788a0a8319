/*
 * Checks MimeObject, a value that holds text, a resources tree or a memory block, together with a
 * type and optional attributes. The tests move one value between kinds and check that only the
 * holder of the current kind remains. They also check that Type() falls back to a default for the
 * kind when no type is set, and that copies and assignments are deep. Writing through an output
 * stream turns the value into memory; input streams exist only for memory values. The last test
 * checks Resource: its copies keep the key and attributes but not the location.
 */
#include "base/mime_object.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/resources.h"
#include "base/tests/resources_testing.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/stream.h"

namespace Nelo {
namespace {

using testing::Block;
using testing::Failure;

TEST(MimeObjectTest, TypeFallsBackToTheKindsDefault) {
    MimeObject value("abc");
    EXPECT_EQ(value.Type(), "text/plain");
    // RawType stays empty while Type supplies the default for text.
    EXPECT_EQ(value.RawType(), "");
    value.SetResources(new Resources);
    EXPECT_EQ(value.Type(), "nelo/resources");
    value.SetMemory(Block("x"), "image/png");
    EXPECT_EQ(value.Type(), "image/png");
    // Setting memory without a type drops the earlier "image/png", so the default for memory comes
    // back.
    value.SetMemory(Block("x"));
    EXPECT_EQ(value.Type(), "application/octet-stream");
    EXPECT_EQ(MimeObject("t", "text/x-note").Type(), "text/x-note");
}

TEST(MimeObjectTest, KindChangesKeepTheTextAndOneHolder) {
    MimeObject value("abc");
    // After the switch to resources the old text can still be read, while GetMemory raises because
    // no block is held.
    value.SetResources(new Resources("x=1", true));
    EXPECT_EQ(value.Kind(), MIME_RESOURCES);
    EXPECT_EQ(value.Text(), "abc");
    EXPECT_EQ(Failure([&] { value.GetMemory(); }), "Returning a NULL pointer");
    value.SetMemory(Block("ab"));
    EXPECT_EQ(value.Kind(), MIME_MEMORY);
    EXPECT_EQ(Failure([&] { value.GetResources(); }), "Returning a NULL pointer");
    value.SetText("new");
    EXPECT_EQ(value.Kind(), MIME_TEXT);
    EXPECT_EQ(Failure([&] { value.GetMemory(); }), "Returning a NULL pointer");
    EXPECT_EQ(value.Text(), "new");
}

TEST(MimeObjectTest, AssignmentIsDeep) {
    MimeObject tree(new Resources("a=1", true));
    tree.SetAttribute("size", "10");
    MimeObject copy("old");
    copy = tree;
    copy.GetResources()->SetText("a", "2");
    // Changing the copy's tree and attribute leaves the original's alone, so the copy owns both.
    copy.SetAttribute("size", "11");
    EXPECT_EQ(tree.GetResources()->Text("a"), "1");
    EXPECT_EQ(tree.Attribute("size"), "10");

    MimeObject block(Block("abc"), "t");
    const MimeObject text("plain");
    // Assigning a text value drops the block, and the target's attributes too, since the source
    // has none.
    block = text;
    EXPECT_EQ(block.Kind(), MIME_TEXT);
    EXPECT_EQ(Failure([&] { block.GetMemory(); }), "Returning a NULL pointer");
    EXPECT_EQ(block.Attributes(RETURN_NULL), nullptr);
    MimeObject& same = block;
    // Self-assignment must leave the value unchanged.
    block = same;
    EXPECT_EQ(block.Text(), "plain");
}

TEST(MimeObjectTest, AssignmentFromAValueInsideItsOwnTree) {
    MimeObject value(new Resources("inner={x=1},y=2", true));
    Resource* inner = nullptr;
    ASSERT_TRUE(value.GetResources()->Find("inner", inner));
    // inner belongs to value's own tree, so it must be copied before that tree is released; the
    // result is inner's contents.
    value = *inner;  // the tree that holds inner goes away
    EXPECT_EQ(value.GetResources()->ToString(), "x=1");
}

TEST(MimeObjectTest, AttributesFollowThePolicy) {
    MimeObject value("v");
    const MimeObject& constant = value;
    EXPECT_EQ(value.Attributes(RETURN_NULL), nullptr);
    // The policy chooses between returning null, raising, and creating. A const value refuses to
    // create.
    EXPECT_EQ(Failure([&] { value.Attributes(RAISE_ERROR); }), "Resource has no attributes");
    EXPECT_EQ(Failure([&] { constant.Attributes(CREATE_IF_MISSING); }), "Can't create attributes in const Resource");
    EXPECT_EQ(constant.Attribute("a", RETURN_NULL), "");
    EXPECT_EQ(Failure([&] { constant.Attribute("a", RAISE_ERROR); }), "Resource has no attributes");
    EXPECT_EQ(Failure([&] { constant.Attribute("a", CREATE_IF_MISSING); }),
              "Can't create attributes in const Resource");
    EXPECT_FALSE(value.HasAttribute("a"));

    value.SetAttribute("a", "1");
    value.SetText("w");  // keeps the attributes
    EXPECT_TRUE(value.HasAttribute("a"));
    EXPECT_EQ(value.Attribute("a"), "1");
    EXPECT_EQ(value.Attribute("b", RETURN_NULL), "");
    EXPECT_EQ(Failure([&] { value.Attribute("b", RAISE_ERROR); }), "Attribute not found: b");
    // The const refusal to create comes before the lookup: it raises even now that attributes
    // exist.
    EXPECT_EQ(Failure([&] { constant.Attribute("b", CREATE_IF_MISSING); }),
              "Can't create attributes in const Resource");
    EXPECT_NE(value.Attributes(CREATE_IF_MISSING), nullptr);
}

TEST(MimeObjectTest, OutputStreamMakesAMemoryValueOfWhatIsWritten) {
    MimeObject value(new Resources("a=1", true));
    {
        // The stream is destroyed at the end of the block, before the checks that the value became
        // memory with the stream's type.
        std::unique_ptr<OutputStream> out(value.NewOutputStream("image/png"));
        out->Write("xyz", 3);
    }
    EXPECT_EQ(value.Kind(), MIME_MEMORY);
    EXPECT_EQ(value.Type(), "image/png");
    EXPECT_EQ(value.GetMemory()->Size(), 3u);
    EXPECT_EQ(Failure([&] { value.GetResources(); }), "Returning a NULL pointer");

    MimeObject ten(Block("0123456789"), "");
    // A memory value is written into its existing block: the pointer stays the same and the size
    // drops from 10 to the 3 bytes written.
    Memory* block = ten.GetMemory();
    {
        std::unique_ptr<OutputStream> out(ten.NewOutputStream("t"));
        out->Write("abc", 3);
    }
    EXPECT_EQ(ten.GetMemory(), block);
    EXPECT_EQ(ten.GetMemory()->Size(), 3u);

    std::unique_ptr<InputStream> in(ten.NewInputStream());
    char bytes[4] = {};
    // Asking for 4 bytes returns only the 3 held. bytes was zero-filled, so its last byte ends the
    // string for STREQ.
    EXPECT_EQ(in->Read(bytes, 4, false), 3);
    EXPECT_STREQ(bytes, "abc");
    // A text value cannot give an input stream; only memory values can.
    EXPECT_EQ(Failure([&] { delete MimeObject("t").NewInputStream(); }),
              "Attempting to create InputStream from non-memory MimeObject");
}

TEST(ResourceTest, CopyKeepsKeyAndDropsLocation) {
    Resource entry("key", "text");
    entry.location = "scene.res";
    entry.SetAttribute("a", "1");
    // The copy starts with an empty location; assignment below gives the same result.
    const Resource copy(entry);
    EXPECT_EQ(copy.key, "key");
    EXPECT_EQ(copy.Text(), "text");
    EXPECT_EQ(copy.location, "");
    EXPECT_EQ(copy.Attribute("a"), "1");
    Resource assigned("other", "x");
    assigned.location = "somewhere";
    assigned = entry;
    EXPECT_EQ(assigned.key, "key");
    EXPECT_EQ(assigned.location, "");
}

}  // namespace
}  // namespace Nelo
