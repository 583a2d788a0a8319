/*
 * Tests the error wording of an image format through NamingFormat, a reader that sets its error
 * affixes on each read and then fails. It also checks the scores and the Write behaviour that come
 * from the shared file-format base.
 */
#include "image/image_file_format.h"

#include <gtest/gtest.h>

#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {

using testing::MessageOf;

// A reader that names the file in its errors, as the SGI reader does.
class NamingFormat : public ImageFileFormat {
public:
    NamingFormat() {
        AddName("sgi", "SGI image");
        AddName("rgb", "SGI image");
    }
    // The affixes are set before either error is raised, so both messages carry the path of this
    // read.
    void Read(const String& path, void*, const Resources&, InputStream*) override {
        SetErrorAffixes("SGI image ", ": " + path);
        if (path.find("old") != String::npos) RaiseUnsupported("compressed colour map");
        RaiseError("Bad magic number");
    }
};

TEST(ImageFileFormat, ErrorsCarryTheAffixesOfTheLatestRead) {
    NamingFormat format;
    // Before any Read has set affixes, a message comes out bare.
    EXPECT_EQ(MessageOf([&] { format.RaiseError("plain"); }), "plain");
    EXPECT_EQ(MessageOf([&] { format.Read("a.sgi", nullptr, Resources(), nullptr); }),
              "SGI image Bad magic number: a.sgi");
    // Percent signs in the path show up literally, so the path is not read as a format string.
    EXPECT_EQ(MessageOf([&] { format.Read("b%s%d.sgi", nullptr, Resources(), nullptr); }),
              "SGI image Bad magic number: b%s%d.sgi");
    EXPECT_EQ(MessageOf([&] { format.Read("old.rgb", nullptr, Resources(), nullptr); }),
              String("SGI image Currently unsupported format: compressed colour map") + SAMPLE_FILE_REQUEST +
                  ": old.rgb");
    // Affixes set directly replace those left by the last Read.
    format.SetErrorAffixes("P", "S");
    EXPECT_EQ(MessageOf([&] { format.RaiseUnsupported("T"); }),
              String("PCurrently unsupported format: T") + SAMPLE_FILE_REQUEST + "S");
}

TEST(ImageFileFormat, InheritsTheFileFormatBase) {
    NamingFormat format;
    // Either name added in the constructor scores 50 when given as "format", and an unknown name
    // scores 0.
    EXPECT_EQ(format.ReadScore("x", Resources("format=sgi", true)), 50);
    EXPECT_EQ(format.ReadScore("x", Resources("format=rgb", true)), 50);
    EXPECT_EQ(format.ReadScore("x", Resources("format=png", true)), 0);
    EXPECT_EQ(MessageOf([&] { format.Write("a.sgi", nullptr, Resources(), nullptr); }), "Unimplemented");
    EXPECT_NE(String(SAMPLE_FILE_REQUEST).find("sample files"), String::npos);
}

}  // namespace
}  // namespace Nelo
