#pragma once
// What the form tests share: a receiver that writes down the store's
// Changed() and the controls' announcements, in order.

#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QObject>

#include "core/string.h"
#include "facet/app/ui_resources.h"
#include "facet/qt/connect.h"

namespace Nelo::testing {

// The form's slot, as the form connects its controls to it.
inline constexpr const char* FORM_SLOT = "1UpdateResourced(const String &)";
// A control stored the value under "key": the store's change, then the announcement.
inline const std::vector<String> STORED_AND_SENT = {"Changed", "SendUpdate key"};

class Announcements : public QObject {
    Q_OBJECT

public:
    // Follows the store's Changed().
    explicit Announcements(Facet::UiResources& store) {
        Facet::ConnectMember(&store, "2Changed()", this, "1Changed()");
    }
    std::vector<String> entries;

public Q_SLOTS:
    void Changed() { entries.push_back("Changed"); }
    void UpdateResourced(const String& key) { entries.push_back("SendUpdate " + key); }
};

// A store under "key" and what reaches the form from its controls.
class StoreTest : public ::testing::Test {
protected:
    // Sets the text with the store's signals blocked, then lets every control re-read.
    void Store(const String& text) {
        store_.blockSignals(true);
        store_.SetText("key", text);
        store_.blockSignals(false);
        announced_.entries.clear();
        store_.EmitChanged();
    }
    // What reached the form after the store's own Changed().
    std::vector<String> Echo() { return {announced_.entries.begin() + 1, announced_.entries.end()}; }
    String Stored() { return store_.Text("key"); }

    Facet::UiResources store_;
    Announcements announced_{store_};
};

}  // namespace Nelo::testing
