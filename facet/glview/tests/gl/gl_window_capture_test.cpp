// Poster snapshots (Print) and movie recordings (Pause) of GL windows, in a
// scratch folder, with a "beep" first on the search path that counts itself.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "core/clock.h"
#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "facet/glview/gl_window.h"
#include "facet/glview/tests/support/gl_window_testing.h"
#include "image/image.h"
#include "movie/quicktime/container_atoms.h"
#include "movie/quicktime/movie.h"
#include "movie/quicktime/sample_description.h"
#include "movie/quicktime/tests/movie_file_support.h"

#include <GL/gl.h>

namespace Nelo {
namespace {
namespace gl_window_capture_test {

using Facet::GlWindow;
using testing::ShownGlWindow;

// Each region of the view in a colour of its own: red from the column,
// green from the row of the poster's tile.
class RegionColours : public GlWindow {
public:
    using GlWindow::GlWindow;
    static Vector3<int> TileColour(int column, int row) { return {40 + 60 * column, 30 + 70 * row, 200}; }

    bool RenderRegion(const Box2f& region) override {
        ++regions;
        const Vector3<int> colour = TileColour(int(region.min.x * 4 + 0.5f), int(region.min.y * 4 + 0.5f));
        glClearColor(colour.x / 255.0f, colour.y / 255.0f, colour.z / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return true;
    }
    int regions = 0;
};

// The view in four quarters, drawn by paintGL only; RenderRegion does nothing.
class Quarters : public GlWindow {
public:
    using GlWindow::GlWindow;
    void paintGL() override {
        GlWindow::paintGL();
        glEnable(GL_SCISSOR_TEST);
        const int w = width(), h = height();
        const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
        for (int q = 0; q < 4; ++q) {
            glScissor(q % 2 * w / 2, q / 2 * h / 2, w / 2, h / 2);
            glClearColor(colours[q][0], colours[q][1], colours[q][2], 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        ++paints;
    }
    int paints = 0;
    // Paints once more and waits for it.
    bool Repainted() {
        const int before = paints;
        update();
        return testing::WaitUntil([&] { return paints > before; });
    }
};

class GlWindowCapture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Valid());
        std::filesystem::create_directory(scratch_ / "bin");
        const std::string beep = scratch_.Write("bin/beep", "#!/bin/sh\necho beep >> '" + (scratch_ / "beeps") + "'\n");
        chmod(beep.c_str(), 0755);
        const char* path = getenv("PATH");
        path_ = std::make_unique<testing::ScopedEnvironment>("PATH", (scratch_ / "bin:" + (path ? path : "")).c_str());
        directory_ = std::make_unique<testing::CurrentDirectoryChange>(scratch_.Path());
        ASSERT_TRUE(directory_->Changed());
    }
    void TearDown() override {
        directory_.reset();
        path_.reset();
    }

    int Beeps() const {
        std::ifstream file(scratch_ / "beeps");
        int lines = 0;
        for (std::string line; std::getline(file, line);) ++lines;
        return lines;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(scratch_ / name); }

    testing::ScratchDirectory scratch_;
    std::unique_ptr<testing::ScopedEnvironment> path_;
    std::unique_ptr<testing::CurrentDirectoryChange> directory_;
};

// Once no recording holds it, the program clock moves.
void ExpectClockRuns() {
    const double before = Time::Now();
    EXPECT_TRUE(testing::WaitUntil([&] { return Time::Now() > before; }));
}

// The movie has the frames, 800 x 600, as our QuickTime reader and ffprobe
// read it; ffmpeg decodes the window's quarters the right way up.
void ExpectMovie(const std::string& path, int frames) {
    ASSERT_TRUE(std::filesystem::exists(path));
    QuickTime::Movie movie(path);
    ASSERT_EQ(movie.movie->tracks.size(), 1u);
    QuickTime::SampleTableAtom& table = *movie.movie->tracks[0]->media->information->sample_table;
    EXPECT_EQ(table.chunk_offset->entry.Count(), frames);
    auto* video = dynamic_cast<QuickTime::SampleDescriptionAtom::VideoItem*>(table.description->items.at(0).get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 800);
    EXPECT_EQ(video->height, 600);
    NELO_REQUIRE_FFMPEG();
    auto stream = testing::ProbedStream(path);
    EXPECT_EQ(stream["nb_frames"], std::to_string(frames));
    EXPECT_EQ(stream["width"], "800");
    EXPECT_EQ(stream["height"], "600");
    int status = -1;
    const std::string decoded = testing::DecodedFrames(path, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(decoded.size(), std::size_t(frames) * 800 * 600 * 3);
    // Top left the third quarter (blue), bottom right the second (green).
    EXPECT_EQ(decoded.substr(0, 3), std::string("\0\0\xff", 3));
    EXPECT_EQ(decoded.substr(800 * 600 * 3 - 3, 3), std::string("\0\xff\0", 3));
}

Vector3<int> PixelAt(const Image& image, int x, int y) {
    const unsigned char* pixel = image.PixelAddress(Vector2<int>(x, y));
    return {pixel[0], pixel[1], pixel[2]};
}

TEST_F(GlWindowCapture, APosterHoldsEveryRegionInItsTile) {
    auto window = ShownGlWindow<RegionColours>(100, 50, "poster");
    QTest::keyClick(window.get(), Qt::Key_Print);
    EXPECT_EQ(window->regions, 16);
    const Image poster("image.tif", nullptr, nullptr);
    ASSERT_EQ(poster.Size(), Vector2<int>(400, 200));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(::testing::Message() << "column " << column << ", row " << row);
            const Vector3<int> colour = RegionColours::TileColour(column, row);
            const int x0 = 100 * column, y0 = 50 * row;
            for (Vector2<int> corner : {Vector2<int>(x0, y0), Vector2<int>(x0 + 99, y0 + 49)})
                EXPECT_EQ(PixelAt(poster, corner.x, corner.y), colour);
        }
    }
    // The tile of column 1, row 2: x 100 to 199, y 100 to 149 from the bottom.
    EXPECT_EQ(PixelAt(poster, 100, 100), RegionColours::TileColour(1, 2));
    EXPECT_EQ(PixelAt(poster, 199, 149), RegionColours::TileColour(1, 2));
    EXPECT_EQ(PixelAt(poster, 99, 100), RegionColours::TileColour(0, 2));
    EXPECT_EQ(PixelAt(poster, 200, 149), RegionColours::TileColour(2, 2));
    EXPECT_EQ(PixelAt(poster, 100, 99), RegionColours::TileColour(1, 1));
    EXPECT_EQ(PixelAt(poster, 199, 150), RegionColours::TileColour(1, 3));
}

TEST_F(GlWindowCapture, APlainWindowsPosterHolds16CopiesOfItsFrame) {
    auto window = ShownGlWindow<Quarters>(40, 30, "copies");
    ASSERT_TRUE(window->Repainted());
    const QImage frame = window->grabFramebuffer();
    QTest::keyClick(window.get(), Qt::Key_Print);
    const Image poster("image.tif", nullptr, nullptr);
    ASSERT_EQ(poster.Size(), Vector2<int>(160, 120));
    int mismatches = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const QColor expected = frame.pixelColor(x % 40, 29 - y % 30);
            if (PixelAt(poster, x, y) != Vector3<int>(expected.red(), expected.green(), expected.blue())) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(PixelAt(poster, 0, 0), Vector3<int>(255, 0, 0));
    EXPECT_EQ(PixelAt(poster, 159, 119), Vector3<int>(255, 255, 0));
}

TEST_F(GlWindowCapture, APosterThatCannotBeWrittenIsAnError) {
    auto window = ShownGlWindow<RegionColours>(20, 10, "unwritable poster");
    std::filesystem::create_directory(scratch_ / "image.tif");
    Facet::Key* print_key = window->Keys().at(1);
    ASSERT_EQ(print_key->Name(), "print");
    const std::string message = testing::MessageOf([&] { print_key->Activate(); });
    EXPECT_NE(message.find("image.tif"), std::string::npos) << message;
    EXPECT_EQ(window->regions, 16);
    // Nothing of it stays: the next poster is written.
    std::filesystem::remove(scratch_ / "image.tif");
    print_key->Activate();
    EXPECT_EQ(Image("image.tif", nullptr, nullptr).Size(), Vector2<int>(80, 40));
}

TEST_F(GlWindowCapture, PauseResizesThenRecordsAndStops) {
    auto window = ShownGlWindow<Quarters>(640, 480, "movie");
    QTest::keyClick(window.get(), Qt::Key_Pause);
    ASSERT_TRUE(testing::WaitUntil([&] { return window->GlBuffer::Size() == Vector2<int>(800, 600); }));
    EXPECT_EQ(window->Size(), Vector2<int>(800, 600));
    ASSERT_TRUE(window->Repainted());
    EXPECT_FALSE(window->Recording());
    EXPECT_EQ(Beeps(), 0);

    // The test holds the clock too, so that every step is exact.
    FreezeClock();
    const double start = Time::Now();
    QTest::keyClick(window.get(), Qt::Key_Pause);
    EXPECT_TRUE(window->Recording());
    EXPECT_EQ(Beeps(), 1);
    EXPECT_DOUBLE_EQ(Time::Now(), start + 0.04f);
    for (int frame = 1; frame <= 3; ++frame) {
        window->AddMovieFrame();
        EXPECT_DOUBLE_EQ(Time::Now(), start + 0.04f * (frame + 1));
    }
    EXPECT_FALSE(Exists("snap.mov"));
    QTest::keyClick(window.get(), Qt::Key_Pause);
    EXPECT_FALSE(window->Recording());
    EXPECT_EQ(Beeps(), 3);
    // Recording no more: frames change nothing.
    window->AddMovieFrame();
    const double stopped = Time::Now();
    EXPECT_DOUBLE_EQ(stopped, start + 0.04f * 4);
    UnfreezeClock();
    // The clock runs on from where the recording left it.
    EXPECT_GE(Time::Now(), stopped);
    EXPECT_TRUE(testing::WaitUntil([&] { return Time::Now() > stopped; }));

    ExpectMovie(scratch_ / "snap.mov", 3);
}

// Any GL window records what it paints while Pause is on, without help
// from its subclass: one movie frame a paint.
class CountedQuarters : public Quarters {
public:
    using Quarters::Quarters;
    void paintGL() override {
        Quarters::paintGL();
        if (Recording()) ++recorded;
    }
    int recorded = 0;
};

TEST_F(GlWindowCapture, EveryPaintWhileRecordingAddsAFrame) {
    auto window = ShownGlWindow<CountedQuarters>(800, 600, "painted movie");
    QTest::keyClick(window.get(), Qt::Key_Pause);
    ASSERT_TRUE(window->Recording());
    for (int paint = 0; paint < 3; ++paint) {
        const int before = window->recorded;
        window->update();
        ASSERT_TRUE(testing::WaitUntil([&] { return window->recorded > before; }));
    }
    QTest::keyClick(window.get(), Qt::Key_Pause);
    ASSERT_FALSE(window->Recording());
    ASSERT_GE(window->recorded, 3);
    ExpectMovie(scratch_ / "snap.mov", window->recorded);
}

TEST_F(GlWindowCapture, AMovieThatCannotBeCompletedStillEndsTheRecording) {
    auto window = ShownGlWindow<Quarters>(800, 600, "failing movie");
    QTest::keyClick(window.get(), Qt::Key_Pause);
    ASSERT_TRUE(window->Recording());
    window->AddMovieFrame();
    // The movie is written when the recording stops, and cannot be.
    std::filesystem::create_directory(scratch_ / "snap.mov");
    // The failure leaves the key's slot for the application to report. (Not
    // through a key event: Qt's frames, built without exceptions, would leak.)
    Facet::Key* movie_key = window->Keys().at(2);
    ASSERT_EQ(movie_key->Name(), "movie");
    EXPECT_EQ(testing::MessageOf([&] { movie_key->Activate(); }), "Cannot save over a directory: snap.mov");
    EXPECT_FALSE(window->Recording());
    EXPECT_EQ(Beeps(), 3);
    ExpectClockRuns();
}

// A window resized while it records stops the recording once, with a
// warning, and the movie keeps the frames before.
TEST_F(GlWindowCapture, ResizingARecordingWindowStopsTheRecording) {
    auto window = ShownGlWindow<Quarters>(800, 600, "resized while recording");
    ASSERT_TRUE(window->Repainted());
    QTest::keyClick(window.get(), Qt::Key_Pause);
    ASSERT_TRUE(window->Recording());
    for (int frame = 0; frame < 2; ++frame) window->AddMovieFrame();
    // The paint after the resize records the first frame of the new size.
    ::testing::internal::CaptureStderr();
    window->resize(640, 480);
    ASSERT_TRUE(testing::WaitUntil([&] { return !window->Recording(); }));
    window->AddMovieFrame();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Recording stopped: a frame of 640 x 480 in a movie of 800 x 600: snap.mov\n");
    EXPECT_EQ(Beeps(), 3);
    ExpectClockRuns();
    // The frames before: those added and those painted before the resize.
    const int frames = QuickTime::Movie(scratch_ / "snap.mov").movie->tracks.at(0)->media->header->duration / 24;
    EXPECT_GE(frames, 2);
    ExpectMovie(scratch_ / "snap.mov", frames);
}

TEST_F(GlWindowCapture, ClosingARecordingWindowCompletesTheMovie) {
    auto window = ShownGlWindow<Quarters>(800, 600, "closed while recording");
    ASSERT_TRUE(window->Repainted());
    QTest::keyClick(window.get(), Qt::Key_Pause);
    for (int frame = 0; frame < 2; ++frame) window->AddMovieFrame();
    window.reset();
    EXPECT_EQ(Beeps(), 1);
    ExpectMovie(scratch_ / "snap.mov", 2);
    ExpectClockRuns();

    // A movie that cannot be written is a warning there.
    window = ShownGlWindow<Quarters>(800, 600, "closed, failing");
    QTest::keyClick(window.get(), Qt::Key_Pause);
    window->AddMovieFrame();
    std::filesystem::remove(scratch_ / "snap.mov");
    std::filesystem::create_directory(scratch_ / "snap.mov");
    ::testing::internal::CaptureStderr();
    window.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Cannot save over a directory: snap.mov\n");
    ExpectClockRuns();
}

}  // namespace gl_window_capture_test
}  // namespace
}  // namespace Nelo
