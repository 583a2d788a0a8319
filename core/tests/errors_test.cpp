/*
 * Tests raising and reporting errors, the null checks of OwnedPointer, parent and child ownership
 * in FamilyObject, and Ided numbering. Messages are compared exactly, and standard error is
 * captured where a call prints instead of raising.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/family_object.h"

namespace Nelo {
namespace {

// Error formats like printf and keeps one message; a 2000-character text comes back as its first
// 1023.
TEST(ErrorsTest, ErrorThrowsFormattedMessageCutAt1023) {
    try {
        Error("x=%d", 5);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "x=5");
        EXPECT_EQ(e.Messages().size(), 1u);
    }
    String long_text(2000, 'y');
    try {
        Error("%s", long_text.c_str());
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), String(1023, 'y'));
    }
}

// Assert takes its text literally, so the %f in a failed check is not read as a format.
TEST(ErrorsTest, AssertTakesLiteralText) {
    EXPECT_NO_THROW(Assert(true, "Assert failed: %f%f"));
    try {
        Assert(false, "Assert failed: sscanf(s,\"%f\",&x)==1");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Assert failed: sscanf(s,\"%f\",&x)==1");
    }
    EXPECT_THROW(Unimplemented(), Exception);
    try {
        Unimplemented();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unimplemented");
    }
}

// errno is set first because SystemError appends ": " and that error's system text.
TEST(ErrorsTest, SystemErrorAppendsSystemText) {
    errno = ENOENT;
    try {
        SystemError("open failed");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), String("open failed: ") + std::strerror(ENOENT));
    }
}

// The copy gets its own list of messages, so adding to it leaves the original with one.
TEST(ErrorsTest, CopiedSyntaxExceptionKeepsLocationAndOriginal) {
    SyntaxException original("bad (f : 3,4)", 3, 4, "f");
    SyntaxException copy(original);
    copy.AddMessage("context");
    EXPECT_EQ(copy.File(), "f");
    EXPECT_EQ(copy.Line(), 3);
    EXPECT_EQ(copy.Column(), 4);
    EXPECT_EQ(copy.Messages().size(), 2u);
    EXPECT_EQ(original.Messages().size(), 1u);
}

TEST(ErrorsTest, WarningPrintsAndContinues) {
    ::testing::internal::CaptureStderr();
    Warning("x=%d", 5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: x=5\n");
}

// Each message goes on its own line, so the empty one shows as a blank line.
TEST(ErrorsTest, ReportListsEveryMessageOnItsLine) {
    Exception e("A");
    e.AddMessage("");
    e.AddMessage("B");
    ::testing::internal::CaptureStderr();
    ReportFatalException(e);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fatal exception: A\n\nB\n");
}

// With NELO_CRASH set, even to an empty value, Error aborts the process with "Fatal error:"
// instead of raising.
TEST(ErrorsDeathTest, CrashVariableAborts) {
    EXPECT_DEATH(
        {
            setenv("NELO_CRASH", "", 1);
            Error("bad");
        },
        "Fatal error: bad");
}

TEST(OwnedPointerTest, NullAccessRaisesFixedTexts) {
    OwnedPointer<int> empty;
    try {
        *empty = 1;
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Tried to dereference NULL pointer");
    }
    try {
        empty.Pointer();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Returning a NULL pointer");
    }
}

struct Counted : FamilyObject {
    static inline int destroyed = 0;
    using FamilyObject::FamilyObject;
    ~Counted() override { ++destroyed; }
};

// moved leaves root for other and is then deleted on its own (1 destroyed). DeleteChildren deletes
// the two owned children (3) and raises while the unowned one remains. Root's destructor then
// warns of that one and detaches it, so kept outlives root.
TEST(FamilyObjectTest, OwnedChildrenDieWithParentOthersAreDetached) {
    Counted::destroyed = 0;
    Counted* kept = nullptr;
    {
        FamilyObject root;
        new Counted(&root, true);
        new Counted(&root, true);
        kept = new Counted(&root, false);
        FamilyObject other;
        Counted* moved = new Counted(&root, true);
        moved->SetParent(&other, false);
        EXPECT_EQ(root.NumberOfChildren(), 3u);
        moved->SetParent(nullptr, false);
        delete moved;
        EXPECT_EQ(Counted::destroyed, 1);
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(root.DeleteChildren(), Exception);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Counted::destroyed, 3);
        ::testing::internal::CaptureStderr();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Still objects at destruction: 1\n");
    EXPECT_EQ(kept->Parent(), nullptr);
    delete kept;
}

// A child whose destructor deletes or re-parents the other child of its parent.
struct Meddler : FamilyObject {
    static inline int destroyed = 0;
    // Each Meddler writes itself into its own slot and keeps a reference to its sibling's slot,
    // which the sibling fills.
    Meddler(FamilyObject* parent, Meddler*& self, Meddler*& sibling, FamilyObject* adopter)
        : FamilyObject(parent, true), self_(self), sibling_(sibling), adopter_(adopter) {
        self_ = this;
    }
    // Clearing its own slot first stops the sibling from acting on it in return; taking the
    // sibling out of the shared slot makes the delete or the move happen once.
    ~Meddler() override {
        ++destroyed;
        self_ = nullptr;
        Meddler* sibling = std::exchange(sibling_, nullptr);
        if (!sibling) return;
        if (adopter_)
            sibling->SetParent(adopter_, true);
        else
            delete sibling;
    }
    Meddler*& self_;
    Meddler*& sibling_;
    FamilyObject* adopter_;
};

// Whichever Meddler the parent destroys first either deletes the other (2 destroyed) or moves it
// to adopter (1), and the parent must skip the child it lost. The moved one dies with adopter.
TEST(FamilyObjectTest, ChildrenThatDeleteOrMoveTheirSiblingsDieOnce) {
    for (bool move : {false, true}) {
        Meddler::destroyed = 0;
        {
            Meddler* first = nullptr;
            Meddler* second = nullptr;
            FamilyObject adopter;
            {
                FamilyObject parent;
                new Meddler(&parent, first, second, move ? &adopter : nullptr);
                new Meddler(&parent, second, first, move ? &adopter : nullptr);
                new Counted(&parent, true);
            }
            // Whichever child went first took the other with it or gave it away.
            EXPECT_EQ(Meddler::destroyed, move ? 1 : 2);
            EXPECT_EQ(adopter.NumberOfChildren(), move ? 1u : 0u);
        }
        EXPECT_EQ(Meddler::destroyed, 2) << "move " << move;
    }
}

// Two objects made one after the other get ids one apart.
TEST(IdedTest, IdsAreConsecutive) {
    Ided a, b;
    EXPECT_EQ(b.Id(), a.Id() + 1);
}

}  // namespace
}  // namespace Nelo
