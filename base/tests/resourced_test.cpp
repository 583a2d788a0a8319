/*
 * Checks Resourced objects: their observer lists, an observer the object owns, copies, and state
 * read and written as resources trees and files. CountingObserver records each notification and
 * its key. OwnedObserver counts its own deletion in an int that outlives the object. Lamp is an
 * AutoResourced whose single Item binds the member intensity to a key, so NewResources,
 * SetResources and EditResources all go through that item. ResourcedResources is checked as an
 * object that is also its own tree.
 */
#include "base/resourced.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/tests/resources_testing.h"
#include "core/errors.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {

class CountingObserver : public Observer {
public:
    void Notify(const String& key) override {
        ++count;
        keys += "[" + key + "]";
    }
    int count = 0;
    String keys;
};

// An observer that the object owns; it reports its own deletion.
class OwnedObserver : public CountingObserver {
public:
    // Only a reference is kept, so the counter must outlive the observer.
    explicit OwnedObserver(int& deleted) : deleted_(deleted) {}
    ~OwnedObserver() override { ++deleted_; }

private:
    int& deleted_;
};

// An object with one float member bound to a key.
class Lamp : public AutoResourced {
public:
    // Write puts the bound member into a tree under key, and Read takes it back. Because the
    // member is held by reference, each Lamp needs its own item.
    class FloatItem : public Item {
    public:
        // "type=float,min=0" is the description that EditResources later shows under the key.
        FloatItem(const String& key, float& member) : Item(key, "type=float,min=0"), member_(member) {}
        void Write(Resources& out) const override { out.SetFloat(key, member_); }
        void Read(const Resources& in) override { in.GetFloat(key, member_); }

    private:
        float& member_;
    };

    // The item refers to this object's intensity.
    Lamp() { AddItem(new FloatItem("intensity", intensity)); }
    float intensity = 1.5f;
};

TEST(ResourcedTest, BaseDescribesAnEmptyEditor) {
    Resourced object;
    std::unique_ptr<Resources> edit(object.EditResources());
    // A plain Resourced edits as a tree holding only "_edit" and saves as an empty tree.
    EXPECT_EQ(edit->ToString(), "_edit");
    std::unique_ptr<Resources> state(object.NewResources());
    EXPECT_TRUE(state->IsEmpty());
}

TEST(ResourcedTest, ObserversAreToldInOrderAndRemovedOnce) {
    // The count outlives the object, whose owned observer counts its deletion.
    int deleted = 0;
    Resourced object;
    CountingObserver a, b;
    object.SetOwnedObserver(new OwnedObserver(deleted));
    object.AddObserver(&a);
    object.AddObserver(&b);
    // a is added twice and hears each notification twice. After the removals it hears nothing, and
    // removing an observer that is no longer listed does not raise.
    object.AddObserver(&a);
    object.NotifyChanged();
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(b.count, 1);
    // NotifyChanged passes an empty key, recorded as "[]" for each call.
    EXPECT_EQ(a.keys, "[][]");
    // The owned observer is told as well as the listed ones.
    EXPECT_EQ(static_cast<CountingObserver*>(object.OwnedObserver())->count, 1);
    object.RemoveObserver(&a);
    object.RemoveObserver(&a);
    object.RemoveObserver(&a);
    object.NotifyChanged();
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(b.count, 2);
}

TEST(ResourcedTest, CopiesAndAssignmentsLeaveObserversWhereTheyWere) {
    int deleted = 0;
    CountingObserver listed;
    {
        ResourcedResources original;
        original.SetText("a", "1");
        original.SetOwnedObserver(new OwnedObserver(deleted));
        original.AddObserver(&listed);
        // A copy starts with no observers: neither the owned one nor the listed one follows the
        // tree.
        ResourcedResources copy(original);
        EXPECT_EQ(copy.ToString(), "a=1");
        EXPECT_EQ(copy.OwnedObserver(), nullptr);
        copy.NotifyChanged();
        EXPECT_EQ(listed.count, 0);

        ResourcedResources other;
        other = original;
        EXPECT_EQ(other.ToString(), "a=1");
        EXPECT_EQ(other.OwnedObserver(), nullptr);
        other.SetText("a", "2");
        // Assigning into original takes only the tree from other; original keeps its owned and
        // listed observers.
        original = other;
        EXPECT_EQ(original.ToString(), "a=2");
        EXPECT_NE(original.OwnedObserver(), nullptr);
        original.NotifyChanged();
        EXPECT_EQ(listed.count, 1);

        // Assigned objects with bound items keep their own items.
        Lamp lamp, brighter;
        brighter.intensity = 4;
        // Assignment copies intensity, but each object's item still points at that object's own
        // member, so the values 2 and 4 stay apart.
        lamp = brighter;
        lamp.intensity = 2;
        EXPECT_EQ(std::unique_ptr<Resources>(lamp.NewResources())->ToString(), "intensity=2");
        EXPECT_EQ(std::unique_ptr<Resources>(brighter.NewResources())->ToString(), "intensity=4");
    }
    // The observer given to original is deleted once, when original leaves the scope; the copies
    // never held it.
    EXPECT_EQ(deleted, 1);
}

TEST(ResourcedTest, AutoResourcedReadsWritesAndNotifies) {
    Lamp lamp;
    CountingObserver observer;
    lamp.AddObserver(&observer);
    std::unique_ptr<Resources> state(lamp.NewResources());
    EXPECT_EQ(state->ToString(), "intensity=1.5");
    // Keys without an item, such as other, are ignored, and one SetResources gives one
    // notification.
    lamp.SetResources(Resources("intensity=0.25,other=1", true));
    EXPECT_EQ(lamp.intensity, 0.25f);
    EXPECT_EQ(observer.count, 1);
    // Without items the notification still comes.
    AutoResourced empty;
    empty.AddObserver(&observer);
    empty.SetResources(Resources());
    EXPECT_EQ(observer.count, 2);
    std::unique_ptr<Resources> edit(lamp.EditResources());
    // The edit tree lists each item's key with its description after "_edit".
    EXPECT_EQ(edit->ToString(), "_edit,intensity={type=float,min=0}");
}

TEST(ResourcedTest, SaveAndLoadGoThroughWholeFiles) {
    testing::ScratchDirectory scratch;
    const String path = scratch / "lamp.res";
    Lamp lamp;
    lamp.intensity = 0.1f;
    // The float 0.1 is written with enough digits to read back as the same float: "0.100000001".
    lamp.SaveResources(path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "intensity=0.100000001\n");
    Lamp loaded;
    loaded.LoadResources(path);
    EXPECT_EQ(loaded.intensity, 0.1f);

    // A broken file changes nothing.
    std::ofstream(scratch / "broken.res") << "intensity=2\nx={";
    // The first line of the file is valid, yet intensity stays 0.1, so no item reads before the
    // whole file has parsed.
    EXPECT_THROW(loaded.LoadResources(scratch / "broken.res"), Exception);
    EXPECT_EQ(loaded.intensity, 0.1f);
    try {
        loaded.LoadResources(scratch / "missing.res");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Resource file not found: " + scratch / "missing.res");
    }

    Resourced plain;
    plain.SaveResources(scratch / "empty.res");
    std::ifstream empty(scratch / "empty.res");
    // An empty tree saves as an empty file.
    EXPECT_EQ(empty.peek(), std::char_traits<char>::eof());
}

TEST(ResourcedResourcesTest, IsItsOwnTree) {
    ResourcedResources object;
    object.SetText("a", "1");
    object.SetText("b", "1");
    CountingObserver observer;
    object.AddObserver(&observer);
    // Here SetResources merges: b is replaced, a is kept, and no observer is told, unlike
    // AutoResourced.
    object.SetResources(Resources("b=2", true));
    EXPECT_EQ(object.ToString(), "a=1,b=2");
    EXPECT_EQ(observer.count, 0);
    Resources out("z=9", true);
    // GetResources replaces the contents of out, so z=9 is gone. Passing the object itself leaves
    // it unchanged.
    object.GetResources(out);
    EXPECT_EQ(out.ToString(), "a=1,b=2");
    object.GetResources(object);
    EXPECT_EQ(object.ToString(), "a=1,b=2");

    const ResourcedResources copy(object);
    EXPECT_EQ(copy.ToString(), "a=1,b=2");
    Resources* nested = nullptr;
    // A missing nested key gives false instead of raising, also on a const copy.
    EXPECT_FALSE(copy.GetResources("missing", nested));
}

}  // namespace
}  // namespace Nelo
