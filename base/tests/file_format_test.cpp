/*
 * Checks how a file format scores a request by its format option, and how a list of formats picks
 * one to read or write a path. RecordingFormat does no input or output: each Read or Write appends
 * the path and the options it was handed to calls, so a test can see which format won and how the
 * path was split into file name, range and options. CodecFormat adds to its write score when the
 * codec option matches. WriteOnlyFormat overrides neither Read nor Write. Cases share one list and
 * their formats, so each case clears the recorded calls before it runs.
 */
#include "base/file_format.h"

#include <gtest/gtest.h>

#include "base/tests/resources_testing.h"
#include "core/errors.h"

namespace Nelo {
namespace {

using testing::Failure;

// Records what the list handed it.
class RecordingFormat : public FileFormat {
public:
    // The second name, when given, is added after the first, so its description is
    // Descriptions()[1].
    RecordingFormat(const char* name, const char* second = nullptr) {
        AddName(name, String("the ") + name + " format");
        if (second) AddName(second, "short name");
    }
    void Read(const String& path, void* object, const Resources& options, InputStream*) override {
        Record("read", path, object, options);
    }
    void Write(const String& path, void* object, const Resources& options, OutputStream*) override {
        Record("write", path, object, options);
    }
    // The options are printed after the path, so one string shows both the stripped path and what
    // the list added, such as format= and range=.
    void Record(const char* what, const String& path, void* object, const Resources& options) {
        calls += String(what) + " " + path + " " + options.ToString() + ";";
        last_object = object;
    }
    String calls;
    void* last_object = nullptr;
};

class WriteOnlyFormat : public FileFormat {
public:
    WriteOnlyFormat() { AddName("wo", "write only"); }
};

// Prefers writing movies with the codec it knows.
class CodecFormat : public RecordingFormat {
public:
    CodecFormat() : RecordingFormat("mov") {}
    // Adds 10 only when codec is exactly "mpeg4". RETURN_NULL makes a missing codec compare
    // unequal instead of raising, so without that option the score is the base score.
    int WriteScore(const String& path, const Resources& options) const override {
        return FileFormat::WriteScore(path, options) + (options.Text("codec", RETURN_NULL) == "mpeg4" ? 10 : 0);
    }
};

TEST(FileFormatTest, BaseScoresByExactName) {
    RecordingFormat tiff("tiff", "tif");
    EXPECT_EQ(tiff.Names().Number(), 2u);
    EXPECT_EQ(*tiff.Descriptions()[1], "short name");
    // The base score is 50 when the format option matches a name exactly. The match is
    // case-sensitive, so "TIF" scores 0, and a missing format option raises.
    EXPECT_EQ(tiff.ReadScore("x", Resources("format=tif", true)), 50);
    EXPECT_EQ(tiff.WriteScore("x", Resources("format=TIF", true)), 0);
    EXPECT_EQ(Failure([&] { tiff.ReadScore("x", Resources()); }), "Key not found (format)");
    WriteOnlyFormat write_only;
    EXPECT_EQ(Failure([&] { write_only.Read("a.wo", nullptr, Resources(), nullptr); }), "Unimplemented");
    EXPECT_EQ(Failure([&] { write_only.Write("a.wo", nullptr, Resources(), nullptr); }), "Unimplemented");
}

TEST(FileFormatTest, ReadingChoosesByOptionOrExtension) {
    RecordingFormat png("png"), tif("tif"), d("d/file"), noext("noextension");
    // The null entry is dropped: four formats are passed besides it and Number() is 4.
    FileFormatList list(&png, nullptr, &tif, &d, &noext);
    EXPECT_EQ(list.Number(), 4u);
    int image = 0;
    const struct {
        const char* path;
        RecordingFormat* format;
        const char* call;
    } cases[] = {
        {"a.png", &png, "read a.png format=png;"},
        {"a.dat#format=png", &png, "read a.dat format=png;"},
        {"a.png:5", &png, "read a.png range=5,format=png;"},
        {"image.tif#format=tif:1-10", &tif, "read image.tif range=1-10,format=tif;"},
        {"a.png#quality=90,size={w=3,h=\"4 5\"}", &png, "read a.png quality=90,size={w=3,h=\"4 5\"},format=png;"},
        {"dir.d/file", &d, "read dir.d/file format=d/file;"},
        {"noextension", &noext, "read noextension format=noextension;"},
    };
    // Each case names the format that must win. The list hands that format the path without its
    // "#" options and ":" range, and adds range= and format= to the options.
    for (const auto& c : cases) {
        c.format->calls.clear();
        list.Read(c.path, &image, nullptr, nullptr);
        EXPECT_EQ(c.format->calls, String(c.call)) << c.path;
        EXPECT_EQ(c.format->last_object, &image);
    }
    // Reading takes everything after the first ":" as the range.
    png.calls.clear();
    Resources options("format=png", true);
    // With caller options, format= stays first and range= is added after it. The caller's
    // Resources still reads "format=png" afterwards, so the list adds to a copy.
    list.Read("movie.mov:1-100#codec=mpeg4", nullptr, &options, nullptr);
    EXPECT_EQ(png.calls, String("read movie.mov format=png,range=\"1-100#codec=mpeg4\";"));
    EXPECT_EQ(options.ToString(), "format=png");
    // The extension match is case-sensitive, and the message quotes the path exactly as given,
    // range and options included.
    EXPECT_EQ(Failure([&] { list.Read("a.PNG", nullptr, nullptr, nullptr); }), "Unsupported file format (a.PNG)");
    EXPECT_EQ(Failure([&] { list.Read("a.PNG:3#x=1", nullptr, nullptr, nullptr); }),
              "Unsupported file format (a.PNG:3#x=1)");
}

TEST(FileFormatTest, WritingCutsOptionsBeforeTheRange) {
    CodecFormat codec;
    RecordingFormat plain("mov");
    // plain comes first, so it wins ties; codec wins the first write only through its +10.
    FileFormatList list(&plain, &codec);
    // Writing cuts the "#" options first and then takes the range after ":". This gives range
    // 1-100 and the option codec=mpeg4, the reverse of reading.
    list.Write("movie.mov:1-100#codec=mpeg4", nullptr, nullptr, nullptr);
    EXPECT_EQ(codec.calls, "write movie.mov codec=mpeg4,range=1-100,format=mov;");
    EXPECT_EQ(plain.calls, "");
    // Equal scores: the earlier format wins.
    list.Write("movie.mov", nullptr, nullptr, nullptr);
    EXPECT_EQ(plain.calls, "write movie.mov format=mov;");
}

TEST(FileFormatTest, EmptyListOrBadOptionsFail) {
    FileFormatList empty;
    // With no formats, both directions report the path as an unsupported file format.
    EXPECT_EQ(Failure([&] { empty.Read("a.png", nullptr, nullptr, nullptr); }), "Unsupported file format (a.png)");
    EXPECT_EQ(Failure([&] { empty.Write("a.png", nullptr, nullptr, nullptr); }), "Unsupported file format (a.png)");
    RecordingFormat png("png");
    FileFormatList list(&png);
    // The text after "#" is parsed as resources, so an unclosed brace raises the parser's own
    // message.
    EXPECT_EQ(Failure([&] { list.Read("a.png#x={", nullptr, nullptr, nullptr); }),
              "Expected } bracket at end of resources in MimeObject: StringInputStream");
    WriteOnlyFormat write_only;
    FileFormatList only(&write_only);
    // The extension still selects the write-only format, and its Read raises "Unimplemented" to
    // the caller.
    EXPECT_EQ(Failure([&] { only.Read("a.wo", nullptr, nullptr, nullptr); }), "Unimplemented");
}

}  // namespace
}  // namespace Nelo
