#pragma once
// A home directory of one test's own for the edit rules: HOME points into a
// scratch directory, and the cached rule lines are forgotten before and
// after, so that every test reads its own rules file (or none) and never the
// user's.

#include <gtest/gtest.h>

#include <string>

#include "apps/lighting/scene/edit_resources.h"
#include "core/tests/scratch_directory.h"

namespace Nelo::Kestrel::testing {

class RulesHomeTest : public ::testing::Test {
protected:
    RulesHomeTest() : home_variable_("HOME", scratch_.Path().c_str()) { EditResources::ForgetRuleLines(); }
    ~RulesHomeTest() override { EditResources::ForgetRuleLines(); }

    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }

    // The rules file of this home, written with the given text.
    std::string WriteRules(const std::string& text) { return scratch_.Write(".kw_vireo_edit_resources", text); }
    std::string RulesPath() const { return scratch_ / ".kw_vireo_edit_resources"; }

    Nelo::testing::ScratchDirectory scratch_;

private:
    Nelo::testing::ScopedEnvironment home_variable_;
};

}  // namespace Nelo::Kestrel::testing
