// The value store that announces its changes and the observer that turns an
// object's change notifications into Qt signals.

#include <gtest/gtest.h>

#include <QtCore/QObject>

#include "base/resourced.h"
#include "core/memory.h"
#include "facet/app/ui_observer.h"
#include "facet/app/ui_resources.h"
#include "facet/qt/connect.h"

namespace Nelo {
namespace {

// Writes down every signal it receives, in order.
class Journal : public QObject {
    Q_OBJECT

public:
    // Filled by the slots below in the order Qt delivers the signals; tests clear it before the
    // step they check.
    std::vector<String> entries;

public Q_SLOTS:
    void ResourceChanged(const String& key) { entries.push_back("ResourceChanged " + key); }
    void Changed() { entries.push_back("Changed"); }
    // The brackets make an empty message show as "Update []" instead of vanishing from the entry.
    void Update(const String& message) { entries.push_back("Update [" + message + "]"); }
    void Refresh() { entries.push_back("Refresh"); }
};

class UiResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The leading 2 and 1 mark signal and slot texts as Qt's SIGNAL and SLOT macros do; a
        // failed connection stops the test here instead of leaving an empty journal to be misread
        // as silence.
        ASSERT_TRUE(Facet::ConnectMember(&store_, "2ResourceChanged(const String&)", &journal_,
                                         "1ResourceChanged(const String&)"));
        ASSERT_TRUE(Facet::ConnectMember(&store_, "2Changed()", &journal_, "1Changed()"));
    }
    Facet::UiResources store_;
    Journal journal_;
};

// Each setter must store first and then announce, ResourceChanged with the key before Changed; the
// empty key is announced and stored like any other.
TEST_F(UiResourcesTest, SettersStoreThenAnnounceTheKeyThenTheChange) {
    struct Case {
        const char* key;
        const char* check;  // the path under which the value is found
    };
    const Case cases[] = {
        {"colour", "colour"},
        {"light->intensity", "light->intensity"},  // a path key goes out unchanged
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        journal_.entries.clear();
        store_.SetText(c.key, "0.5");
        EXPECT_EQ(journal_.entries, (std::vector<String>{String("ResourceChanged ") + c.key, "Changed"}));
        EXPECT_EQ(store_.Text(c.check), "0.5");

        journal_.entries.clear();
        // Given to the store through SetResources; the check below expects the very same pointer
        // back, not a copy.
        auto* nested = new Resources;
        nested->SetText("x", "1");
        store_.SetResources(c.key, nested);
        EXPECT_EQ(journal_.entries, (std::vector<String>{String("ResourceChanged ") + c.key, "Changed"}));
        Resources* found = nullptr;
        ASSERT_TRUE(store_.GetResources(c.check, found));
        EXPECT_EQ(found, nested);
    }
}

// The key is announced whole even though reading it back walks the path a, b, c.
TEST_F(UiResourcesTest, ThePathKeyReachesTheSignalAsGiven) {
    // Listeners see the key exactly as the caller wrote it, not its last name.
    store_.SetText("a->b->c", "v");
    EXPECT_EQ(journal_.entries.front(), "ResourceChanged a->b->c");
    EXPECT_EQ(store_.Text("a->b->c"), "v");
}

// Only the setters announce: SetMemory and the three getters leave the journal empty, whether or
// not they find their entry.
TEST_F(UiResourcesTest, OtherOperationsAnnounceNothing) {
    store_.SetText("name", "key");
    journal_.entries.clear();
    store_.SetMemory("block", new Memory(4, 1));
    String text;
    Resources* tree = nullptr;
    Memory* block = nullptr;
    EXPECT_TRUE(store_.GetText("name", text));
    EXPECT_FALSE(store_.GetResources("missing", tree));
    EXPECT_TRUE(store_.GetMemory("block", block));
    EXPECT_TRUE(journal_.entries.empty());
}

// EmitChanged sends Changed with no ResourceChanged. With Qt's blockSignals set, setters still
// store but nothing reaches the journal, so a batch ends with one explicit EmitChanged.
TEST_F(UiResourcesTest, EmitChangedAloneAndBlockedSignalsStayQuiet) {
    store_.EmitChanged();
    EXPECT_EQ(journal_.entries, std::vector<String>{"Changed"});

    // As a form refills its store: blocked, then one announcement.
    journal_.entries.clear();
    store_.blockSignals(true);
    store_.SetText("a", "1");
    store_.SetResources("b", new Resources);
    store_.blockSignals(false);
    EXPECT_TRUE(journal_.entries.empty());
    store_.EmitChanged();
    EXPECT_EQ(journal_.entries, std::vector<String>{"Changed"});
}

// Writing below a text leaf throws before any signal goes out, so listeners never hear of a change
// that was not made.
TEST_F(UiResourcesTest, AFailedSetAnnouncesNothing) {
    store_.SetText("leaf", "text");
    journal_.entries.clear();
    EXPECT_ANY_THROW(store_.SetText("leaf->below", "x"));
    EXPECT_TRUE(journal_.entries.empty());
}

// The store is a QObject under its own meta-object name and also a Resources, reachable from the
// QObject pointer by a cross-cast.
TEST(UiResourcesCastTest, TheStoreIsAQtObjectAndATree) {
    auto* store = new Facet::UiResources;
    QObject* object = store;
    EXPECT_STREQ(object->metaObject()->className(), "Nelo::Facet::UiResources");
    EXPECT_EQ(qobject_cast<Facet::UiResources*>(object), store);
    Resources* tree = dynamic_cast<Resources*>(object);
    ASSERT_NE(tree, nullptr);
    // The tree's destructor is virtual: the whole store goes.
    delete tree;
}

// An object with an owned-observer place and nothing virtual, as plain
// holders of observers keep it.
class PlainHolder {
public:
    Observer* OwnedObserver() const { return owned_.Raw(); }
    void SetOwnedObserver(Observer* observer) { owned_.Set(observer, true); }
    // Notifies with an empty key, meaning anything may have changed, and does nothing while no
    // observer is set.
    void NotifyChanged() {
        if (owned_.Raw()) owned_.Raw()->Notify(String());
    }

private:
    OwnedPointer<Observer> owned_;
};

// Resourced and the plain holder, through the same tests.
template <typename Holder>
class UiObserverTest : public ::testing::Test {};
using Holders = ::testing::Types<Resourced, PlainHolder>;
// Each typed test below runs once with Resourced and once with PlainHolder, so UiObserver's
// templates need only the two owned-observer members.
TYPED_TEST_SUITE(UiObserverTest, Holders);

// The first Connect installs a UiObserver and the second reuses it, so both journals hang off one
// observer and a single notification reaches both.
TYPED_TEST(UiObserverTest, TwoConnectsGiveOneObserverAndTwoConnections) {
    TypeParam object;
    Journal first;
    Journal second;
    EXPECT_TRUE(Facet::UiObserver::Connect(object, &first, "1Refresh()"));
    Observer* observer = object.OwnedObserver();
    ASSERT_NE(dynamic_cast<Facet::UiObserver*>(observer), nullptr);
    EXPECT_TRUE(Facet::UiObserver::Connect(object, &second, "1Update(const String&)"));
    EXPECT_EQ(object.OwnedObserver(), observer);

    object.NotifyChanged();
    EXPECT_EQ(first.entries, std::vector<String>{"Refresh"});
    EXPECT_EQ(second.entries, std::vector<String>{"Update []"});

    // A direct Notify with a key passes that key on to the Update slot.
    observer->Notify("intensity");
    EXPECT_EQ(second.entries.back(), "Update [intensity]");
}

// Disconnect removes only the named slot: a second identical Disconnect fails, Changed stays
// connected, and Disconnect never installs an observer.
TYPED_TEST(UiObserverTest, DisconnectUndoesOneConnection) {
    TypeParam object;
    Journal journal;
    EXPECT_FALSE(Facet::UiObserver::Disconnect(object, &journal, "1Refresh()"));  // no observer yet
    EXPECT_EQ(object.OwnedObserver(), nullptr);
    ASSERT_TRUE(Facet::UiObserver::Connect(object, &journal, "1Refresh()"));
    ASSERT_TRUE(Facet::UiObserver::Connect(object, &journal, "1Changed()"));
    EXPECT_TRUE(Facet::UiObserver::Disconnect(object, &journal, "1Refresh()"));
    EXPECT_FALSE(Facet::UiObserver::Disconnect(object, &journal, "1Refresh()"));
    object.NotifyChanged();
    EXPECT_EQ(journal.entries, std::vector<String>{"Changed"});
}

// Connect fails and leaves a non-Qt observer in place; a slot name Journal lacks, or a null
// receiver, also fails because Qt makes no connection.
TYPED_TEST(UiObserverTest, ForeignOrUnsuitableObserversOrSlotsMakeNoConnection) {
    struct PlainObserver : Observer {};
    TypeParam object;
    Journal journal;
    auto* foreign = new PlainObserver;
    object.SetOwnedObserver(foreign);
    EXPECT_FALSE(Facet::UiObserver::Connect(object, &journal, "1Refresh()"));
    EXPECT_EQ(object.OwnedObserver(), foreign);  // left as it was

    TypeParam other;
    EXPECT_FALSE(Facet::UiObserver::Connect(other, &journal, "1Refersh()"));
    EXPECT_FALSE(Facet::UiObserver::Connect(other, nullptr, "1Refresh()"));
}

// Destroying the Resourced destroys its owned UiObserver, and with it the observer's connections
// to the journal.
TEST(UiObserverLifeTest, TheObserverAndItsConnectionsDieWithTheObject) {
    Journal journal;
    bool observer_destroyed = false;
    {
        auto object = std::make_unique<Resourced>();
        ASSERT_TRUE(Facet::UiObserver::Connect(*object, &journal, "1Refresh()"));
        auto* observer = dynamic_cast<Facet::UiObserver*>(object->OwnedObserver());
        ASSERT_NE(observer, nullptr);
        // QObject::destroyed is emitted from the QObject destructor, so the flag records the
        // observer's end.
        QObject::connect(observer, &QObject::destroyed, [&observer_destroyed] { observer_destroyed = true; });
        object->NotifyChanged();
        EXPECT_EQ(journal.entries, std::vector<String>{"Refresh"});
        object.reset();
    }
    EXPECT_TRUE(observer_destroyed);
    // The receiver outlives the observer without a dangling connection.
    QObject::disconnect(&journal, nullptr, nullptr, nullptr);
    EXPECT_EQ(journal.entries.size(), 1u);
}

// The cross-cast from QObject reaches the same Observer subobject as a static upcast.
TEST(UiObserverCastTest, TheObserverIsAQtObjectAndAnObserver) {
    Facet::UiObserver observer;
    QObject* object = &observer;
    EXPECT_STREQ(object->metaObject()->className(), "Nelo::Facet::UiObserver");
    EXPECT_EQ(dynamic_cast<Observer*>(object), static_cast<Observer*>(&observer));
}

}  // namespace
}  // namespace Nelo

#include "ui_resources_test.moc"
