/*
 * Exercises GlDisplay, GlPbuffer and GlBuffer against a live X server. It covers opening
 * connections, creating pbuffers, how X and GL errors surface, and which display is current. A
 * GlJournal records the GLX, GL and Xlib calls made while it lives, with each argument stored as a
 * double. Tests therefore create one right before the step they inspect and compare counts and
 * argument lists. Most tests use the fixture's display_ and buffer_. They check that the display
 * still draws after each error by clearing to a known colour and reading the result back.
 */
#include "gl/gl_display.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/gl_buffer.h"
#include "gl/gl_checks.h"
#include "gl/tests/support/gl_fixture.h"
#include "gl/tests/support/gl_journal.h"
#include "gl/tests/support/pin_libraries.h"

// After GoogleTest, which has names that Xlib's macros (None, Bool) would replace.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace Nelo {
namespace {

using testing::GlFixture;
using testing::GlJournal;
using testing::MessageOf;

using DisplayTest = GlFixture;

// The colour of every corner and the centre of the current buffer.
std::vector<std::vector<int>> ReadCornersAndCentre(const GlBuffer& buffer) {
    // The buffer is only used for its size; the pixels come from whatever is current, so the
    // caller must make the buffer current first.
    const Vector2<int> size = buffer.Size();
    // Four corners then the centre; for a 512 x 512 buffer these are (0,0), (511,0), (0,511),
    // (511,511) and (256,256).
    const int points[5][2] = {{0, 0}, {size.x - 1, 0}, {0, size.y - 1}, {size.x - 1, size.y - 1}, {size.x / 2, size.y / 2}};
    std::vector<std::vector<int>> colours;
    for (const auto& point : points) {
        unsigned char pixel[4] = {};
        glReadPixels(point[0], point[1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        colours.push_back({pixel[0], pixel[1], pixel[2], pixel[3]});
    }
    return colours;
}

// Byte conversion rounds each component: 0.25 * 255 = 63.75 gives 64, 0.5 * 255 = 127.5 gives 128
// and 0.75 * 255 = 191.25 gives 191.
void ExpectClearsTo64_128_191_255(const GlBuffer& buffer) {
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (const auto& colour : ReadCornersAndCentre(buffer)) EXPECT_EQ(colour, (std::vector<int>{64, 128, 191, 255}));
    // Runs after the reads so that an error from the clear or from glReadPixels fails the test as
    // an exception.
    CheckGlError("");
}

TEST_F(DisplayTest, OpensByNameWithTheScreenOfTheConnection) {
    Display* x = display_->XDisplay();
    ASSERT_NE(x, nullptr);
    // A display opened by name owns its connection, unlike one attached to an existing connection.
    EXPECT_FALSE(display_->IsExternal());
    EXPECT_NE(display_->SharedContext(), nullptr);
    EXPECT_EQ(display_->Screen(), DefaultScreen(x));
    EXPECT_EQ(display_->ScreenWidth(), DisplayWidth(x, DefaultScreen(x)));
    EXPECT_EQ(display_->ScreenHeight(), DisplayHeight(x, DefaultScreen(x)));
    EXPECT_GT(display_->ScreenWidth(), 0);
}

TEST_F(DisplayTest, ApplicationPbufferClearsAndReadsBack) {
    GlJournal journal;
    auto pbuffer = ApplicationPbuffer(512, 512);
    EXPECT_EQ(pbuffer->Size(), Vector2<int>(512, 512));
    EXPECT_EQ(pbuffer->Box(), Box2i(0, 0, 512, 512));
    // A count of zero proves that construction alone does not bind the context, so the caller must
    // call MakeCurrent before drawing.
    EXPECT_EQ(journal.Count("glXMakeContextCurrent"), 0);  // the constructor leaves it to its user
    pbuffer->MakeCurrent();
    // Making a buffer current also makes its display the current one.
    EXPECT_EQ(GlDisplay::Current(RAISE_ERROR), display_.get());
    ExpectClearsTo64_128_191_255(*pbuffer);

    // The context shares the display's context and is made current on the pbuffer for drawing and reading.
    const auto contexts = journal.CallsTo("glXCreateNewContext");
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0].arguments[1], GLX_RGBA_TYPE);
    // Pointers are compared by their address converted to double, the form in which the journal
    // stores every argument.
    EXPECT_EQ(contexts[0].arguments[2], double(reinterpret_cast<std::uintptr_t>(display_->SharedContext())));
    EXPECT_EQ(contexts[0].arguments[3], True);
    const auto current = journal.CallsTo("glXMakeContextCurrent");
    ASSERT_EQ(current.size(), 1u);
    // The same nonzero drawable is bound for both drawing and reading.
    EXPECT_NE(current[0].arguments[1], 0);
    EXPECT_EQ(current[0].arguments[1], current[0].arguments[2]);
    EXPECT_EQ(current[0].arguments[3], double(reinterpret_cast<std::uintptr_t>(pbuffer->Context())));
}

// Each case gives the constructor's arguments, the exact attribute list expected in the single
// glXChooseFBConfig call, and the expected message. With alpha false the value after 11 is 0
// whatever alpha_bits holds, and the last case puts 32 there. With depth false the depth entry is
// 0 although depth_bits is 16. Float components append four more values.
TEST_F(DisplayTest, PbufferRequestsCarryTheAttributesInOrder) {
    const struct {
        const char* name;
        bool depth, alpha;
        int red_bits, depth_bits, alpha_bits;
        bool float_components;
        std::vector<double> attributes;
        const char* error;
    } cases[] = {
        {"the application's", true, false, 8, 24, 8, false, {8, 8, 11, 0, 12, 24, 14, 0, 5, 0}, "(no exception)"},
        {"without depth the depth bits do nothing", false, false, 5, 16, 8, false, {8, 5, 11, 0, 12, 0, 14, 0, 5, 0},
         "(no exception)"},
        // Mesa has no float pbuffer configuration.
        {"float", true, false, 8, 24, 8, true, {8, 8, 11, 0, 12, 24, 14, 0, 5, 0, 0x20B0, 1, 0x8010, 4},
         "Could not match frame buffer configuration"},
        {"float with alpha", true, true, 32, 24, 32, true, {8, 32, 11, 32, 12, 24, 14, 0, 5, 0, 0x20B0, 1, 0x8010, 4},
         "Could not match frame buffer configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlJournal journal;
        // MessageOf yields "(no exception)" when the lambda returns normally. The pbuffer is
        // destroyed when the lambda ends, so the destroy counts below include it.
        const std::string message = MessageOf([&] {
            GlPbuffer pbuffer(display_.get(), Vector2<int>(32, 16), c.depth, c.alpha, c.red_bits, c.depth_bits,
                              c.alpha_bits, c.float_components);
        });
        EXPECT_EQ(message, c.error);
        const auto choices = journal.CallsTo("glXChooseFBConfig");
        ASSERT_EQ(choices.size(), 1u);
        EXPECT_EQ(choices[0].arguments, c.attributes);
        // On success the pbuffer request carries the 32 x 16 size among fixed values. The buffer's
        // destruction releases both its pbuffer and its context.
        if (message == "(no exception)") {
            const auto pbuffers = journal.CallsTo("glXCreatePbuffer");
            ASSERT_EQ(pbuffers.size(), 1u);
            EXPECT_EQ(pbuffers[0].arguments, (std::vector<double>{0x8041, 32, 0x8040, 16, 0x801B, 0, 0x20, 0x8000}));
            EXPECT_EQ(journal.Count("glXDestroyPbuffer"), 1);
            EXPECT_EQ(journal.Count("glXDestroyContext"), 1);
        } else {
            // The configuration is matched before anything else is created, so a failed match
            // leaves no context or pbuffer to undo.
            EXPECT_EQ(journal.Count("glXCreateNewContext"), 0);
            EXPECT_EQ(journal.Count("glXCreatePbuffer"), 0);
        }
    }
}

// A caller's list is passed unchanged; the terminating None does not appear among the recorded
// arguments.
TEST_F(DisplayTest, AttributeListConstructorsTakeTheListAsItIs) {
    const int attributes[] = {GLX_RED_SIZE, 8, GLX_DEPTH_SIZE, 16, GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, None};
    GlJournal journal;
    GlPbuffer pbuffer(display_.get(), Vector2<int>(20, 10), attributes);
    ASSERT_EQ(journal.Count("glXChooseFBConfig"), 1);
    EXPECT_EQ(journal.CallsTo("glXChooseFBConfig")[0].arguments,
              (std::vector<double>{GLX_RED_SIZE, 8, GLX_DEPTH_SIZE, 16, GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT}));
    pbuffer.MakeCurrent();
    ExpectClearsTo64_128_191_255(pbuffer);

    // No configuration has 99 red bits, so the plain GlBuffer constructor raises the same message
    // as the pbuffer.
    const int impossible[] = {GLX_RED_SIZE, 99, None};
    EXPECT_EQ(MessageOf([&] { GlBuffer buffer(display_.get(), Vector2<int>(1, 1), impossible); }),
              "Could not match frame buffer configuration");
}

TEST_F(DisplayTest, AnXErrorOfAStepLeavesThatStep) {
    // The server refuses a pbuffer beyond its limits; the error leaves the
    // constructor that caused it, and nothing of the buffer stays behind.
    GlJournal journal;
    const std::string message =
        MessageOf([&] { GlPbuffer pbuffer(display_.get(), Vector2<int>(100000, 100000), true, false, 8, 24, 8, false); });
    // The BadAlloc arrives from the server and is raised by the pbuffer constructor itself.
    EXPECT_EQ(message, "X error: BadAlloc (insufficient resources for operation)");
    // Both the pbuffer and the context were created before the error and are destroyed before it
    // leaves, one destroy for each create.
    EXPECT_EQ(journal.Count("glXCreatePbuffer"), 1);
    EXPECT_EQ(journal.Count("glXDestroyPbuffer"), 1);
    EXPECT_EQ(journal.Count("glXCreateNewContext"), 1);
    EXPECT_EQ(journal.Count("glXDestroyContext"), 1);
    // The error was consumed when raised, so a later Sync reports nothing.
    EXPECT_EQ(MessageOf([&] { display_->Sync(); }), "(no exception)");
    // The display still works.
    buffer_->MakeCurrent();
    ExpectClearsTo64_128_191_255(*buffer_);
}

TEST(DisplayOpenTest, ABadDisplayNameRaises) {
    EXPECT_EQ(MessageOf([] { GlDisplay display(":999"); }), "Could not open display: :999");
    testing::ScopedEnvironment variable("DISPLAY", ":998");
    // A null name falls back to the DISPLAY variable, and the message names the display that
    // failed.
    EXPECT_EQ(MessageOf([] { GlDisplay display(nullptr); }), "Could not open display: :998");
}

TEST(DisplayOpenTest, AScreenWithoutConfigurationsRaisesAndClosesTheConnection) {
    GlJournal journal;
    // From here on the journal makes every configuration query find nothing.
    journal.FindNoFBConfig();
    // The display constructor fails its own assertion before creating a context and closes the
    // connection it opened, leaving no current display behind.
    EXPECT_EQ(MessageOf([] { GlDisplay display(std::getenv("DISPLAY")); }), "Assert failed: number>0");
    EXPECT_EQ(journal.Count("glXCreateNewContext"), 0);
    EXPECT_EQ(journal.Count("XCloseDisplay"), 1);
    EXPECT_EQ(GlDisplay::Current(RETURN_NULL), nullptr);
}

TEST_F(DisplayTest, ABufferWithoutConfigurationRaises) {
    GlJournal journal;
    journal.FindNoFBConfig();
    EXPECT_EQ(MessageOf([&] { ApplicationPbuffer(8, 8); }), "Could not match frame buffer configuration");
    EXPECT_EQ(journal.Count("glXCreateNewContext"), 0);
}

TEST_F(DisplayTest, AProtocolErrorLeavesSyncAndTheDisplayStillWorks) {
    Display* x = display_->XDisplay();
    // X errors are asynchronous: the bad request is only queued here and is reported at the next
    // round trip.
    XDestroyWindow(x, 0x3fffffff);  // no such window
    EXPECT_EQ(MessageOf([&] { display_->Sync(); }), "X error: BadWindow (invalid Window parameter)");
    // A reported error is cleared, so the same error is never raised twice.
    EXPECT_EQ(MessageOf([&] { display_->Sync(); }), "(no exception)");

    // The first error is the one raised; the step that caused it raises.
    XDestroyWindow(x, 0x3ffffffe);
    XFreePixmap(x, 0x3ffffffd);
    EXPECT_EQ(MessageOf([&] { buffer_->MakeCurrent(); }), "X error: BadWindow (invalid Window parameter)");
    // The later pixmap error is not raised by a following Sync either: only the first error of a
    // step survives.
    EXPECT_EQ(MessageOf([&] { display_->Sync(); }), "(no exception)");

    buffer_->MakeCurrent();
    ExpectClearsTo64_128_191_255(*buffer_);
}

TEST_F(DisplayTest, SyncDropsQueuedEvents) {
    Display* x = display_->XDisplay();
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    // StructureNotifyMask makes the server send an event when the window is mapped.
    XSelectInput(x, window, StructureNotifyMask);
    XMapWindow(x, window);
    // XSync with False waits for the server but keeps queued events, so some remain pending.
    XSync(x, False);
    EXPECT_GT(XPending(x), 0);
    // Unlike XSync above, the display's Sync discards the queued events.
    display_->Sync();
    EXPECT_EQ(XPending(x), 0);
    XDestroyWindow(x, window);
    // Discards the events produced by destroying the window as well.
    display_->Sync();
}

TEST(DisplayIoErrorTest, ABrokenConnectionExitsWithStatus1) {
    // The threadsafe style runs the death test in a freshly started process rather than a forked
    // copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GlDisplay display(std::getenv("DISPLAY"));
            close(ConnectionNumber(display.XDisplay()));
            display.Sync();
        },
        ::testing::ExitedWithCode(1), "^Error in X communication\n$");
}

TEST_F(DisplayTest, CurrentDisplayRules) {
    GlDisplay::SetCurrent(nullptr);
    EXPECT_EQ(GlDisplay::Current(RETURN_NULL), nullptr);
    // Even CREATE_IF_MISSING returns null here rather than opening a display.
    EXPECT_EQ(GlDisplay::Current(CREATE_IF_MISSING), nullptr);
    EXPECT_EQ(MessageOf([] { GlDisplay::Current(RAISE_ERROR); }), "No GL display current");
    EXPECT_EQ(MessageOf([&] { display_->CheckCurrent(); }), "Assert failed: current==this");

    buffer_->MakeCurrent();
    EXPECT_EQ(GlDisplay::Current(RAISE_ERROR), display_.get());
    EXPECT_EQ(MessageOf([&] { display_->CheckCurrent(); }), "(no exception)");

    // A buffer of a second display switches the current display to it.
    auto second = std::make_unique<GlDisplay>(std::getenv("DISPLAY"));
    {
        // Creating a buffer on another display does not change the current one; only MakeCurrent
        // does.
        GlPbuffer other(second.get(), Vector2<int>(16, 16), true, false, 8, 24, 8, false);
        EXPECT_EQ(GlDisplay::Current(RETURN_NULL), display_.get());
        other.MakeCurrent();
        EXPECT_EQ(GlDisplay::Current(RETURN_NULL), second.get());
        EXPECT_EQ(MessageOf([&] { display_->CheckCurrent(); }), "Assert failed: current==this");
        ExpectClearsTo64_128_191_255(other);
        // Makes display_ current again before other and second go, so the checks below start from
        // display_.
        buffer_->MakeCurrent();
    }
    // Destroying a display that is not current leaves the current display.
    second.reset();
    EXPECT_EQ(GlDisplay::Current(RETURN_NULL), display_.get());
    ExpectClearsTo64_128_191_255(*buffer_);

    // Destroying the current one clears it.
    GlDisplay::SetCurrent(second.get());
    second = std::make_unique<GlDisplay>(std::getenv("DISPLAY"));
    GlDisplay::SetCurrent(second.get());
    // Destroying the display that is current leaves no current display rather than a dangling
    // pointer.
    second.reset();
    EXPECT_EQ(GlDisplay::Current(RETURN_NULL), nullptr);
}

TEST_F(DisplayTest, ClosingADisplayReleasesItsCurrentContext) {
    // A context left current on a closed connection could never be freed.
    {
        // Made current on a display that is then closed; the closing must release the context
        // first.
        GlDisplay second(std::getenv("DISPLAY"));
        GlPbuffer other(&second, Vector2<int>(16, 16), true, false, 8, 24, 8, false);
        other.MakeCurrent();
        ExpectClearsTo64_128_191_255(other);
    }
    // Neither a context nor a display is left bound once second is closed.
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_EQ(glXGetCurrentDisplay(), nullptr);
    buffer_->MakeCurrent();
    ExpectClearsTo64_128_191_255(*buffer_);
}

TEST(ExternalDisplayTest, AnAttachedDisplayIsNeverClosed) {
    Display* x = XOpenDisplay(std::getenv("DISPLAY"));
    ASSERT_NE(x, nullptr);
    int number = 0;
    // A list holding only None places no constraint, so it matches every configuration.
    const int every[] = {None};
    GLXFBConfig* configurations = glXChooseFBConfig(x, DefaultScreen(x), every, &number);
    ASSERT_GT(number, 0);
    // The connection and context are created outside GlDisplay and freed by the test itself.
    GLXContext context = glXCreateNewContext(x, configurations[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configurations);
    {
        GlJournal journal;
        {
            GlDisplay attached(x, context);
            EXPECT_TRUE(attached.IsExternal());
            EXPECT_EQ(attached.XDisplay(), x);
            EXPECT_EQ(attached.SharedContext(), context);
            EXPECT_EQ(attached.Screen(), DefaultScreen(x));
            EXPECT_EQ(attached.ScreenWidth(), DisplayWidth(x, DefaultScreen(x)));
            // Making it current lets the check after the scope show that its destruction clears
            // the current display.
            GlDisplay::SetCurrent(&attached);

            // A default-built display counts as external, has no connection, and accepts Sync as a
            // no-op until Attach gives it one.
            GlDisplay empty;
            EXPECT_TRUE(empty.IsExternal());
            EXPECT_EQ(empty.XDisplay(), nullptr);
            empty.Sync();
            empty.Attach(x, context);
            EXPECT_EQ(empty.ScreenHeight(), DisplayHeight(x, DefaultScreen(x)));
            EXPECT_EQ(empty.SharedContext(), context);

            // A buffer on an attached display still destroys its own context.
            GlPbuffer pbuffer(&attached, Vector2<int>(8, 8), true, false, 8, 24, 8, false);
            pbuffer.MakeCurrent();
            ExpectClearsTo64_128_191_255(pbuffer);
            // Unbinds the pbuffer's context before the buffers and displays of this scope are
            // destroyed.
            testing::ReleaseCurrentContext();
            testing::PinLoadedLibraries();
        }
        EXPECT_EQ(GlDisplay::Current(RETURN_NULL), nullptr);
        EXPECT_EQ(journal.Count("XCloseDisplay"), 0);
        ASSERT_EQ(journal.Count("glXDestroyContext"), 1);  // the pbuffer's
        // The one destroyed context is the pbuffer's own, not the shared context handed to the
        // attached display.
        EXPECT_NE(journal.CallsTo("glXDestroyContext")[0].arguments[1],
                  double(reinterpret_cast<std::uintptr_t>(context)));
    }
    // An attached display leaves the connection and the shared context to the caller that made
    // them.
    glXDestroyContext(x, context);
    XCloseDisplay(x);
}

TEST(DefaultBufferTest, HasNoDisplayAndDestroysNothing) {
    GlJournal journal;
    {
        // A default buffer has no display, an empty size and box, and a null context. Its
        // destruction makes no GLX call.
        GlBuffer buffer;
        EXPECT_EQ(buffer.Size(), Vector2<int>(0, 0));
        EXPECT_EQ(buffer.Box(), Box2i(0, 0, 0, 0));
        EXPECT_EQ(buffer.Context(), nullptr);
    }
    EXPECT_EQ(journal.Count("glXDestroyContext"), 0);
}

// A child of a display, counting its own deletion.
class Child : public FamilyObject {
public:
    // deleted refers to a counter owned by the test, which must outlive the child.
    Child(FamilyObject* parent, bool owned, int& deleted) : FamilyObject(parent, owned), deleted_(deleted) {}
    ~Child() override { ++deleted_; }

private:
    int& deleted_;
};

TEST_F(DisplayTest, DestructorsWarnInsteadOfRaising) {
    // A GL error pending when a buffer or the display goes is printed as a warning.
    auto pbuffer = ApplicationPbuffer(8, 8);
    {
        GlJournal journal;
        // The journal makes the next GL error check report this queued error; the warning names it
        // GL_INVALID_ENUM.
        journal.QueueGlErrors({0x0500});
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(pbuffer.reset());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: GL:  (GL_INVALID_ENUM)\n");
    }

    // The family part deletes owned children and detaches the others with a warning.
    int deleted = 0;
    // An owned child allocated with new; the display deletes it, which the count of 1 below
    // confirms.
    new Child(display_.get(), true, deleted);
    // Not owned and on the stack, so the display only detaches it and warns that one object
    // remained.
    Child stray(display_.get(), false, deleted);
    // Unbinds and destroys the fixture's buffer first, so only the display's own context is left
    // for the destruction below to release.
    testing::ReleaseCurrentContext();
    buffer_.reset();
    GlJournal journal;
    journal.QueueGlErrors({0x0501});
    // An X error still pending when the display closes is printed as a warning rather than raised.
    XDestroyWindow(display_->XDisplay(), 0x3fffffff);  // no such window: an X error pending at the close
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(display_.reset());
    // The warnings come in a fixed order: the GL error, then the X error, then the count of
    // remaining objects.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: GL:  (GL_INVALID_VALUE)\nWarning: X error: BadWindow (invalid Window parameter)\n"
              "Warning: Still objects at destruction: 1\n");
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(stray.Parent(), nullptr);
    // With buffer_ already gone, the only context destroyed is the display's shared one.
    EXPECT_EQ(journal.Count("glXDestroyContext"), 1);
    EXPECT_EQ(journal.Count("XCloseDisplay"), 1);
}

TEST_F(DisplayTest, Ortho2DCountsPixels) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Both matrices are disturbed first, so the checks show that Ortho2D replaces them rather than
    // multiplying them.
    glTranslatef(3, 4, 5);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    buffer_->Ortho2D();

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const float size = testing::FIXTURE_BUFFER_SIZE;
    // Column-major: scale 2/size and offset -1 map x from 0..size to -1..1, so x = size gives 2 -
    // 1 = 1.
    const GLfloat expected[16] = {2 / size, 0, 0, 0, 0, 2 / size, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(projection[i], expected[i]) << i;
        EXPECT_EQ(modelview[i], i % 5 == 0 ? 1 : 0) << i;
    }
    // A pixel drawn at (10, 20) lands there.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_POINTS);
    // The centre of pixel (10, 20) covers exactly that pixel, while its neighbour at x = 11 stays
    // black.
    glVertex2f(10.5f, 20.5f);
    glEnd();
    unsigned char pixel[4] = {};
    glReadPixels(10, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    glReadPixels(11, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    CheckGlError("");
}

}  // namespace
}  // namespace Nelo
