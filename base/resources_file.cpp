// Moving whole resources trees between memory and files, texts and logs.

#include "base/resources_file.h"

#include <cerrno>
#include <ostream>

#include "base/resources.h"
#include "base/resources_streams.h"
#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/memory_stream.h"

namespace Nelo {

namespace {

// Writes the whole text, made before the file was opened so that a tree
// that cannot be written leaves the old file as it was. A failed write is
// reported with the system's reason, naming the stream's file: for a new file
// written beside its target, the target.
void PutAll(FileOutputStream& out, const String& text) {
    Put(out, text);
    out.flush();
    if (out) return;
    errno = out.WriteError();
    if (errno != 0) SystemError("Could not write resource file: %s", out.Path().c_str());
    Error("Could not write resource file: %s", out.Path().c_str());
}

// Network file systems report a full quota only at close: the file is
// closed here and its error reported as a write's.
void WriteFile(const String& path, const String& text) {
    FileOutputStream out(path);
    PutAll(out, text);
    try {
        out.Close();
    } catch (const Exception&) {
        errno = out.WriteError();
        if (errno != 0) SystemError("Could not write resource file: %s", path.c_str());
        throw;
    }
}

String SavedText(const Resources& tree) {
    StringOutputStream text;
    tree.Write(text, String(), String(), true);
    return text.String();
}

// A read error looks like the end of the input to the readers; a directory
// given as a file reads that way too. Whatever the reader raises (some of its
// messages name no stream) gets the file added, so that the user learns which
// file failed.
template <typename Reader>
void ReadFile(const InputStream& in, const String& path, Reader reader) {
    try {
        reader();
    } catch (Exception& failure) {
        failure.AddMessage("Could not read resource file: " + path);
        throw;
    }
    if (in.bad()) Error("Could not read resource file: %s", path.c_str());
}

// A directory is no resource file, although the system opens it as one.
void RefuseDirectory(const String& path) {
    if (DirectoryContentExists(path)) Error("Could not read resource file: %s", path.c_str());
}

}  // namespace

Resources::Resources(const String& path) { Load(path, false); }

Resources::Resources(const String& text, bool) { MergeText(text); }

void Resources::MergeText(const String& text) {
    StringInputStream in(text);
    Resources read;
    ReadResources(in, read);
    Merge(read);
}

void Resources::SetFromText(const String& text) {
    Clear();
    MergeText(text);
}

void Resources::LoadAndMerge(const String& path, bool optional) {
    if (!Exists(path)) {
        if (optional) return;
        Error("Resource file not found: %s", path.c_str());
    }
    RefuseDirectory(path);
    FileInputStream in(path);
    Resources read;
    ReadFile(in, path, [&] { ReadResources(in, read); });
    Merge(read);
}

void Resources::Load(const String& path, bool optional) { LoadResources(*this, path, optional, FileKinds::ANY); }

void LoadResources(Resources& tree, const String& path, bool optional, FileKinds kinds) {
    if (!Exists(path)) {
        if (optional) return;
        Error("Resource file not found: %s", path.c_str());
    }
    if (kinds == FileKinds::ANY) RefuseDirectory(path);
    FileInputStream in(path, kinds);
    ReadFile(in, path, [&] {
        SkipSpace(in);
        if (in.peek() == '<')
            tree.ReadXml(in);
        else
            ReadResources(in, tree);
    });
}

void Resources::Save(const String& path) const { WriteFile(path, SavedText(*this)); }

void Resources::Save(FileOutputStream& out) const { PutAll(out, SavedText(*this)); }

String Resources::ToString() const {
    StringOutputStream text;
    Write(text, String(), String(), false);
    return text.String();
}

void Resources::SaveXml(const String& path) const {
    StringOutputStream text;
    Put(text, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n\n");
    WriteXml(text, String());
    WriteFile(path, text.String());
}

void Resources::LoadXml(const String& path) {
    RefuseDirectory(path);
    FileInputStream in(path);
    ReadFile(in, path, [&] { ReadXml(in); });
}

}  // namespace Nelo
