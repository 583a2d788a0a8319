#include "apps/lighting/ui/document.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/lighting/import/rib_processor.h"
#include "apps/lighting/scene/object.h"
#include "base/resources.h"
#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "facet/app/user_files.h"
#include "facet/forms/edit_number.h"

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

// A resource file holds text. A NUL byte, which no name or parameter value
// brings in (the import reads them without it), marks something else (an
// image, random bytes): such a file is refused before it is read, and left
// as it is.
// Bytes that are not UTF-8 and control characters are read: the names of
// older scenes bring them, and the writer writes them as they are. A
// missing file passes.
void RefuseNonText(const String& path) {
    if (!Exists(path)) return;  // no resource file yet
    FileInputStream file(path, FileKinds::REGULAR_ONLY);
    char chunk[65536];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        if (std::memchr(chunk, '\0', static_cast<std::size_t>(file.gcount())) != nullptr)
            Error("Not a resource file: %s", path.c_str());
        if (!file) break;
    }
}

// The controls that read numbers, by the type of a parameter's edit
// description, and how many numbers each takes.
enum class Numbers { ONE, ONE_FOR_ALL_OR_THREE_AND_MORE, SIXTEEN };
struct NumberControl {
    const char* type;
    Numbers numbers;
};
constexpr NumberControl NUMBER_CONTROLS[] = {
    {"float_slider", Numbers::ONE}, {"float", Numbers::ONE},
    {"int_slider", Numbers::ONE},   {"int", Numbers::ONE},
    {"colour", Numbers::ONE_FOR_ALL_OR_THREE_AND_MORE}, {"vector", Numbers::ONE_FOR_ALL_OR_THREE_AND_MORE},
    {"matrix", Numbers::SIXTEEN},
};

bool Takes(Numbers numbers, std::size_t count) {
    switch (numbers) {
        case Numbers::ONE: return count == 1;
        case Numbers::ONE_FOR_ALL_OR_THREE_AND_MORE: return count == 1 || count >= 3;
        case Numbers::SIXTEEN: return count == 16;
    }
    return false;
}

// Whether the word is written as a number, whatever its size ("nan", "inf"
// and 1e400 are).
bool WrittenAsNumber(std::string_view word) {
    if (!word.empty() && word[0] == '+') {
        word.remove_prefix(1);
        if (!word.empty() && word[0] == '-') return false;
    }
    double number = 0;
    const char* const last = word.data() + word.size();
    const auto [end, error] = std::from_chars(word.data(), last, number);
    return !word.empty() && end == last && (error == std::errc() || error == std::errc::result_out_of_range);
}

// Why a restored value cannot be its parameter's, empty when it can: every
// word a finite float (the one check of a typed number), as many as the
// control reads. A number is kept as saved, whatever the control's range:
// that range bounds what the user types or drags, not what a scene holds.
String Refusal(const Object& object, const Resource& value) {
    Resources* options = nullptr;
    String type;
    if (!object.EditDescriptions().GetResources(value.key, options) || !options->GetText("type", type)) return {};
    const auto control = std::find_if(std::begin(NUMBER_CONTROLS), std::end(NUMBER_CONTROLS),
                                      [&](const NumberControl& c) { return type == c.type; });
    if (control == std::end(NUMBER_CONTROLS)) return {};
    if (value.Kind() != MIME_TEXT) return "not a text";
    const String& text = value.Text();
    const Strings words = Split(text, " \t\r\n");
    std::size_t count = 0;
    for (const String* word : words) {
        float number = 0;
        if (word && Facet::NumberFromText(*word, number)) {
            ++count;
            continue;
        }
        return word && WrittenAsNumber(*word) ? "\"" + *word + "\" is not a finite number in the float range"
                                              : "\"" + text + "\" is not a number";
    }
    if (!Takes(control->numbers, count)) return "\"" + text + "\" is not a value of this parameter";
    return {};
}

// Whether the top-level key of a resource file is an object's entry: its
// name, or the first part of a name that the tree keeps as a path ("->").
bool NamesAnObject(const Scene& scene, const String& key) {
    for (const Object* object : scene.objects)
        if (object && (object->name == key || object->name.rfind(key + "->", 0) == 0)) return true;
    return false;
}

// Where a resource file goes aside: path + ".bad", or the first of ".bad.1",
// ".bad.2", ... that is not taken.
String AsideName(const String& path, unsigned number) {
    return path + ".bad" + (number == 0 ? String() : "." + std::to_string(number));
}

// Whether anything is at the path: a file, a directory, a link that leads nowhere.
bool Taken(const String& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

String FreeAsideName(const String& path) {
    unsigned number = 0;
    while (Taken(AsideName(path, number))) ++number;
    return AsideName(path, number);
}

// Moves the file to the first free aside name, never over a file, link or
// anything else already there: a name taken in between is passed over.
void SetAside(const String& path) {
    for (unsigned number = 0;; ++number) {
        const String aside = AsideName(path, number);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return;
        // A file system without the flag: a second link, which is never made over a name either.
        if (errno == EINVAL && link(path.c_str(), aside.c_str()) == 0) {
            if (unlink(path.c_str()) != 0) SystemError("Could not remove %s", path.c_str());
            return;
        }
        if (errno == ENOENT) return;  // nothing to move
        if (errno != EEXIST) SystemError("Could not move %s to %s", path.c_str(), aside.c_str());
    }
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
    std::vector<const Resource*> others;
    for (const Resource* entry : saved.Entries()) {
        if (entry->key == "_ui" || NamesAnObject(scene_, entry->key)) named = true;
        else others.push_back(entry);
    }
    kept_.Clear();
    aside_.clear();
    if (!saved.IsEmpty() && !named) {
        // A file of some other program: it goes aside, its entries with it.
        aside_ = FreeAsideName(file);
        Warning("%s names no object of the scene: it will be moved to %s when the scene is saved", file.c_str(),
                aside_.c_str());
    } else if (!others.empty()) {
        // Values of objects renamed in the RIB: kept for when they are named again.
        std::vector<String> names;
        String list;
        for (const Resource* other : others) {
            kept_.Add(new Resource(*other));
            if (std::find(names.begin(), names.end(), other->key) != names.end()) continue;
            names.push_back(other->key);
            list += (list.empty() ? "" : ", ") + other->key;
        }
        Warning("%s", (file + " has values for objects the scene does not name; they are kept: " + list).c_str());
    }
    // A value that a typed one could not be is reported once and left out:
    // its object keeps the scene's value. The others are kept as saved and
    // completed as typed ones are, after the merge.
    std::vector<std::pair<Object*, String>> completed;
    for (Object* object : scene_.objects) {
        Resources* values = nullptr;
        if (!object || !saved.GetResources(object->name, values)) continue;
        std::vector<std::pair<String, String>> replaced;
        for (const Resource* value : values->Entries()) {
            const String refusal = Refusal(*object, *value);
            if (!refusal.empty()) {
                const String where = value->key + " of " + object->name + " in " + file + ": ";
                Warning("%s", ("Ignored the value of " + where + refusal).c_str());
                replaced.emplace_back(value->key, object->Text(value->key, RETURN_NULL));
                continue;
            }
            if (value->Kind() == MIME_TEXT) completed.emplace_back(object, value->key);
        }
        for (const auto& [key, text] : replaced) values->SetText(key, text);
    }
    scene_.SetResources(saved);
    for (auto& [object, key] : completed) object->SetParameter(key, object->Text(key));
}

void Document::SaveTo(const Location& location) {
    const String path = ScenePath(location);
    Resources tree;
    scene_.GetResources(tree);
    for (const Resource* entry : kept_.Entries()) tree.Add(new Resource(*entry));
    tree.SetResources("_ui", new Resources(GetResources()));
    const String file = ResourcePath(path);
    if (!aside_.empty()) {
        // A file of some other program, kept for the user to look at.
        SetAside(file);
        aside_.clear();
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
