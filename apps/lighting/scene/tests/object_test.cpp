/*
 * Checks the base parameter object and the group that holds objects. AddParameter builds three
 * things at once: a value text, a type entry and a description, made from the type, the default,
 * the rule lines and an explicit description. SetParameter completes texts by type. Values and
 * descriptions keep an order, EditResources hands out copies, and the resource setters merge. A
 * declaration that fails must leave all three stores as they were. ObjectGroup passes Idle and
 * Pick to each member in list order, deletes them in that order, and finds members by exact name
 * under a missing-name policy.
 */
#include "apps/lighting/scene/object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "apps/lighting/scene/object_group.h"
#include "apps/lighting/scene/tests/rules_home.h"
#include "base/tests/resources_testing.h"
#include "core/errors.h"
#include "facet/camera/manipulator.h"

namespace Nelo::Kestrel {
namespace object_test {

using Nelo::testing::MessageOf;
using Nelo::testing::SameTree;

// The value text of a parameter, or "(none)" when the object has no entry.
String ValueOf(const Object& object, const String& name) {
    // GetText returns false when no value entry exists, and the marker "(none)" then keeps that
    // case apart from an empty text.
    String value;
    return object.GetText(name, value) ? value : String("(none)");
}

const Resources& DescriptionOf(const Object& object, const String& name) {
    Resources* description = nullptr;
    // Error raises, so a missing description fails the case through its message instead of handing
    // back an unset pointer.
    if (!object.EditDescriptions().GetResources(name, description)) Error("no description of %s", name.c_str());
    return *description;
}

using ObjectTest = testing::RulesHomeTest;

TEST_F(ObjectTest, DeclarationsTakeTypeDefaultRuleAndExplicitDescriptionInThatOrder) {
    struct Case {
        const char* type;
        const char* name;
        const char* default_value;
        const char* description;
        const char* value;                 // "(none)" for no value entry
        const char* expected_description;  // resource text
    };
    // Defaults are completed as SetParameter completes them, repeating the first word: "1" gives
    // "1 1 1", the normal "0 1" gives "0 0 0" and "a\tb" gives "a a a". A float keeps its text as
    // given, so "1 2" stays "1 2". A string with an empty default stores no value entry and,
    // without a rule, no description keys.
    const Case cases[] = {
        {"float", "Kd", "0.5", "", "0.5",
         "type=float_slider,format=%.1f,range=0.001:3:0.001:200,bar_colour=red:darkRed,default_value=0.5"},
        {"color", "lightcolor", "1", "", "1 1 1", "type=colour,editable=true,default_value=\"1 1 1\""},
        {"point", "from", "0 0 0", "", "0 0 0", "type=vector,default_value=\"0 0 0\",manipulate=light-from"},
        {"point", "to", "0 0 1", "", "0 0 1", "type=vector,default_value=\"0 0 1\",manipulate=light-to"},
        // The type is part of the rule key.
        {"vector", "from", "1", "", "1 1 1", "type=vector,default_value=\"1 1 1\""},
        {"normal", "N", "0 1", "", "0 0 0", "type=vector,default_value=\"0 0 0\""},
        {"string", "texname", "", "", "(none)", ""},
        // Every type but float gets three words, strings and matrices included.
        {"string", "texname", "name.tx", "", "name.tx name.tx name.tx", "default_value=\"name.tx name.tx name.tx\""},
        {"matrix", "xform", "1", "", "1 1 1", "default_value=\"1 1 1\""},
        {"shader", "other", "a\tb", "", "a a a", "default_value=\"a a a\""},
        {"color", "blank", "  ", "", "  ", "type=colour,editable=true,default_value=\"  \""},
        {"color", "four", "0.1 0.2 0.3 0.4", "", "0.1 0.2 0.3 0.4",
         "type=colour,editable=true,default_value=\"0.1 0.2 0.3 0.4\""},
        {"float", "pair", "1 2", "", "1 2",
         "type=float_slider,format=%.1f,range=0.001:3:0.001:200,bar_colour=red:darkRed,default_value=\"1 2\""},
        // The explicit description overrides single keys and keeps the rest.
        {"float", "Kd", "0.5", "range=0:1", "0.5",
         "type=float_slider,format=%.1f,range=0:1,bar_colour=red:darkRed,default_value=0.5"},
        {"point", "from", "0 0 0", "manipulate=light-to,type=line", "0 0 0",
         "type=line,default_value=\"0 0 0\",manipulate=light-to"},
        {"string", "texname", "", "type=file", "(none)", "type=file"},
    };
    for (const Case& c : cases) {
        // The brackets show empty and blank defaults and descriptions in a failure's trace.
        SCOPED_TRACE(String(c.type) + " " + c.name + " [" + c.default_value + "] [" + c.description + "]");
        Object object;
        object.AddParameter(c.type, c.name, c.default_value, c.description);
        EXPECT_EQ(ValueOf(object, c.name), c.value);
        // SameTree compares the whole description against the expected resource text, so a key
        // added by a rule change fails here too.
        EXPECT_TRUE(SameTree(DescriptionOf(object, c.name), Resources(c.expected_description, true)));
        EXPECT_EQ(object.ParameterTypes().at(c.name), c.type);
    }
}

// A colour of one or two words becomes the first word three times. For example "0.2 0.3" becomes
// "0.2 0.2 0.2", while four words stay as they are. An empty or whitespace-only text becomes two
// spaces. Floats and undeclared names keep the text verbatim, even when it is not a number.
TEST_F(ObjectTest, SettingCompletesValuesOfDeclaredTypesOtherThanFloat) {
    Object object;
    object.AddParameter("color", "c", "1", "");
    object.AddParameter("float", "f", "1", "");
    object.AddParameter("string", "s", "", "");
    const struct {
        const char* name;
        const char* value;
        const char* stored;
    } cases[] = {
        {"c", "0.2", "0.2 0.2 0.2"},
        {"c", "0.2 0.3", "0.2 0.2 0.2"},
        {"c", "0.1 0.2 0.3 0.4", "0.1 0.2 0.3 0.4"},
        {"c", "", "  "},
        {"c", " \r\n", "  "},
        {"s", "map.tx", "map.tx map.tx map.tx"},
        {"f", "not a number", "not a number"},
        {"f", "", ""},
        {"undeclared", "0.2", "0.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.name) + " [" + c.value + "]");
        object.SetParameter(c.name, c.value);
        EXPECT_EQ(ValueOf(object, c.name), c.stored);
    }
}

// Redeclaring Kd as a colour keeps its first place among the values and its single description.
// Its text becomes "1 1 1", which ToString quotes because of the spaces. The name "extra" was only
// set, so it has a value but no description, which leaves two description entries.
TEST_F(ObjectTest, ValuesKeepTheOrderOfTheirFirstSettingAndRedeclarationsKeepTheirPlace) {
    Object object;
    object.AddParameter("float", "Kd", "0.5", "");
    object.AddParameter("float", "Ks", "0.2", "");
    object.SetParameter("extra", "x");
    object.AddParameter("color", "Kd", "1", "");
    EXPECT_EQ(object.ToString(), "Kd=\"1 1 1\",Ks=0.2,extra=x");
    ASSERT_EQ(object.EditDescriptions().Entries().Number(), 2u);
    EXPECT_EQ(object.EditDescriptions().Entries()[0]->key, "Kd");
    EXPECT_EQ(object.ParameterTypes().at("Kd"), "color");
    EXPECT_TRUE(SameTree(DescriptionOf(object, "Kd"), Resources("type=colour,editable=true,default_value=\"1 1 1\"", true)));
}

TEST_F(ObjectTest, EditResourcesIsACopyOfTheDescriptionsAndSettersMerge) {
    Object object;
    object.AddParameter("float", "Kd", "0.5", "");
    // EditResources returns a new copy that the caller owns. Editing it, as below, leaves the
    // object's own descriptions at "%.1f".
    std::unique_ptr<Resources> edit(object.EditResources());
    EXPECT_TRUE(SameTree(*edit, object.EditDescriptions()));
    edit->SetText("Kd->format", "%.3f");
    EXPECT_EQ(DescriptionOf(object, "Kd").Text("format"), "%.1f");

    // The resource setter merges: existing keys change, new ones are appended.
    object.SetResources(Resources("Kd=0.8,Ks=0.1", true));
    // The merge replaces Kd's 0.5 and appends Ks after it.
    EXPECT_EQ(object.ToString(), "Kd=0.8,Ks=0.1");
    Resources copy("stale=1", true);
    // GetResources replaces the target's contents, so "stale" is gone afterwards.
    object.GetResources(copy);
    EXPECT_EQ(copy.ToString(), "Kd=0.8,Ks=0.1");
}

TEST_F(ObjectTest, IsANamelessParentlessQtObjectNamedUntitled) {
    Object object;
    EXPECT_STREQ(object.metaObject()->className(), "Nelo::Kestrel::Object");
    EXPECT_EQ(object.parent(), nullptr);
    EXPECT_TRUE(object.objectName().isEmpty());
    EXPECT_EQ(object.name, "untitled");
    // A fresh object has no values, and Idle reports no work.
    EXPECT_TRUE(object.IsEmpty());
    EXPECT_FALSE(object.Idle());
}

// A failed declaration raises and leaves values, descriptions and types as
// they were, for a parameter declared before and for a new one.
TEST_F(ObjectTest, AFailedDeclarationChangesNothing) {
    const struct {
        const char* rules;
        const char* description;
        const char* message_start;
    } cases[] = {
        {"float-[K:range=0:1\n", "", "Regular expression not valid ("},
        {"float-K*:range={0:1\n", "", nullptr},
        {"", "range={0:1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String("rules [") + c.rules + "] description [" + c.description + "]");
        // The rule lines are forgotten before each WriteRules. Kd and Cs are declared under empty
        // rules, and the two failing declarations then read the case's rules.
        EditResources::ForgetRuleLines();
        WriteRules("");
        Object object;
        object.AddParameter("float", "Kd", "0.7", "");
        object.AddParameter("color", "Cs", "1", "");
        const String values = object.ToString();
        const String descriptions = object.EditDescriptions().ToString();

        EditResources::ForgetRuleLines();
        WriteRules(c.rules);
        // Kd is already declared and Ka is new. Both must fail without changing the values,
        // descriptions or the two type entries.
        for (const char* name : {"Kd", "Ka"}) {
            const String message = MessageOf([&] { object.AddParameter("float", name, "0.5", c.description); });
            if (c.message_start) {
                EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
            }
            EXPECT_NE(message, "(no exception)");
        }
        EXPECT_EQ(object.ToString(), values);
        EXPECT_EQ(object.EditDescriptions().ToString(), descriptions);
        EXPECT_EQ(object.ParameterTypes().size(), 2u);
        EXPECT_EQ(object.ParameterTypes().at("Kd"), "float");
    }
}

TEST_F(ObjectTest, AnExplicitDescriptionThatIsNoResourceTextRaisesTheReadersError) {
    Object object;
    // The exact message of the resource reader is taken from a direct parse, so the test does not
    // depend on its wording.
    const String reader = MessageOf([] { Resources("type={", true); });
    ASSERT_NE(reader, "(no exception)");
    // The object stays empty of values and descriptions after the reader's error.
    EXPECT_EQ(MessageOf([&] { object.AddParameter("color", "c", "1", "type={"); }), reader);
    EXPECT_TRUE(object.IsEmpty());
    EXPECT_TRUE(object.EditDescriptions().IsEmpty());
}

// Records the calls it receives, in a log shared by all members of a group.
class Recorder : public Object {
public:
    // The log is held by reference and must outlive every Recorder, because the destructor writes
    // to it.
    Recorder(std::vector<String>& log, const String& label, bool works) : log_(log), label_(label), works_(works) {}
    ~Recorder() override { log_.push_back("delete " + label_); }
    bool Idle() override {
        log_.push_back("idle " + label_);
        // The return value is the member's answer to Idle, so each Recorder decides whether it
        // reports work.
        return works_;
    }
    void Pick(Picker<Object*>& picker) override {
        log_.push_back("pick " + label_);
        // Every Recorder offers the same point, so the offers tie on distance.
        picker.Offer(Vector3<float>(0, 0, 0), this);
    }

private:
    std::vector<String>& log_;
    String label_;
    bool works_;
};

TEST(ObjectGroupTest, EveryMemberIdlesAndPicksInOrderAndIsDeletedInOrder) {
    std::vector<String> log;
    {
        ObjectGroup group;
        group.objects.Append(new Recorder(log, "a", false));
        group.objects.Append(nullptr);
        group.objects.Append(new Recorder(log, "b", true));
        group.objects.Append(new Recorder(log, "c", false));
        // The group's Idle is true because b reports work. Every member is still asked, and the
        // null entry is skipped without a log line.
        EXPECT_TRUE(group.Idle());
        Picker<Object*> picker(0, 0, IDENTITY_MATRIX, 20);
        group.Pick(picker);
        EXPECT_TRUE(picker.found);
        // All three offers tie at the origin, and the first offer, from a, is the one kept.
        EXPECT_EQ(picker.best, group.objects[0]);
    }
    // Idle runs over every member before Pick does, and deletion at the end of the block follows
    // list order too.
    const std::vector<String> expected = {"idle a", "idle b", "idle c", "pick a",   "pick b",
                                          "pick c", "delete a", "delete b", "delete c"};
    EXPECT_EQ(log, expected);

    ObjectGroup idle;
    // An empty group and a group holding only a plain Object both report no work.
    EXPECT_FALSE(idle.Idle());
    idle.objects.Append(new Object);
    EXPECT_FALSE(idle.Idle());
}

TEST(ObjectGroupTest, FindTakesTheFirstOfAnExactNameUnderEachPolicy) {
    ObjectGroup group;
    group.objects.Append(nullptr);
    for (const char* name : {"key", "fill", "key"}) {
        group.objects.Append(new Object);
        group.objects.Last()->name = name;
    }
    // The first of the two "key" entries is returned. Index 0 is the null entry, which Find skips.
    EXPECT_EQ(group.Find("key"), group.objects[1]);
    EXPECT_EQ(group.Find("fill", RETURN_NULL), group.objects[2]);
    // Names match case-sensitively, and the call without a policy raises as RAISE_ERROR does.
    EXPECT_EQ(MessageOf([&] { group.Find("Key"); }), "No such object: Key");
    EXPECT_EQ(MessageOf([&] { group.Find("rim", RAISE_ERROR); }), "No such object: rim");
    EXPECT_EQ(group.Find("rim", RETURN_NULL), nullptr);
    // CREATE_IF_MISSING still returns null and adds nothing, so the count stays at four, the null
    // entry included.
    EXPECT_EQ(group.Find("rim", CREATE_IF_MISSING), nullptr);
    EXPECT_EQ(group.objects.Number(), 4u);
}

}  // namespace object_test
}  // namespace Nelo::Kestrel
