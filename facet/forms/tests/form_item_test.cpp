// The item base of form controls and the row height of text widgets.

#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>

#include "core/errors.h"
#include "facet/forms/form_item.h"
#include "facet/forms/tests/forms_testing.h"

namespace Nelo::Facet {
namespace {

// Each case is height + max(leading, 2) + 2: a height of 13 with leading 0 or −1 gives 17, with
// leading 5 gives 20, and a height of 20 with leading 2 gives 24.
TEST(TextRowHeightTest, AddsTheLeadingButAtLeastTwoAndTwoPixels) {
    struct Case {
        int height, leading, expected;
    };
    const Case cases[] = {{13, 0, 17}, {13, 5, 20}, {20, 2, 24}, {13, -1, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leading);
        EXPECT_EQ(TextRowHeight(c.height, c.leading), c.expected);
    }
    // The font-metrics overload must equal the two-number overload fed the same font's height and
    // leading.
    const QFontMetrics metrics{QFont()};
    EXPECT_EQ(TextRowHeight(metrics), TextRowHeight(metrics.height(), metrics.leading()));
}

TEST(FormItemTest, KeepsStoreAndKeyAndABareItemConnectsNothing) {
    UiResources store;
    Nelo::testing::Announcements announcements(store);
    Dialogue::Item item(&store, "shader->kd");
    EXPECT_EQ(item.Store(), &store);
    EXPECT_EQ(item.Key(), "shader->kd");
    // The bare Item adds no connection here, so setting the text logs only the store's own
    // Changed(), which Announcements follows from its constructor, and no SendUpdate entry.
    item.ConnectUpdate(&announcements, "1UpdateResourced(const String &)");
    store.SetText("shader->kd", "1");
    EXPECT_EQ(announcements.entries, std::vector<String>{"Changed"});
}

TEST(ConnectOrRaiseTest, NamesTheSignalAndTheSlotWhenQtRefuses) {
    UiResources store;
    Nelo::testing::Announcements announcements(store);
    try {
        // Announcements has no Missing() slot, and the message names both methods without their 2
        // and 1 prefixes.
        ConnectOrRaise(&store, "2Changed()", &announcements, "1Missing()");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not connect the signal Changed() to the slot Missing()");
    }
}

}  // namespace
}  // namespace Nelo::Facet
