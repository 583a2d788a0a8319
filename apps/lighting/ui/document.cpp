#include "apps/lighting/ui/document.h"

#include <utility>

#include "apps/lighting/import/rib_processor.h"
#include "apps/lighting/scene/object.h"
#include "base/resources.h"
#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "facet/app/user_files.h"

namespace Nelo::Kestrel {

namespace {

// The tree goes to a new file beside path, which takes the mode of the file
// it replaces and is renamed into place once complete: a failed save leaves
// the earlier file whole, and a link at path is replaced, not followed.
void SaveResourceFile(const Resources& tree, const String& path) {
    try {
        Facet::SaveBeside(tree, path, Facet::SavedMode::KEPT);
    } catch (Exception& failure) {
        // The messages say what failed; this says what the user asked for.
        failure.AddMessage("Could not save resource file: " + path);
        throw;
    }
}

// Reads UTF-8 byte by byte, across the chunks of a file.
class TextCheck {
public:
    // False at the first byte that cannot be in a text: invalid UTF-8, or a
    // control character other than tab, line feed and carriage return.
    bool Take(unsigned char byte) {
        if (pending_ > 0) {
            if (byte < low_ || byte > high_) return false;
            low_ = 0x80;
            high_ = 0xBF;
            --pending_;
            return true;
        }
        if (byte < 0x20) return byte == '\t' || byte == '\n' || byte == '\r';
        if (byte < 0x7F) return true;
        if (byte == 0x7F || byte < 0xC2 || byte > 0xF4) return false;
        pending_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        // No overlong forms, no surrogates, nothing beyond U+10FFFF.
        low_ = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
        high_ = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
        return true;
    }
    bool Complete() const { return pending_ == 0; }

private:
    int pending_ = 0;
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
};

// A resource file is text: anything else (an image, random bytes) is
// refused before it is read, and left as it is. A missing file passes.
void RefuseNonText(const String& path) {
    if (!Exists(path)) return;  // no resource file yet
    FileInputStream file(path, FileKinds::REGULAR_ONLY);
    TextCheck check;
    char chunk[65536];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        const std::streamsize count = file.gcount();
        for (std::streamsize i = 0; i < count; ++i)
            if (!check.Take(static_cast<unsigned char>(chunk[i]))) Error("Not a resource file: %s", path.c_str());
        if (!file) break;
    }
    if (!check.Complete()) Error("Not a resource file: %s", path.c_str());
}

// Why a restored value cannot be the parameter's value, as a typed one
// could not; empty when it can. Numbers are checked by the parameter's
// control: one number for a slider or number field, one (for all three) or
// three or more for a colour or a vector.
String RefusalOf(const Object& object, const Resource& value, const String& key) {
    String type;
    if (!object.EditDescriptions().GetText(key + "->type", type)) return String();
    if (value.Kind() != MIME_TEXT) return "not a text";
    const bool single = type == "float_slider" || type == "float";
    const bool triple = type == "colour" || type == "vector";
    if (!single && !triple) return String();
    const Strings words = Split(value.Text(), " \t\r\n");
    for (const String* word : words)
        if (double number = 0; !word || !WholeNumberFromText(*word, number)) return "\"" + value.Text() + "\" is not a number";
    const std::size_t count = words.Number();
    if (single ? count != 1 : count != 1 && count < 3)
        return "\"" + value.Text() + "\" is not a value of this parameter";
    return String();
}

}  // namespace

Document::Document() = default;

Document::~Document() = default;

String ScenePath(const Location& location) {
    // Only the local file system is registered: its URLs are "file://" + path.
    const String url = location.Url();
    return url.size() > 7 ? url.substr(7) : String();
}

String ResourcePath(const String& scene_path) { return scene_path + ".res"; }

void Document::ClearSelection() {
    manipulators_.Clear();
    selection_.clear();
    emit SelectionChanged();
}

void Document::AddToSelection(Object* object) {
    selection_.push_back(object);
    object->CreateManipulators(manipulators_);
    emit SelectionChanged();
}

void Document::ReplaceManipulators() {
    if (manipulators_.Dragging()) return;
    manipulators_.Clear();
    for (Object* object : selection_) object->CreateManipulators(manipulators_);
}

void Document::Clear() {}

void Document::LoadFrom(const Location& location) {
    const String path = ScenePath(location);
    const String file = ResourcePath(path);
    ImportRib(scene_, path);
    RefuseNonText(file);
    Resources saved;
    Facet::LoadRegularFile(saved, file, true);
    // A "_ui" that holds text fails before any object has changed.
    const Resources* layout = nullptr;
    Resource* entry = nullptr;
    if (saved.Find("_ui", entry)) layout = entry->GetResources();
    RestoreValues(saved, file);
    GetResources() = layout ? *layout : Resources(DEFAULT_LAYOUT, true);
}

void Document::RestoreValues(Resources& saved, const String& file) {
    bool named = false;
    for (const Resource* entry : saved.Entries())
        named = named || entry->key == "_ui" || scene_.Find(entry->key, RETURN_NULL) != nullptr;
    set_aside_ = !saved.IsEmpty() && !named;
    if (set_aside_)
        Warning("%s names no object of the scene: it will be moved to %s.bad when the scene is saved",
                file.c_str(), file.c_str());
    // A value that a typed one could not be is reported once and left out:
    // its object keeps the scene's value. The others are completed as typed
    // ones are, after the merge.
    std::vector<std::pair<Object*, String>> completed;
    for (Object* object : scene_.objects) {
        Resources* values = nullptr;
        if (!object || !saved.GetResources(object->name, values)) continue;
        std::vector<String> refused;
        for (const Resource* value : values->Entries()) {
            const String refusal = RefusalOf(*object, *value, value->key);
            if (refusal.empty()) {
                if (value->Kind() == MIME_TEXT) completed.emplace_back(object, value->key);
                continue;
            }
            Warning("%s", ("Ignored the value of " + value->key + " of " + object->name + " in " + file + ": " +
                           refusal)
                              .c_str());
            refused.push_back(value->key);
        }
        for (const String& key : refused) values->SetText(key, object->Text(key, RETURN_NULL));
    }
    scene_.SetResources(saved);
    for (auto& [object, key] : completed) object->SetParameter(key, object->Text(key));
}

void Document::SaveTo(const Location& location) {
    const String path = ScenePath(location);
    Resources tree;
    scene_.GetResources(tree);
    tree.SetResources("_ui", new Resources(GetResources()));
    const String file = ResourcePath(path);
    if (set_aside_) {
        // A file of some other program, kept for the user to look at.
        if (Exists(file) && !Rename(file, file + ".bad"))
            SystemError("Could not move %s to %s.bad", file.c_str(), file.c_str());
        set_aside_ = false;
    }
    SaveResourceFile(tree, file);
}

void Document::ToggleManipulator() {
    manipulators_.ToggleMode();
    emit ContentsChanged();
}

void Document::EmitSelectionChanged() { emit SelectionChanged(); }

void Document::EmitContentsChanged() { emit ContentsChanged(); }

// One line, its tokens apart by tabs.
const char* const Document::DEFAULT_LAYOUT =
    "panels\t=\t{\tmain\t=\t{\ttype\t=\t\"splitter\"\tstyle\t=\t\"horizontal\"\tsizes\t=\t\"923 422\"\tchildren\t=\t{\t0\t=\t{\ttype\t=\t\"panel\"\tname\t=\t\"view\"\tresources\t=\t{\tcamera\t=\t{\taspect_ratio\t=\t1\tfield_of_view\t=\t30\tfit_horizontal\t=\t\"true\"\twidth\t=\t923\theight\t=\t807\tnear\t=\t0.100000001\tfar\t=\t100\tlx\t=\t0\tly\t=\t0\thx\t=\t1\thy\t=\t1\t}\t}\t}\t2\t=\t{\ttype\t=\t\"splitter\"\tstyle\t=\t\"vertical\"\tsizes\t=\t\"414 414\"\tchildren\t=\t{\t0\t=\t{\ttype\t=\t\"panel\"\tname\t=\t\"objects\"\tresources\t=\t{\t}\t}\t1\t=\t{\ttype\t=\t\"panel\"\tname\t=\t\"attributes\"\tresources\t=\t{\t}\t}\t}\t}\t}\twindow\t=\t{\tx\t=\t0\ty\t=\t32\twidth\t=\t1355\theight\t=\t838\t}\t}\t}\twindow\t=\t{\txx\t=\t100\txy\t=\t100\twidth\t=\t1024\theight\t=\t768\t}";

}  // namespace Nelo::Kestrel
