/*
 * Checks how Resources::Print writes a parsed tree through a colour-enabled Log. The title sits
 * between the name markers, and each pretty-form line is indented eight spaces and wrapped in the
 * value markers, with tabbed braces around a nested tree.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/resources.h"
#include "base/tests/resources_testing.h"
#include "core/log.h"
#include "core/type_name.h"

namespace Nelo {
namespace {

TEST(ResourcesPrintTest, DumpsThePrettyFormInColourUnderTheTitle) {
    std::ostringstream target;
    {
        // The log lives in its own block, so it is gone before target is read below.
        Log log(&target, "", true);
        Resources tree("name=value,camera={near=0.5}", true);
        tree.Print(log, "scene");
        log.FlushLine();
    }
    const String v = DumpValueStart(), e = DumpValueEnd();
    EXPECT_EQ(String(target.str()), DumpNameStart() + "scene:" + DumpNameEnd() + "\n" +   //
                                        "        " + v + "name=value" + e + "\n" +          //
                                        "        " + v + "camera=\t{" + e + "\n" +          //
                                        "        " + v + "\t" + "near=0.5" + e + "\n" +     //
                                        "        " + v + "\t}" + e + "\n");
}

}  // namespace
}  // namespace Nelo
