/*
 * Turns scene parameter texts into the renderer's float variable table and shows the renderer's
 * output as a background view. Idle splits each Variable's owner text into words, converts them to
 * numbers and stores them at the Variable's offset. It marks the system changed only when some
 * slot's value differs, then returns the system's Update result. Draw lazily creates one
 * Trick::View per scene view for this object. StartRendererOnRib writes the rewritten scene to a
 * per-port cache file and starts a renderer on it.
 */
#include "apps/lighting/render/trick_object.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "apps/lighting/drawing/draw_state.h"
#include "base/resources.h"
#include "core/errors.h"
#include "core/file_replacement.h"
#include "core/file_stream.h"
#include "core/file_system.h"

namespace Nelo::Kestrel {

SceneView::SceneView() = default;

SceneView::~SceneView() {
    // The map's entries point at the views deleted next, so it is emptied first and never holds a
    // deleted pointer.
    by_object.clear();
    for (Trick::View* view : views) delete view;
    views.clear();
}

TrickObject::TrickObject() = default;

TrickObject::~TrickObject() = default;  // members go in reverse order: system, then variables

namespace {

// The words of a text split at blanks, tabs, carriage returns and line feeds.
std::vector<String> Words(const String& text) {
    std::vector<String> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = text.find_first_not_of(" \t\r\n", at);
        if (start == String::npos) break;
        std::size_t end = text.find_first_of(" \t\r\n", start);
        if (end == String::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// The word's number in the "C" locale; a word that is no number gives 0.
float WordValue(const std::vector<String>& words, std::size_t index) {
    // A missing word reads as 0. For example, a triple whose text is "1 2" gets 1, 2 and 0.
    return index < words.size() ? FloatFromText(words[index]) : 0.0f;
}

}  // namespace

bool TrickObject::Idle() {
    bool changed = false;
    for (const Variable* variable : variables) {
        // Null entries and entries without an owner are skipped rather than treated as errors.
        if (variable == nullptr || variable->owner == nullptr) continue;
        const std::vector<String> words = Words(variable->owner->Text(variable->name, RETURN_NULL));
        // A triple fills offset, offset+1 and offset+2; a single value fills only offset, and any
        // later words are ignored.
        const int count = variable->triple ? 3 : 1;
        for (int i = 0; i < count; ++i)
            if (system.SetVariable(variable->offset + i, WordValue(words, i))) changed = true;
    }
    // SetVariable's result decides this, so an unchanged text does not restart the views.
    if (changed) system.MarkChanged();
    return system.Update();
}

void TrickObject::Draw(DrawState& state) {
    if (state.pass != DrawState::BACKGROUND_PASS) return;
    if (state.scene_view == nullptr) Error("%s", "Assert failed: draw_state.scene_view!=NULL");
    SceneView& scene_view = *state.scene_view;
    // Taking a reference into the map means the assignment below also stores the new view under
    // this object.
    Trick::View*& view = scene_view.by_object[this];
    if (view == nullptr) {
        // Reserving first means the push_back after the allocation cannot fail and lose the new
        // view.
        scene_view.views.reserve(scene_view.views.size() + 1);
        view = new Trick::View(&system);
        scene_view.views.push_back(view);
    }
    view->SetSize(Vector2<int>(static_cast<int>(state.camera.width), static_cast<int>(state.camera.height)));
    view->SetCamera(state.camera);
    view->Draw();
}

void TrickObject::StartRenderer(const std::vector<String>& words) {
    system.AddRenderer(std::make_unique<Trick::Renderer>(words));
}

void TrickObject::StartRenderer(const String& command, const Resources& values) {
    std::vector<String> words;
    for (String word : Words(command)) {
        // Words that expand to nothing are dropped, so they do not become empty arguments.
        ExpandVariables(word, values, false, false, false);
        if (!word.empty()) words.push_back(word);
    }
    StartRenderer(words);
}

String TrickObject::RibFileName() const {
    // The port is part of the name, so renderer objects on different ports do not overwrite each
    // other's file.
    return CacheDirectory("kestrel", "") + Format("/kestrel_trick_%d.rib", system.Port());
}

void TrickObject::StartRendererOnRib(const String& text) {
    const String path = RibFileName();
    // Written beside the target (mode 0600) and renamed over whatever stood
    // there, a link included, without following it.
    ReplaceFile(path, [&](FileOutputStream& out) { out.write(text.data(), static_cast<std::streamsize>(text.size())); }, SavedMode::PRIVATE);
    StartRenderer(std::vector<String>{"render", path});
}

}  // namespace Nelo::Kestrel
