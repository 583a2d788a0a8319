#include "core/type_name.h"

#include <typeinfo>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/vector.h"

namespace Nelo {
namespace Babel {
struct Block {};
}  // namespace Babel
template <typename T>
struct Holder {};

namespace {

TEST(TypeNameTest, ReadableNames) {
    struct Case {
        const char* mangled;
        bool strip;
        const char* expected;
    } cases[] = {
        {"i", true, "int"},
        {"f", false, "float"},
        {"d", true, "double"},
        {typeid(Vector3<float>).name(), false, "Vector3<float>"},
        {typeid(Vector2<float>).name(), true, "Vector2<float>"},
        {typeid(Vector3<int>).name(), false, "Nelo::Vector3<int>"},
        {typeid(Babel::Block).name(), true, "Babel::Block"},
        {typeid(Babel::Block).name(), false, "Nelo::Babel::Block"},
        {typeid(Holder<Vector3<int>>).name(), true, "Holder<Vector3<int> >"},
    };
    for (const Case& c : cases) EXPECT_EQ(TypeName(c.mangled, c.strip), c.expected) << c.mangled;
}

TEST(TypeNameTest, InvalidNameRaises) {
    for (const char* bad : {"_Z", "", "N4Nelo"}) {
        try {
            TypeName(bad, true);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), String("Failed to demangle: ") + bad);
        }
    }
}

TEST(TypeNameTest, DumpMarks) {
    EXPECT_EQ(DumpNameStart(), "\x1b[35m");
    EXPECT_EQ(DumpValueStart(), "\x1b[36m");
    EXPECT_EQ(DumpOtherStart(), "\x1b[36m");
    EXPECT_EQ(DumpNameEnd(), "\x1b[0m");
    EXPECT_EQ(&DumpValueEnd(), &DumpNameEnd());
    EXPECT_EQ(&DumpOtherEnd(), &DumpNameEnd());
}

}  // namespace
}  // namespace Nelo
