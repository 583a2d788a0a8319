// The scene document: loading a RIB scene with the values and layout saved
// beside it (or the built-in layout), saving them safely, the selection and
// the manipulator mode.

#include "apps/lighting/ui/document.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/lighting/render/system.h"
#include "apps/lighting/render/tcp_socket.h"
#include "apps/lighting/render/trick_object.h"
#include "apps/lighting/ui/tests/document/document_testing.h"
#include "core/tests/acl_folder.h"
#include "core/errors.h"

namespace Nelo::Kestrel {
namespace document_test {

namespace fs = std::filesystem;

using testing::DocumentData;
using testing::ReadWhole;

class DocumentFileTest : public testing::DocumentTest {
protected:
    // The message of the failure, with every context line, joined by " | ".
    static std::string Failure(const std::function<void()>& action) {
        try {
            action();
        } catch (const Exception& failure) {
            std::string text;
            for (const String& message : failure.Messages()) text += (text.empty() ? "" : " | ") + message;
            return text;
        }
        return "(no error)";
    }

    // The names in the scratch folder, sorted.
    std::vector<std::string> Folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The values of the top-level entry of that key, taken as it is ("->" too).
    static std::unique_ptr<Resources> EntryOf(const Resources& tree, const std::string& key) {
        for (const Resource* entry : tree.Entries())
            if (entry->key == key && entry->Kind() == MIME_RESOURCES)
                return std::make_unique<Resources>(*entry->GetResources());
        return nullptr;
    }

    // A new document loaded from the scratch scene, which must open with
    // exactly these warnings; null when it fails, the failure reported.
    std::unique_ptr<Document> OpenWarning(const std::string& warnings) {
        ::testing::internal::CaptureStderr();
        std::unique_ptr<Document> document;
        const std::string failure = Failure([&] { document = Open(); });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), warnings);
        EXPECT_EQ(failure, "(no error)");
        return document;
    }

    static int Mode(const std::string& path) {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    }
};

TEST_F(DocumentFileTest, WithoutAResourceFileTheSceneTakesTheBuiltInLayout) {
    CopyScene("lights.rib");
    auto document = Open();
    const Resources& layout = document->GetResources();
    // The view beside the objects above the attributes, in a 1024 x 768 window.
    EXPECT_EQ(layout.Text("panels->main->type"), "splitter");
    EXPECT_EQ(layout.Text("panels->main->style"), "horizontal");
    EXPECT_EQ(layout.Text("panels->main->sizes"), "923 422");
    EXPECT_EQ(layout.Text("panels->main->children->0->name"), "view");
    EXPECT_EQ(layout.Text("panels->main->children->0->resources->camera->width"), "923");
    EXPECT_EQ(layout.Text("panels->main->children->0->resources->camera->height"), "807");
    EXPECT_EQ(layout.Text("panels->main->children->2->style"), "vertical");
    EXPECT_EQ(layout.Text("panels->main->children->2->sizes"), "414 414");
    EXPECT_EQ(layout.Text("panels->main->children->2->children->0->name"), "objects");
    EXPECT_EQ(layout.Text("panels->main->children->2->children->1->name"), "attributes");
    EXPECT_EQ(layout.Text("window->width"), "1024");
    EXPECT_EQ(layout.Text("window->height"), "768");
    // The window is sized, not placed: its reader moves a window only for "x".
    Resource* entry = nullptr;
    EXPECT_FALSE(layout.Find("window->x", entry));
    EXPECT_FALSE(layout.Find("panels->main->children->1", entry));
    // The whole tree, keys in order, as the layout text describes it.
    EXPECT_EQ(layout.ToString(),
              "panels={main={type=splitter,style=horizontal,sizes=\"923 422\",children={0={type=panel,name=view,"
              "resources={camera={aspect_ratio=1,field_of_view=30,fit_horizontal=true,width=923,height=807,"
              "near=0.100000001,far=100,lx=0,ly=0,hx=1,hy=1}}},2={type=splitter,style=vertical,sizes=\"414 414\","
              "children={0={type=panel,name=objects,resources={}},1={type=panel,name=attributes,resources={}}}}},"
              "window={x=0,y=32,width=1355,height=838}}},window={xx=100,xy=100,width=1024,height=768}");
    // One line, its tokens apart by tabs: the only blanks are inside the two "sizes".
    const std::string text = Document::DEFAULT_LAYOUT;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 0);
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 2);
    EXPECT_GT(std::count(text.begin(), text.end(), '\t'), 100);
    // The values come from the RIB and the shader's defaults.
    EXPECT_EQ(Named(*document, "key_light")->Text("intensity"), "0.5");
    EXPECT_EQ(Named(*document, "key_light")->Text("lightcolor"), "1 1 1");
    EXPECT_EQ(Named(*document, "fill-light")->Text("lightcolor"), "0.5 0.75 1");
    // Loading reads; it writes nothing.
    EXPECT_EQ(Folder(), std::vector<std::string>{"scene.rib"});
}

TEST_F(DocumentFileTest, SavedValuesAreMergedByNameAndUnknownNamesMakeNoObject) {
    CopyScene("lights.rib");
    // No entry for the fill light; one for a name that no object has; the
    // key light's entry holds one value of three.
    scratch_.Write("scene.rib.res", "key_light = { intensity = 0.75 }\nnobody = { intensity = 9 }\n");
    auto document = Open();
    EXPECT_EQ(document->GetScene().objects.Number(), 3u);
    EXPECT_EQ(Named(*document, "nobody"), nullptr);
    EXPECT_EQ(Named(*document, "key_light")->Text("intensity"), "0.75");
    EXPECT_EQ(Named(*document, "key_light")->Text("from"), "1 2 3");
    EXPECT_EQ(Named(*document, "fill-light")->Text("intensity"), "0.25");
    // Without "_ui" the built-in layout.
    EXPECT_EQ(document->GetResources().Text("panels->main->sizes"), "923 422");
}

TEST_F(DocumentFileTest, SaveThenLoadRestoresTheValuesAndTheLayout) {
    CopyScene("lights.rib");
    const std::string rib = ReadWhole(ScenePath());
    {
        auto document = Open();
        Named(*document, "key_light")->SetParameter("intensity", "0.125");
        Named(*document, "fill-light")->SetParameter("from", "4 5 6");
        // What the window stores before it saves.
        document->GetResources().SetText("panels->main->sizes", "600 400");
        document->GetResources().SetText("window->width", "800");
        document->SaveTo(At(ScenePath()));
    }
    // The RIB is never written.
    EXPECT_EQ(ReadWhole(ScenePath()), rib);
    auto document = Open();
    EXPECT_EQ(Named(*document, "key_light")->Text("intensity"), "0.125");
    EXPECT_EQ(Named(*document, "key_light")->Text("from"), "1 2 3");
    EXPECT_EQ(Named(*document, "fill-light")->Text("from"), "4 5 6");
    EXPECT_EQ(Named(*document, "fill-light")->Text("lightcolor"), "0.5 0.75 1");
    EXPECT_EQ(document->GetResources().Text("panels->main->sizes"), "600 400");
    EXPECT_EQ(document->GetResources().Text("panels->main->children->2->sizes"), "414 414");
    EXPECT_EQ(document->GetResources().Text("window->width"), "800");
    // One entry per object in scene order, then "_ui".
    const Resources saved(ResourcePath());
    std::vector<std::string> keys;
    for (const Resource* entry : saved.Entries()) keys.push_back(entry->key);
    EXPECT_EQ(keys, (std::vector<std::string>{"untitled", "key_light", "fill-light", "_ui"}));
}

TEST_F(DocumentFileTest, ObjectsOfOneNameShareTheLaterOnesValues) {
    CopyScene("twins.rib");
    {
        auto document = Open();
        ASSERT_EQ(document->GetScene().objects.Number(), 3u);
        document->GetScene().objects[1]->SetParameter("from", "1 1 1");
        document->SaveTo(At(ScenePath()));
    }
    EXPECT_EQ(Resources(ResourcePath()).Text("twin->intensity"), "0.375");
    auto document = Open();
    for (std::size_t k : {1u, 2u}) {
        EXPECT_EQ(document->GetScene().objects[k]->Text("intensity"), "0.375") << k;
        EXPECT_EQ(document->GetScene().objects[k]->Text("from"), "0 0 0") << k;
    }
}

// The save writes a new file and renames it into place: an existing file
// keeps its mode, a new one gets what the umask leaves of 0666, and a link
// in its place is replaced, never followed.
TEST_F(DocumentFileTest, ASaveKeepsTheModeAndReplacesALink) {
    CopyScene("lights.rib");
    auto document = Open();
    struct Case {
        const char* what;
        int existing;  // -1: no file
        mode_t mask;
        int mode;
    };
    for (const Case& c : {Case{"kept 0640", 0640, 022, 0640}, Case{"kept 0604", 0604, 077, 0604},
                          Case{"new, umask 022", -1, 022, 0644}, Case{"new, umask 027", -1, 027, 0640}}) {
        fs::remove(ResourcePath());
        if (c.existing >= 0) {
            scratch_.Write("scene.rib.res", "old = { a = 1 }\n");
            ASSERT_EQ(chmod(ResourcePath().c_str(), mode_t(c.existing)), 0);
        }
        const mode_t previous = umask(c.mask);
        document->SaveTo(At(ScenePath()));
        umask(previous);
        EXPECT_EQ(Mode(ResourcePath()), c.mode) << c.what;
        EXPECT_EQ(Resources(ResourcePath()).Text("key_light->intensity"), "0.5") << c.what;
    }
    const std::string elsewhere = scratch_.Write("elsewhere", "untouched");
    fs::remove(ResourcePath());
    fs::create_symlink(elsewhere, ResourcePath());
    document->SaveTo(At(ScenePath()));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ResourcePath())));
    EXPECT_EQ(ReadWhole(elsewhere), "untouched");
    EXPECT_EQ(Folder(), (std::vector<std::string>{"elsewhere", "scene.rib", "scene.rib.res"}));
}

// A new resource file in a shared folder whose default ACL names users and
// groups that a user namespace does not map is made as a plain create there
// when the scene is saved in a rootless container, by its root or by a user
// mapped to its own id; it is alike again seen from outside.
TEST_F(DocumentFileTest, ANewResourceFileIsMadeAsAPlainCreateInAUserNamespace) {
    using Nelo::testing::NamespaceUser;
    CopyScene("lights.rib");
    const std::string scene = ReadWhole(ScenePath());
    const Nelo::testing::ScopedUmask umask(022);
    for (const NamespaceUser who : {NamespaceUser::ROOT, NamespaceUser::OWN_ID}) {
        SCOPED_TRACE(who == NamespaceUser::ROOT ? "root of a user namespace" : "a user mapped to its own id");
        const auto folder = Nelo::testing::DefaultAclFolder::Make(Nelo::testing::StudioDefaultAcl());
        NELO_REQUIRE_ACL_FOLDER(folder);
        const std::string path = *folder / "scene.rib";
        std::ofstream(path, std::ios::binary) << scene;
        auto document = std::make_unique<Document>();
        document->LoadFrom(At(path));
        const std::string resources = path + ".res", plain = *folder / "plain";
        const std::string said = Nelo::testing::SaveBesidePlainCreate(
            Nelo::testing::InUserNamespaceAs(who), resources, plain, 0666,
            [&] { return Failure([&] { document->SaveTo(At(path)); }); });
        if (!Nelo::testing::RanInUserNamespace(said)) continue;
        EXPECT_EQ(Nelo::testing::PermissionsOf(resources), Nelo::testing::PermissionsOf(plain));
        EXPECT_EQ(said, "(no error)");
        if (said != "(no error)") continue;
        EXPECT_EQ(Resources(resources).Text("key_light->intensity"), "0.5");
    }
}

// A write that runs out of room (the file size limit here) fails the save,
// naming the file and the cause: the values saved before are whole and no
// new file is left beside them.
TEST_F(DocumentFileTest, AFailedSaveLeavesTheOldFileWhole) {
    CopyScene("lights.rib");
    auto document = Open();
    const std::string old = "key_light = { intensity = 0.75 }\n";
    scratch_.Write("scene.rib.res", old);
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{64, limit.rlim_max};
    const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string failure = Failure([&] { document->SaveTo(At(ScenePath())); });
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, previous_handler);
    // The file saved and the system's reason, never the new file beside it.
    EXPECT_EQ(failure.find("Could not write resource file: " + ResourcePath() + ": File too large | "), 0u)
        << failure;
    EXPECT_NE(failure.find(" | Could not save resource file: " + ResourcePath()), std::string::npos) << failure;
    EXPECT_EQ(ReadWhole(ResourcePath()), old);
    EXPECT_EQ(Folder(), (std::vector<std::string>{"scene.rib", "scene.rib.res"}));
}

// A FIFO in the resource file's place is refused, named, and left alone.
TEST_F(DocumentFileTest, ASaveOverAFifoIsRefused) {
    CopyScene("lights.rib");
    auto document = Open();
    ASSERT_EQ(mkfifo(ResourcePath().c_str(), 0600), 0);
    EXPECT_EQ(Failure([&] { document->SaveTo(At(ScenePath())); }),
              "Cannot save over a FIFO: " + ResourcePath() + " | Could not save resource file: " + ResourcePath());
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(ResourcePath())));
    EXPECT_EQ(Folder(), (std::vector<std::string>{"scene.rib", "scene.rib.res"}));
}

// Bad resource files stop the load with the reader's error and are left as
// they were; something other than a regular file is not opened.
TEST_F(DocumentFileTest, ABadResourceFileStopsTheLoadAndStaysUntouched) {
    CopyScene("lights.rib");
    struct Case {
        const char* what;
        const char* text;
        std::string failure;
    };
    const std::string file = ResourcePath();
    for (const Case& c : {
             Case{"unclosed", "key_light = { intensity = 0.75\n",
                  "Expected } bracket at end of resources in MimeObject: " + file + " | Could not read resource file: " + file},
             Case{"text for an object", "key_light = 1\n", "Returning a NULL pointer"},
             Case{"text for the layout", "key_light = { intensity = 0.75 }\n_ui = 1\n", "Returning a NULL pointer"},
         }) {
        scratch_.Write("scene.rib.res", c.text);
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        Document document;
        EXPECT_EQ(Failure([&] { document.Load(At(ScenePath())); }), c.failure) << c.what;
        EXPECT_EQ(ReadWhole(file), c.text) << c.what;
        EXPECT_EQ(Mode(file), 0640) << c.what;
        // No value of the file reached an object.
        EXPECT_EQ(Named(document, "key_light")->Text("intensity"), "0.5") << c.what;
        EXPECT_FALSE(document.GetLocation().data_system) << c.what;
    }
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(Failure([&] { Open(); }), file + " is not a regular file");
    fs::remove(file);
    fs::remove(ScenePath());
    ASSERT_EQ(mkfifo(ScenePath().c_str(), 0600), 0);
    EXPECT_EQ(Failure([&] { Open(); }), ScenePath() + " is not a regular file");
    EXPECT_EQ(Failure([&] { Document().LoadFrom(Location()); }), "Assert failed: data_system!=NULL");
    EXPECT_EQ(Failure([&] { Document().SaveTo(Location()); }), "Assert failed: data_system!=NULL");
}

// A resource file with a NUL byte (random bytes, an image) is refused by
// name before anything is read, and left as it was; no scene string brings
// one in. Bytes that are not UTF-8 and control characters, which the names of
// older scenes bring, read.
TEST_F(DocumentFileTest, AResourceFileThatIsNotTextIsRefused) {
    CopyScene("lights.rib");
    std::string noise;
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i) noise += char((state = state * 1103515245u + 12345u) >> 16);
    const struct {
        const char* what;
        std::string text;
        const char* intensity;  // null: refused
    } cases[] = {
        {"random bytes", noise, nullptr},
        {"an image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), nullptr},
        {"a NUL in a value", std::string("key_light = { intensity = \"0.75\0\" }\n", 35), nullptr},
        {"invalid UTF-8", "key_light = { intensity = 0.75 }\n\"\xc3\x28\" = { intensity = 1 }\n", "0.75"},
        {"an overlong form", "key_light = { intensity = 0.75 }\n\"\xc0\xaf\" = { }\n", "0.75"},
        {"a cut sequence at the end", "key_light = { intensity = 0.75 }\nnote = \"\xe2\x82\"", "0.75"},
        {"a control character", "key_light = { intensity = 0.75 }\x01\n", "0.75"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_.Write("scene.rib.res", c.text);
        Document document;
        ::testing::internal::CaptureStderr();
        const std::string failure = Failure([&] { document.Load(At(ScenePath())); });
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(failure, c.intensity ? "(no error)" : "Not a resource file: " + ResourcePath());
        EXPECT_EQ(ReadWhole(ResourcePath()), c.text);
        EXPECT_EQ(Named(document, "key_light")->Text("intensity"), c.intensity ? c.intensity : "0.5");
    }
    // Text with tabs, carriage returns and letters beyond ASCII reads.
    scratch_.Write("scene.rib.res",
                   "key_light\t= { intensity = 0.75 }\r\nnote = { text = \"Licht \xc3\xbc \xe2\x82\xac\" }\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Named(*Open(), "key_light")->Text("intensity"), "0.75");
    ::testing::internal::GetCapturedStderr();
}

// Scenes of older tools name objects with Latin-1 bytes, control characters
// and the marks of the resource text: the file the program writes for them
// opens again with every value. A name no RIB string can hold (a double
// quote) comes as an entry the scene does not name, and is kept alike.
TEST_F(DocumentFileTest, EveryResourceFileTheProgramWritesOpensAgain) {
    const char* const names[] = {
        "F\xfcll Light", "F\xc3\xbcll Light \xe2\x82\xac", "Fill\x01Light", "Fill\x1bLight", "Fill\tLight",
        "Fill 'Light'", "Fill \"Light\"", "\"Fill", "Fill\\Light\\", "{Fill} Light}", "Fill=Light", "=",
        "Fill = { x = 1 }", " Fill ", "#Fill", "_ui2",
    };
    const std::string rib = ReadWhole(DocumentData() + "/lights.rib");
    for (const std::string name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        fs::remove(ResourcePath());
        const bool in_rib = name.find('"') == std::string::npos;
        std::string renamed = rib;
        // A RIB string takes a backslash doubled.
        std::string in_string;
        for (const char c : name) in_string += c == '\\' ? std::string("\\\\") : std::string(1, c);
        if (in_rib) renamed.replace(renamed.find("fill-light"), 10, in_string);
        scratch_.Write("scene.rib", "Option \"searchpath\" \"shader\" [\"" + DocumentData() + "\"]\n" + renamed);
        if (!in_rib) {
            Resources foreign;
            foreign.SetResources("key_light", new Resources("intensity=0.75", true));
            auto* values = new Resources;
            values->SetText("intensity", "0.375");
            values->SetText("from", "4 5 6");
            foreign.AddResources(name, values);
            foreign.Save(ResourcePath());
        }
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ::testing::internal::CaptureStderr();
            std::unique_ptr<Document> document;
            const std::string failure = Failure([&] { document = Open(); });
            const std::string warnings = ::testing::internal::GetCapturedStderr();
            ASSERT_EQ(failure, "(no error)");
            EXPECT_EQ(warnings.find("Ignored"), std::string::npos) << warnings;
            if (in_rib) {
                EXPECT_EQ(warnings, "");
                Object* light = Named(*document, name);
                ASSERT_NE(light, nullptr);
                if (round == 0) {
                    light->SetParameter("intensity", "0.375");
                    light->SetParameter("from", "4 5 6");
                }
                EXPECT_EQ(light->Text("intensity"), "0.375");
                EXPECT_EQ(light->Text("from"), "4 5 6");
            }
            document->SaveTo(At(ScenePath()));
            const auto saved = EntryOf(Resources(ResourcePath()), name);
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->Text("intensity"), "0.375");
            EXPECT_EQ(saved->Text("from"), "4 5 6");
        }
    }
}

// A resource file that names no object of the scene and no layout (another
// scene's, another program's) opens with one warning naming where it will
// go, and the first save moves it aside before writing, never over a file
// set aside before; its entries are not carried.
TEST_F(DocumentFileTest, AResourceFileOfNoObjectGoesAsideAtTheFirstSave) {
    CopyScene("lights.rib");
    const std::string foreign = "{ \"version\" = 2 }\nother_light = { intensity = 9 }\n";
    scratch_.Write("scene.rib.res", foreign);
    ::testing::internal::CaptureStderr();
    auto document = Open();
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, "Warning: " + ResourcePath() + " names no object of the scene: it will be moved to " +
                            ResourcePath() + ".bad when the scene is saved\n");
    EXPECT_EQ(Named(*document, "key_light")->Text("intensity"), "0.5");
    document->SaveTo(At(ScenePath()));
    EXPECT_EQ(ReadWhole(ResourcePath() + ".bad"), foreign);
    EXPECT_NE(ReadWhole(ResourcePath()).find("key_light"), std::string::npos);
    EXPECT_EQ(ReadWhole(ResourcePath()).find("other_light"), std::string::npos);
    // Once: the next save replaces the file it wrote.
    document->SaveTo(At(ScenePath()));
    EXPECT_EQ(ReadWhole(ResourcePath() + ".bad"), foreign);
    EXPECT_EQ(Folder(), (std::vector<std::string>{"scene.rib", "scene.rib.res", "scene.rib.res.bad"}));
    // A second foreign file goes beside the first, a third beside both.
    const std::string second = "version = 3\n";
    const std::string third = "{ version = 4 }\n";
    for (const auto& [text, aside] : {std::pair{second, ".bad.1"}, std::pair{third, ".bad.2"}}) {
        scratch_.Write("scene.rib.res", text);
        ::testing::internal::CaptureStderr();
        auto again = Open();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Warning: " + ResourcePath() + " names no object of the scene: it will be moved to " +
                      ResourcePath() + aside + " when the scene is saved\n");
        again->SaveTo(At(ScenePath()));
        EXPECT_EQ(ReadWhole(ResourcePath() + aside), text);
    }
    EXPECT_EQ(ReadWhole(ResourcePath() + ".bad"), foreign);
    EXPECT_EQ(ReadWhole(ResourcePath() + ".bad.1"), second);
    EXPECT_EQ(Folder(), (std::vector<std::string>{"scene.rib", "scene.rib.res", "scene.rib.res.bad",
                                                  "scene.rib.res.bad.1", "scene.rib.res.bad.2"}));
    // A name taken after the open (by a link, even one that leads nowhere)
    // is passed over at the save.
    scratch_.Write("scene.rib.res", second);
    ::testing::internal::CaptureStderr();
    auto late = Open();
    ::testing::internal::GetCapturedStderr();
    fs::create_symlink(scratch_ / "nowhere", ResourcePath() + ".bad.3");
    late->SaveTo(At(ScenePath()));
    EXPECT_TRUE(fs::is_symlink(ResourcePath() + ".bad.3"));
    EXPECT_EQ(ReadWhole(ResourcePath() + ".bad.4"), second);
    // A file that names an object, or holds only the layout, stays in place.
    for (const char* text : {"key_light = { }\n", "_ui = { }\n", ""}) {
        for (const char* suffix : {".bad", ".bad.1", ".bad.2", ".bad.3", ".bad.4"}) fs::remove(ResourcePath() + suffix);
        scratch_.Write("scene.rib.res", text);
        ::testing::internal::CaptureStderr();
        auto named = Open();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << text;
        named->SaveTo(At(ScenePath()));
        EXPECT_FALSE(fs::exists(ResourcePath() + ".bad")) << text;
    }
}

// In a resource file that names an object of the scene, the entries of
// objects the scene does not name (a light renamed in the RIB) are kept:
// one warning at the open, and every save carries them unchanged, so that
// the light renamed back finds its values.
TEST_F(DocumentFileTest, EntriesOfObjectsTheSceneDoesNotNameAreKept) {
    CopyScene("lights.rib");
    const std::string rib = ReadWhole(ScenePath());
    scratch_.Write("scene.rib.res",
                   "key_light = { intensity = 3 }\nOther = { x = 1 }\n"
                   "\"Fill Light\" = { intensity = 0.125 from = \"4 5 6\" }\nnote = \"kept too\"\n");
    const std::string warning = "Warning: " + ResourcePath() +
                                " has values for objects the scene does not name; they are kept: Other, "
                                "Fill Light, note\n";
    for (const char* value : {"2", "1.5"}) {
        SCOPED_TRACE(value);
        ::testing::internal::CaptureStderr();
        auto document = Open();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning);
        EXPECT_EQ(Named(*document, "Fill Light"), nullptr);
        Named(*document, "key_light")->SetParameter("intensity", value);
        document->SaveTo(At(ScenePath()));
        const Resources saved(ResourcePath());
        EXPECT_EQ(saved.Text("key_light->intensity"), value);
        EXPECT_EQ(saved.Text("Other->x"), "1");
        EXPECT_EQ(saved.Text("Fill Light->intensity"), "0.125");
        EXPECT_EQ(saved.Text("Fill Light->from"), "4 5 6");
        EXPECT_EQ(saved.Text("note"), "kept too");
        // The scene's objects first, the kept entries after them, the layout last.
        std::vector<std::string> keys;
        for (const Resource* entry : saved.Entries()) keys.push_back(entry->key);
        EXPECT_EQ(keys, (std::vector<std::string>{"untitled", "key_light", "fill-light", "Other", "Fill Light",
                                                  "note", "_ui"}));
    }
    // The light named back in the RIB.
    std::string renamed = rib;
    renamed.replace(renamed.find("fill-light"), 10, "Fill Light");
    scratch_.Write("scene.rib", renamed);
    ::testing::internal::CaptureStderr();
    auto document = Open();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: " + ResourcePath() +
                  " has values for objects the scene does not name; they are kept: fill-light, Other, note\n");
    EXPECT_EQ(Named(*document, "Fill Light")->Text("intensity"), "0.125");
    EXPECT_EQ(Named(*document, "Fill Light")->Text("from"), "4 5 6");
    EXPECT_EQ(Named(*document, "key_light")->Text("intensity"), "1.5");
}

// Restored values pass the checks and the completion of typed values; one
// that fails is reported once, naming the object, the parameter and the
// file, and the object keeps its scene value. A finite number outside the
// control's hard range is kept as saved, without a word: that range bounds
// typed and dragged values only. Nothing that is not a finite float reaches
// the objects, whose values the renderer receives, or the next save.
TEST_F(DocumentFileTest, RestoredValuesAreCheckedAsTypedOnes) {
    CopyScene("lights.rib");
    const char* const unfit = "is not a finite number in the float range";
    const struct {
        const char* values;
        const char* parameter;
        const char* kept;
        const char* action;  // of the warning; null: none
        std::string why;
    } cases[] = {
        {"from = \"1 2\"", "from", "1 2 3", "Ignored", "\"1 2\" is not a value of this parameter"},
        {"from = { x = 1 }", "from", "1 2 3", "Ignored", "not a text"},
        {"intensity = \"0,5\"", "intensity", "0.5", "Ignored", "\"0,5\" is not a number"},
        {"intensity = \"1 2\"", "intensity", "0.5", "Ignored", "\"1 2\" is not a value of this parameter"},
        {"lightcolor = \"red\"", "lightcolor", "1 1 1", "Ignored", "\"red\" is not a number"},
        // Not finite, or past the float range.
        {"intensity = inf", "intensity", "0.5", "Ignored", std::string("\"inf\" ") + unfit},
        {"intensity = -infinity", "intensity", "0.5", "Ignored", std::string("\"-infinity\" ") + unfit},
        {"intensity = 1e40", "intensity", "0.5", "Ignored", std::string("\"1e40\" ") + unfit},
        {"intensity = nan", "intensity", "0.5", "Ignored", std::string("\"nan\" ") + unfit},
        {"lightcolor = \"inf 1 1\"", "lightcolor", "1 1 1", "Ignored", std::string("\"inf\" ") + unfit},
        {"lightcolor = nan", "lightcolor", "1 1 1", "Ignored", std::string("\"nan\" ") + unfit},
        {"from = \"1e40 0 0\"", "from", "1 2 3", "Ignored", std::string("\"1e40\" ") + unfit},
        {"from = \"nan 0 0\"", "from", "1 2 3", "Ignored", std::string("\"nan\" ") + unfit},
        {"from = \"0 0 -1e39\"", "from", "1 2 3", "Ignored", std::string("\"-1e39\" ") + unfit},
        // Outside the slider's hard range, 0.001 to 200: kept.
        {"intensity = -5", "intensity", "-5", nullptr, ""},
        {"intensity = 3e38", "intensity", "3e38", nullptr, ""},
        {"intensity = 0", "intensity", "0", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        scratch_.Write("scene.rib.res", std::string("key_light = { ") + c.values + " }\n");
        ::testing::internal::CaptureStderr();
        auto document = Open();
        const std::string warning = c.action ? std::string("Warning: ") + c.action + " the value of " + c.parameter +
                                                   " of key_light in " + ResourcePath() + ": " + c.why + "\n"
                                             : std::string();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning);
        EXPECT_EQ(Named(*document, "key_light")->Text(c.parameter), c.kept);
        // What the renderer would receive, and the next save, are finite.
        for (Object* object : document->GetScene().objects) {
            for (const Resource* value : object->Entries()) {
                if (value->Kind() != MIME_TEXT) continue;
                for (const String* word : Split(value->Text(), " ")) {
                    if (!word) continue;
                    EXPECT_TRUE(std::isfinite(FloatFromText(*word))) << object->name << " " << value->key;
                }
            }
        }
        document->SaveTo(At(ScenePath()));
        EXPECT_EQ(Resources(ResourcePath()).Text(std::string("key_light->") + c.parameter), c.kept);
    }
    // Completed as a typed value is: one number for all three. The file's
    // decimal points read under any locale; numbers inside the hard range
    // stay as they are, outside the slider's own.
    scratch_.Write("scene.rib.res", "key_light = { lightcolor = 0.5 from = \"4 5.5 6\" intensity = 150 }\n");
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        Nelo::testing::ScopedLocale scoped(LC_ALL, locale);
        ::testing::internal::CaptureStderr();
        auto document = Open();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Named(*document, "key_light")->Text("lightcolor"), "0.5 0.5 0.5");
        EXPECT_EQ(Named(*document, "key_light")->Text("from"), "4 5.5 6");
        EXPECT_EQ(Named(*document, "key_light")->Text("intensity"), "150");
    }
    // Colours and points have no hard range: what the RIB gives them (a
    // colour brighter than white, a point far away) is saved and restored.
    scratch_.Write("scene.rib.res", "key_light = { lightcolor = \"2 3 4\" from = \"-1e30 0 5e30\" }\n");
    ::testing::internal::CaptureStderr();
    auto document = Open();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Named(*document, "key_light")->Text("lightcolor"), "2 3 4");
    EXPECT_EQ(Named(*document, "key_light")->Text("from"), "-1e30 0 5e30");
}

// A light named with a NUL byte is read without it, with one warning: the
// save holds no NUL byte, so the file opens again and the typed value comes
// back, the warning repeated at each open.
TEST_F(DocumentFileTest, ALightNamedWithANulByteKeepsItsTypedValueThroughASave) {
    std::string rib = ReadWhole(CopyScene("lights.rib"));
    rib.replace(rib.find("fill-light"), 10, std::string("fill\0light", 10));
    scratch_.Write("scene.rib", rib);
    const std::string warning =
        "Warning: Object name in " + ScenePath() + " holds a NUL byte; it is read without it: filllight\n";
    std::string before = "0.25";  // the RIB's
    for (const char* value : {"3", "4.5"}) {
        SCOPED_TRACE(value);
        ::testing::internal::CaptureStderr();
        auto document = Open();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning);
        ASSERT_EQ(document->GetScene().objects.Number(), 3u);
        Object* light = document->GetScene().objects[2];
        EXPECT_EQ(light->name, "filllight");
        EXPECT_EQ(light->Text("intensity"), before);
        EXPECT_EQ(light->Text("lightcolor"), "0.5 0.75 1");
        light->SetParameter("intensity", value);
        before = value;
        document->SaveTo(At(ScenePath()));
        const std::string saved = ReadWhole(ResourcePath());
        EXPECT_EQ(saved.find('\0'), std::string::npos);
        EXPECT_NE(saved.find("filllight"), std::string::npos);
    }
    ::testing::internal::CaptureStderr();
    auto document = Open();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning);
    ASSERT_NE(Named(*document, "filllight"), nullptr);
    EXPECT_EQ(Named(*document, "filllight")->Text("intensity"), "4.5");
}

// A surface's parameter read with a NUL byte: a value is kept without it, a
// parameter whose name holds one is ignored (without the byte "K<NUL>d"
// would set Kd), each with one warning at every open. The save holds no NUL
// byte, so the scene opens again, twice, with the value kept.
TEST_F(DocumentFileTest, ASurfaceParameterWithANulByteNeverMakesAFileThatDoesNotOpen) {
    const std::string nul(1, '\0');
    const std::string rib = ReadWhole(DocumentData() + "/lights.rib");
    const struct {
        const char* what;
        std::string parameters;  // of the Surface request
        std::string warning;     // after "Warning: ", the file's path in place of "@"
        const char* kd;          // the surface's Kd: 0.5 is the shader's default
        const char* texture;     // its texturename, null for none
    } cases[] = {
        {"a string value", "\"string texturename\" [\"wood" + nul + ".tx\"] \"Kd\" [0.25]",
         "Value of surface parameter texturename in @ holds a NUL byte; it is read without it: \"wood.tx\"", "0.25",
         "\"wood.tx\""},
        {"a value of several strings", "\"texturename\" [\"" + nul + "wood" + nul + "\" \"x" + nul + "\"]",
         "Value of surface parameter texturename in @ holds a NUL byte; it is read without it: \"wood\" \"x\"", "0.5",
         "\"wood\" \"x\""},
        {"a parameter name", "\"string texturename\" [\"wood.tx\"] \"K" + nul + "d\" [0.25]",
         "Surface parameter name in @ holds a NUL byte; it is ignored: Kd", "0.5", "\"wood.tx\""},
        {"a declaration", "\"float" + nul + " Kd\" [0.25]",
         "Surface parameter name in @ holds a NUL byte; it is ignored: float Kd", "0.5", nullptr},
        {"a name and its value", "\"string texture" + nul + "name\" [\"wood" + nul + ".tx\"] \"Kd\" [0.25]",
         "Surface parameter name in @ holds a NUL byte; it is ignored: string texturename", "0.25", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ResourcePath());
        std::string scene = rib;
        scene.insert(scene.find("WorldEnd"), "AttributeBegin\nAttribute \"identifier\" \"name\" [\"Backdrop\"]\n"
                                             "Surface \"" + DocumentData() + "/matte.sl\" " + c.parameters + "\n"
                                             "AttributeEnd\n");
        scratch_.Write("scene.rib", "Option \"searchpath\" \"shader\" [\"" + DocumentData() + "\"]\n" + scene);
        std::string warning = "Warning: " + c.warning + "\n";
        warning.replace(warning.find('@'), 1, ScenePath());
        for (int opening = 0; opening < 3; ++opening) {
            SCOPED_TRACE(opening);
            const std::unique_ptr<Document> document = OpenWarning(warning);
            ASSERT_NE(document, nullptr);
            Object* backdrop = Named(*document, "Backdrop");
            ASSERT_NE(backdrop, nullptr);
            EXPECT_EQ(backdrop->Text("Kd"), c.kd);
            EXPECT_EQ(backdrop->Text("texturename", RETURN_NULL), c.texture ? c.texture : "");
            for (const auto& [parameter, type] : backdrop->ParameterTypes())
                EXPECT_EQ(parameter.find('\0'), std::string::npos);
            document->SaveTo(At(ScenePath()));
            EXPECT_EQ(ReadWhole(ResourcePath()).find('\0'), std::string::npos);
            const auto saved = EntryOf(Resources(ResourcePath()), "Backdrop");
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->Text("Kd"), c.kd);
        }
    }
}

// The renderer's variables file names objects and variables, and gives
// defaults: each kept without its NUL bytes, with one warning, as the RIB's
// names are. The save holds none, and a typed value comes back.
TEST_F(DocumentFileTest, NamesOfTheVariablesFileAreReadWithoutTheirNulBytes) {
    {
        // The renderer object listens on a free port of its own.
        TcpSocket probe("127.0.0.1", 0, true);
        Trick::System::SetNextPort(probe.Port());
    }
    const std::string nul(1, '\0');
    const std::string variables = scratch_.Write(
        "scene.var", "variable(\"ga" + nul + "in\", float, 2, \"0." + nul + "5\");\n"
                     "object(\"pa" + nul + "int\") { variable(\"K" + nul + "d\", float, 6, 0.25); }\n");
    std::string rib = ReadWhole(DocumentData() + "/lights.rib");
    rib.insert(rib.find("WorldEnd"),
               "Geometry \"ray_server\" \"command\" \"true\" \"variables\" \"" + variables + "\"\n");
    scratch_.Write("scene.rib", "Option \"searchpath\" \"shader\" [\"" + DocumentData() + "\"]\n" + rib);
    std::string warnings;
    for (const char* warning : {"Variable name in @ holds a NUL byte; it is read without it: gain",
                                "Value of variable gain in @ holds a NUL byte; it is read without it: 0.5",
                                "Object name in @ holds a NUL byte; it is read without it: paint",
                                "Variable name in @ holds a NUL byte; it is read without it: Kd"}) {
        std::string line = std::string("Warning: ") + warning + "\n";
        warnings += line.replace(line.find('@'), 1, variables);
    }
    std::string kd = "0.25";  // the file's
    for (const char* typed : {"0.75", "0.125"}) {
        SCOPED_TRACE(typed);
        const std::unique_ptr<Document> document = OpenWarning(warnings);
        ASSERT_NE(document, nullptr);
        Object* paint = Named(*document, "paint");
        ASSERT_NE(paint, nullptr);
        EXPECT_EQ(paint->Text("Kd"), kd);
        TrickObject* trick = nullptr;
        for (Object* object : document->GetScene().objects)
            if (auto* found = dynamic_cast<TrickObject*>(object)) trick = found;
        ASSERT_NE(trick, nullptr);
        EXPECT_EQ(trick->Text("gain"), "0.5");
        ASSERT_EQ(trick->variables.Number(), 2u);
        EXPECT_EQ(trick->variables[0]->name, "gain");
        EXPECT_EQ(trick->variables[1]->name, "Kd");
        EXPECT_EQ(trick->variables[1]->owner, paint);
        paint->SetParameter("Kd", typed);
        kd = typed;
        document->SaveTo(At(ScenePath()));
        EXPECT_EQ(ReadWhole(ResourcePath()).find('\0'), std::string::npos);
    }
    auto document = Open();
    EXPECT_EQ(Named(*document, "paint")->Text("Kd"), "0.125");
}

// A light's parameter read with a NUL byte, from the scene's RIB or from the
// renderer's, and a surface's from the renderer's (the values of their trick
// variants' parameters; the scene's surfaces are tested above): a value is
// kept without it, a parameter whose name holds one is ignored, each with
// one warning naming that RIB at every open. The save holds no NUL byte, so
// the scene opens again, twice, with the value kept.
TEST_F(DocumentFileTest, ALightOrRendererSceneParameterWithANulByteNeverMakesAFileThatDoesNotOpen) {
    {
        // The renderer object listens on a free port of its own.
        TcpSocket probe("127.0.0.1", 0, true);
        Trick::System::SetNextPort(probe.Port());
    }
    // The renderer's scene reads the trick variants of the fixtures' shaders
    // and starts "render": here one that ends at once.
    fs::create_directories(scratch_ / "bin");
    fs::create_directories(scratch_ / "shaders/trick");
    const std::string render = scratch_.Write("bin/render", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod(render.c_str(), 0700), 0);
    scratch_.Write("shaders/trick/pointlight.sl",
                   "light pointlight(float kw_vireo_offset = 1;)\n{\n"
                   "    uniform float intensity=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 1\n"
                   "    uniform color lightcolor=color kw_vireo_variable(kw_vireo_offset+1); // DEFAULT 1 1 1\n"
                   "    uniform point from=point kw_vireo_variable(kw_vireo_offset+4); // DEFAULT 0 0 0\n"
                   "    Cl = intensity * lightcolor;\n}\n");
    scratch_.Write("shaders/trick/matte.sl",
                   "surface matte(float kw_vireo_offset = 1;)\n{\n"
                   "    uniform float Kd=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 0.5\n"
                   "    Ci = Kd;\n}\n");
    const Nelo::testing::ScopedEnvironment path("PATH", (scratch_ / "bin" + ":/usr/bin:/bin").c_str());
    const std::string renderer_scene = scratch_ / "renderer.rib";

    const std::string nul(1, '\0');
    const std::string rib = ReadWhole(DocumentData() + "/lights.rib");
    const std::string light = "LightSource \"pointlight\" 3 ";
    const struct {
        const char* what;
        bool scene;                 // read from the scene's RIB too, not only from the renderer's
        std::string request;        // of the object "rim"
        std::string warning;        // after "Warning: ", the RIB's path in place of "@"
        const char* parameter;
        const char* value;          // the shaders' defaults: intensity 1, Kd 0.5
        std::string reopened = {};  // a further warning at each reopening
    } cases[] = {
        // A light has no string parameters, and the renderer's variables are
        // numbers: a NUL byte comes in a number given as a string, which is
        // kept as a string. Its saved value is then not restored (the RIB's
        // stands), as without the NUL byte.
        {"a light's value", true, light + "\"intensity\" [\"0" + nul + ".75\"]",
         "Value of light parameter intensity in @ holds a NUL byte; it is read without it: \"0.75\"", "intensity",
         "\"0.75\"", "Ignored the value of intensity of rim in @.res: \"\"0.75\"\" is not a number"},
        {"a light's parameter name", true, light + "\"inten" + nul + "sity\" [0.75]",
         "Light parameter name in @ holds a NUL byte; it is ignored: intensity", "intensity", "1"},
        {"a light's declaration", true, light + "\"float" + nul + " intensity\" [0.75]",
         "Light parameter name in @ holds a NUL byte; it is ignored: float intensity", "intensity", "1"},
        {"a surface's value", false, "Surface \"matte\" \"Kd\" [\"0" + nul + ".25\"]",
         "Value of surface parameter Kd in @ holds a NUL byte; it is read without it: \"0.25\"", "Kd", "\"0.25\"",
         "Ignored the value of Kd of rim in @.res: \"\"0.25\"\" is not a number"},
        {"a surface's parameter name", false, "Surface \"matte\" \"K" + nul + "d\" [0.25]",
         "Surface parameter name in @ holds a NUL byte; it is ignored: Kd", "Kd", "0.5"},
    };
    for (const auto& c : cases) {
        for (const bool renderer : {false, true}) {
            if (!renderer && !c.scene) continue;
            SCOPED_TRACE(std::string(c.what) + (renderer ? " in the renderer's scene" : " in the scene"));
            fs::remove(ResourcePath());
            const std::string block =
                "AttributeBegin\nAttribute \"identifier\" \"name\" [\"rim\"]\n" + c.request + "\nAttributeEnd\n";
            std::string scene = rib;
            if (renderer) {
                const std::string search = scratch_ / "shaders/plain";
                scratch_.Write("renderer.rib", "Option \"searchpath\" \"shader\" [\"" + search + ":&\"]\n"
                                               "Projection \"perspective\" \"fov\" [40]\nWorldBegin\n" +
                                                   block + "WorldEnd\n");
                scene.insert(scene.find("WorldEnd"),
                             "Geometry \"ray_server\" \"filename\" \"" + renderer_scene + "\"\n");
            } else {
                scene.insert(scene.find("WorldEnd"), block);
            }
            scratch_.Write("scene.rib", "Option \"searchpath\" \"shader\" [\"" + DocumentData() + "\"]\n" + scene);
            std::string warning = "Warning: " + c.warning + "\n";
            warning.replace(warning.find('@'), 1, renderer ? renderer_scene : ScenePath());
            std::string reopened = c.reopened.empty() ? "" : "Warning: " + c.reopened + "\n";
            if (!reopened.empty()) reopened.replace(reopened.find('@'), 1, ScenePath());
            for (int opening = 0; opening < 3; ++opening) {
                SCOPED_TRACE(opening);
                // A refused opening ends the case, not the table.
                const std::unique_ptr<Document> document = OpenWarning(warning + (opening > 0 ? reopened : ""));
                if (document == nullptr) break;
                Object* rim = Named(*document, "rim");
                ASSERT_NE(rim, nullptr);
                EXPECT_EQ(rim->Text(c.parameter), c.value);
                document->SaveTo(At(ScenePath()));
                EXPECT_EQ(ReadWhole(ResourcePath()).find('\0'), std::string::npos);
                const auto saved = EntryOf(Resources(ResourcePath()), "rim");
                ASSERT_NE(saved, nullptr);
                EXPECT_EQ(saved->Text(c.parameter), c.value);
            }
        }
    }
}

// Numbers keep their decimal point whatever the locale.
TEST_F(DocumentFileTest, TheResourceFileHasDecimalPointsUnderAnyLocale) {
    Nelo::testing::ScopedLocale german(LC_ALL, "de_DE.UTF-8");
    if (!german.Active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    CopyScene("lights.rib");
    auto document = Open();
    EXPECT_EQ(Named(*document, "key_light")->Text("intensity"), "0.5");
    document->GetResources().SetFloat("window->scale", 1.5f);
    document->SaveTo(At(ScenePath()));
    const std::string saved = ReadWhole(ResourcePath());
    EXPECT_NE(saved.find("0.5"), std::string::npos);
    EXPECT_NE(saved.find("1.5"), std::string::npos);
    EXPECT_EQ(saved.find("0,5"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("1,5"), std::string::npos) << saved;
}

// An object that counts the requests for its manipulators.
class Counted : public Object {
public:
    void CreateManipulators(ManipulatorSystem& system) override {
        ++requests;
        system.SetManipulator(new Manipulator("counted"));
    }
    int requests = 0;
};

TEST(DocumentSelectionTest, SelectionAndManipulatorMode) {
    Document document;
    int selection_signals = 0, contents_signals = 0;
    QObject::connect(&document, &Document::SelectionChanged, [&] { ++selection_signals; });
    QObject::connect(&document, &Document::ContentsChanged, [&] { ++contents_signals; });
    auto* counted = new Counted;
    document.GetScene().objects.Append(counted);
    // Selecting one object twice lists it twice and asks it twice.
    document.AddToSelection(counted);
    document.AddToSelection(counted);
    EXPECT_EQ(document.Selection(), (std::vector<Object*>{counted, counted}));
    EXPECT_EQ(counted->requests, 2);
    EXPECT_EQ(document.Manipulators().Manipulators().size(), 1u);
    EXPECT_EQ(selection_signals, 2);
    document.ClearSelection();
    EXPECT_TRUE(document.Selection().empty());
    EXPECT_TRUE(document.Manipulators().Manipulators().empty());
    EXPECT_EQ(selection_signals, 3);
    // The mode key twice: the mode is back, the previous one the other.
    const bool mode = document.Manipulators().state.mode;
    document.ToggleManipulator();
    EXPECT_EQ(document.Manipulators().state.mode, !mode);
    EXPECT_EQ(document.Manipulators().state.previous_mode, mode);
    document.ToggleManipulator();
    EXPECT_EQ(document.Manipulators().state.mode, mode);
    EXPECT_EQ(document.Manipulators().state.previous_mode, !mode);
    EXPECT_EQ(contents_signals, 2);
    document.EmitSelectionChanged();
    document.EmitContentsChanged();
    EXPECT_EQ(selection_signals, 4);
    EXPECT_EQ(contents_signals, 3);
    // Clearing the document leaves its scene.
    document.Clear();
    EXPECT_EQ(document.GetScene().objects.Number(), 1u);
}

}  // namespace document_test
}  // namespace Nelo::Kestrel
