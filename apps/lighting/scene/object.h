#pragma once
// The base of every scene object (camera, light, surface shader, image layer,
// cached geometry, renderer): a Qt object that is its own resource tree of
// parameter texts, with a type and an edit description per parameter that
// tells the attributes panel which control to show.

#include <map>

#include <QtCore/QObject>

#include "base/resourced.h"
#include "core/string.h"

namespace Nelo {

class ManipulatorSystem;
template <typename T>
class Picker;

namespace Kestrel {

class DrawState;

class Object : public QObject, public ResourcedResources {
    Q_OBJECT

public:
    // No parent and no object name; named "untitled".
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() override;

    // Declares a parameter. Its edit description is, from the lowest
    // precedence up: the description of its type, "default_value", the first
    // edit rule matching "<type>-<name>", and the explicit description (both
    // descriptions in resource text). A non-empty default becomes the
    // parameter's value; for types other than "float" a default of fewer than
    // three words becomes its first word three times. A failed declaration
    // (an invalid rule pattern, a description that is no resource text)
    // raises and changes nothing.
    void AddParameter(const String& type, const String& name, const String& default_value,
                      const String& description);
    // Sets a value; a declared parameter of a type other than "float" gets a
    // value of fewer than three words as its first word three times.
    void SetParameter(const String& name, const String& value);

    // What the views and the idle timer call; the bodies here do nothing.
    virtual void Draw(DrawState& state);
    // True when the object did work that needs a repaint; at once false here.
    virtual bool Idle();
    // A copy of the edit descriptions; the caller owns it.
    Resources* EditResources() const override;
    virtual void DrawOverlay(DrawState& state);
    virtual void CreateManipulators(ManipulatorSystem& system);
    virtual void Pick(Picker<Object*>& picker);
    virtual void Prepare(DrawState& state);
    virtual void UpdateManipulateRoles();

    // Parameter name to type text ("float", "color", "point", ...).
    const std::map<String, String>& ParameterTypes() const { return parameter_types_; }
    // One nested entry per parameter, in declaration order.
    const Resources& EditDescriptions() const { return edit_descriptions_; }

    // The label in the objects panel and the key of the object's values in
    // the scene's resource file; objects of one name share those values.
    String name = "untitled";

protected:
    // Subclasses add to a declared parameter's description (shader annotations).
    Resources& ChangeEditDescriptions() { return edit_descriptions_; }

private:
    std::map<String, String> parameter_types_;
    Resources edit_descriptions_;
};

}  // namespace Kestrel
}  // namespace Nelo
