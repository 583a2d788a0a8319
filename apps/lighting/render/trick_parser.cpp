#include "apps/lighting/render/trick_parser.h"

#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/lighting/render/trick_object.h"
#include "apps/lighting/render/trick_variables.h"
#include "apps/lighting/scene/camera_object.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/scene/shader_object.h"
#include "core/errors.h"
#include "core/file_path.h"

namespace Nelo::Kestrel {

namespace {

// What replaces WorldBegin: a small frame, a box filter, 64-pixel buckets and
// a lens of two points that alone is visible to the camera.
const char* const PREAMBLE[] = {
    "Format 320 320 1",
    "PixelSamples 1 1",
    "PixelFilter \"box\" 1 1",
    "Option \"limits\" \"bucketsize\" [64 64]",
    "",
    "",
    "Transform [ 1 0 0 0  0 1 0 0  0 0 -1 0  0 0 0 1 ]",
    "",
    "WorldBegin",
    "",
    "# Make the lens the only thing visible to camera",
    "Attribute \"visibility\" \"string transmission\" [\"transparent\"]",
    "Attribute \"visibility\" \"int camera\" [1]",
    "Attribute \"visibility\" \"int trace\" [0]",
    "",
    "# Create the lens point geometry",
    "Surface \"kw_vireo_camera\" ",
    "Points \"P\" [0 0 2.7] \"width\" [1]",
    "Points \"P\" [0 0 -2.7] \"width\" [1]",
    "\t",
    "# Make everything else ray-traceable",
    "Attribute \"visibility\" \"string transmission\" [\"opaque\"]\t",
    "Attribute \"visibility\" \"int camera\" [0]",
    "Attribute \"visibility\" \"int trace\" [1]",
};

// The camera of the preamble's Transform line, which the renderer reads
// in place of the scene file's.
const Matrix PREAMBLE_CAMERA(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);

// Once per trick variant and parameter in the process, however many
// requests use the shader.
void WarnNoDefault(const String& path, const String& parameter) {
    static std::set<std::pair<String, String>> warned;
    if (!warned.emplace(path, parameter).second) return;
    Nelo::Warning("%s of %s has no default the lighting application can read; the renderer gets 0 until it is set",
                  parameter.c_str(), path.c_str());
}

void ReplaceEvery(String& text, const String& from, const String& to) {
    for (std::size_t at = text.find(from); at != String::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool EndsWith(const String& text, const String& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Room for the rewrite of a file of the path's size: the text keeps its size
// but for the blanks it gains around brackets and loses in comments. Pages
// reserved and not written take no memory.
std::size_t ExpectedSize(const String& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return 0;
    const auto size = static_cast<std::size_t>(status.st_size);
    return size + size / 8 + (64 << 10);
}

}  // namespace

TrickParser::TrickParser(Scene* scene, TrickObject* trick_object, const String& path, bool /*flag*/)
    : LightPlacingProcessor(),
      RibParser(path, this, FileKinds::REGULAR_ONLY),
      scene_(scene),
      trick_object_(trick_object) {
    file = path;
    out_.reserve(ExpectedSize(path));
    CopyTokens(&out_);
    next_offset_ = 10;
    Parse();
    CopyTokens(nullptr);
}

TrickParser::~TrickParser() = default;

String TrickParser::Text() { return std::move(out_); }

void TrickParser::DiscardTokens() { out_.resize(request_start_); }

void TrickParser::RequestDone() {
    out_ += '\n';
    request_start_ = out_.size();
}

void TrickParser::Option(const String& name, const RibParameterList& parameters) {
    LightPlacingProcessor::Option(name, parameters);
    if (name != "searchpath") return;
    String value = RibBareNames(parameters).Text("shader", RETURN_NULL);
    if (value.empty()) return;
    ReplaceEvery(value, "/plain:", "/trick:");
    ReplaceEvery(value, "/plain\"", "/trick\"");
    DiscardTokens();
    out_ += "Option \"searchpath\" \"shader\" [" + value + "]\n";
}

void TrickParser::WorldBegin() {
    LightPlacingProcessor::WorldBegin();
    DiscardTokens();
    for (const char* line : PREAMBLE) {
        out_ += line;
        out_ += '\n';
    }

    auto camera = std::make_unique<CameraObject>();
    camera->matrix = CurrentOptions().camera_transform.samples[0];
    camera->field_of_view = CameraFieldOfView(CurrentOptions(), file);
    scene_->objects.Append(camera.release());
}

Matrix TrickParser::CameraAtWorldBegin() const { return PREAMBLE_CAMERA; }

String TrickParser::FindTrickShader(const String& name) const {
    std::vector<String> directories;
    for (const String* part : Split(CurrentOptions().Get("searchpath:shader", ""), ":")) {
        if (part->empty() || *part == "&" || *part == "@") continue;
        String directory = *part;
        if (EndsWith(directory, "/plain")) directory.replace(directory.size() - 6, 6, "/trick");
        directories.push_back(directory);
    }
    return FilePath(directories).Find(name + ".sl", RETURN_NULL);
}

int TrickParser::AllocateVariables(const String& path, Object* owner, const RibParameterList& parameters) {
    if (next_offset_ >= 1000) Nelo::Error("%s", "Assert failed: offset<1000");
    const TrickVariableList list(path);
    // Registered only once every parameter is declared, so that a failure
    // leaves no variable behind that names a half-made owner.
    OwnedVector<TrickObject::Variable> made;
    for (const TrickVariableList::Entry* entry : list.entries) {
        String value = parameters.Text(entry->name, RETURN_NULL);
        if (value.empty()) value = entry->default_text;
        owner->AddParameter(entry->type, entry->name, value, "");
        // A light the scene names may have its value from the scene import.
        if (owner->Text(entry->name, RETURN_NULL).empty()) WarnNoDefault(path, entry->name);
        auto variable = std::make_unique<TrickObject::Variable>();
        variable->offset = entry->offset + next_offset_;
        if (variable->offset > MAX_VARIABLE_OFFSET)
            Nelo::Error("Renderer variable offset out of range: %d (in %s)", variable->offset, path.c_str());
        variable->triple = entry->type != "float";
        variable->owner = owner;
        variable->name = entry->name;
        made.Append(variable.release());
    }
    while (made.Number() > 0) trick_object_->variables.Append(made.Release(0));
    return list.extent;
}

void TrickParser::Surface(const String& shader, const RibParameterList& parameters) {
    LightPlacingProcessor::Surface(shader, parameters);
    const String path = FindTrickShader(shader);
    if (path.empty()) return;
    auto object = std::make_unique<ShaderObject>();
    const int extent = AllocateVariables(path, object.get(), ParametersAsKept(parameters, "surface"));
    if (CurrentAttributes().Has("identifier:name"))
        object->name = NameAsKept(CurrentAttributes().Get("identifier:name", ""));
    scene_->objects.Append(object.release());
    if (extent > 0) {
        DiscardTokens();
        out_ += "Surface \"" + shader + "\" \"kw_vireo_offset\" [" + std::to_string(next_offset_) + "]\n";
    }
    next_offset_ += extent;
}

void TrickParser::LightSource(const String& shader, const String& handle, const RibParameterList& parameters) {
    LightPlacingProcessor::LightSource(shader, handle, parameters);
    const String path = FindTrickShader(shader);
    if (path.empty()) return;

    LightObject* light = nullptr;
    const bool named = CurrentAttributes().Has("identifier:name");
    const String name = named ? NameAsKept(CurrentAttributes().Get("identifier:name", "")) : String();
    if (named)
        for (Object* object : scene_->objects)
            if (object != nullptr && object->name == name && (light = dynamic_cast<LightObject*>(object)) != nullptr)
                break;
    // A light the scene names keeps the placement it has there.
    const bool made_here = light == nullptr;
    if (made_here) {
        auto made = std::make_unique<LightObject>();
        if (named) made->name = name;
        light = made.get();
        scene_->objects.Append(made.release());
    }
    const int extent = AllocateVariables(path, light, ParametersAsKept(parameters, "light"));
    light->UpdateManipulateRoles();
    if (made_here) PlaceLight(*light, shader, handle);

    // A handle that was a string goes back as one: a bare word would not
    // read back as a string handle.
    const String& written = HandleText().empty() || HandleText()[0] != '"' ? handle : HandleText();
    DiscardTokens();
    out_ += "LightSource \"" + shader + "\" " + written + " \"kw_vireo_offset\" [" + std::to_string(next_offset_) +
            "]\n";
    next_offset_ += extent;
}

}  // namespace Nelo::Kestrel
