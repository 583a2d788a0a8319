// Poster snapshots and movie recording of GL windows.

#include <GL/gl.h>

#include <cstdlib>

#include "core/clock.h"
#include "core/errors.h"
#include "facet/glview/gl_window.h"
#include "gl/gl_image.h"
#include "image/image.h"
#include "movie/output_movie.h"

namespace Nelo::Facet {

namespace {

constexpr int POSTER_TILES = 4;
constexpr const char* POSTER_FILE = "image.tif";
constexpr int MOVIE_WIDTH = 800;
constexpr int MOVIE_HEIGHT = 600;
// The movie output writes QuickTime only uncompressed.
constexpr const char* MOVIE_NAME = "snap.mov#codec=uncompressed";
constexpr const char* MOVIE_FILE = "snap.mov";
// One frame of a 25 frames a second movie, in the program clock's steps.
constexpr float FRAME_STEP = 0.04f;
constexpr PixelFormat RGBA_BYTES(4, BYTE_COMPONENT);

// The signal to the user that a recording starts or stops; whether it sounds
// does not matter.
void Beep() {
    const int ignored = std::system("beep");
    static_cast<void>(ignored);
}

}  // namespace

OpaquePosterClear::OpaquePosterClear() {
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour_);
    glClearColor(colour_[0], colour_[1], colour_[2], 1);
}

OpaquePosterClear::~OpaquePosterClear() { glClearColor(colour_[0], colour_[1], colour_[2], colour_[3]); }

void GlWindow::SnapShot() {
    MakeCurrent();
    const OpaquePosterClear opaque;
    const Vector2<int> size = Size();
    Image poster(Vector2<int>(POSTER_TILES * size.x, POSTER_TILES * size.y), RGBA_BYTES);
    for (int y = 0; y < POSTER_TILES; ++y) {
        for (int x = 0; x < POSTER_TILES; ++x) {
            const float tiles = POSTER_TILES;
            RenderRegion(Box2f(x / tiles, y / tiles, (x + 1) / tiles, (y + 1) / tiles));
            Image tile = poster.Cropped(Box2i(x * size.x, y * size.y, (x + 1) * size.x, (y + 1) * size.y), true);
            GlImage(&tile).ReadPixels(Vector2<int>(0, 0));
        }
    }
    poster.Save(POSTER_FILE, nullptr, nullptr);
    // The last tile is in the framebuffer object: show the view again.
    update();
}

void GlWindow::SnapMovie() {
    if (width() != MOVIE_WIDTH || height() != MOVIE_HEIGHT) {
        resize(MOVIE_WIDTH, MOVIE_HEIGHT);
        return;
    }
    if (!movie_.IsNull()) {
        // The recording ends even when completing the movie fails.
        try {
            movie_->Finish();
        } catch (...) {
            StopRecording();
            throw;
        }
        StopRecording();
        return;
    }
    movie_.Set(new OutputMovie(MOVIE_NAME, nullptr), true);
    FreezeClock();
    AdvanceClock(FRAME_STEP);
    Beep();
    update();
}

void GlWindow::StopRecording() {
    movie_.Set(nullptr, true);
    Beep();
    UnfreezeClock();
    Beep();
    update();
}

void GlWindow::AddMovieFrame() {
    if (movie_.IsNull()) return;
    const Vector2<int> size = Size();
    if (size != Vector2<int>(MOVIE_WIDTH, MOVIE_HEIGHT)) {
        // Resized while recording: the movie is completed with the frames so
        // far. Called from painting, so nothing is raised.
        Warning("Recording stopped: a frame of %d x %d in a movie of %d x %d: %s", size.x, size.y, MOVIE_WIDTH,
                MOVIE_HEIGHT, MOVIE_FILE);
        try {
            movie_->Finish();
        } catch (const Exception& failure) {
            Warning("%s", failure.Message().c_str());
        }
        StopRecording();
        return;
    }
    MakeCurrent();
    Image frame(size, RGBA_BYTES);
    GlImage(&frame).ReadPixels(Vector2<int>(0, 0));
    movie_->AddFrame(frame);
    AdvanceClock(FRAME_STEP);
}

}  // namespace Nelo::Facet
