#pragma once
// What the form tests share: a receiver that writes down the store's
// Changed() and the controls' announcements, in order.

#include <vector>

#include <QtCore/QObject>

#include "core/string.h"
#include "facet/app/ui_resources.h"
#include "facet/qt/connect.h"

namespace Nelo::Facet::testing {

// The form's slot, as the form connects its controls to it.
inline constexpr const char* FORM_SLOT = "1UpdateResourced(const String &)";
// A control stored the value under "key": the store's change, then the announcement.
inline const std::vector<String> STORED_AND_SENT = {"Changed", "SendUpdate key"};

class Announcements : public QObject {
    Q_OBJECT

public:
    // Follows the store's Changed().
    explicit Announcements(UiResources& store) {
        ConnectMember(&store, "2Changed()", this, "1Changed()");
    }
    std::vector<String> entries;

public Q_SLOTS:
    void Changed() { entries.push_back("Changed"); }
    void UpdateResourced(const String& key) { entries.push_back("SendUpdate " + key); }
};

}  // namespace Nelo::Facet::testing
