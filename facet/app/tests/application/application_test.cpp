// The Facet application object as a program has it: made from a command
// line with a Qt option under a German locale, running the event loop,
// showing help pages and a splash picture, and carrying on after a slot or
// an event handler raises. These tests click and take screenshots.

#include <clocale>
#include <functional>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/errors.h"
#include "core/family_object.h"
#include "facet/app/application.h"
#include "facet/help/help_base.h"
#include "facet/help/help_browser.h"
#include "facet/help/mime_source_factory.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo {
namespace {

constexpr const char* GERMAN = "de_DE.UTF-8";
// Set in a child run of this program that makes its application with the
// constructor without arguments.
constexpr const char* ARGUMENTLESS = "NELO_FACET_TEST_ARGUMENTLESS";

bool LocaleAvailable(const char* name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr) return false;
    freelocale(locale);
    return true;
}

// The program's application, from a command line that holds a Qt option,
// made under a locale with a decimal comma where the system has one.
class FacetApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_SCALE_FACTOR", "1", 1);
        if (LocaleAvailable(GERMAN)) setenv("LC_ALL", GERMAN, 1);
        testing::AwaitDisplay();
        if (std::getenv(ARGUMENTLESS) != nullptr) {
            Application::SetArguments(argc_, argv_);
            application_ = std::make_unique<Facet::Application>();
        } else {
            application_ = std::make_unique<Facet::Application>(argc_, argv_);
        }
        // A child that nobody owns is still attached when the application goes.
        orphan_.SetParent(application_.get(), false);
    }
    void TearDown() override {
        ::testing::internal::CaptureStderr();
        application_.reset();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("Still objects at destruction: 1"), std::string::npos) << errors;
    }

private:
    char name_[32] = "facet_application_tests";
    char first_[8] = "first";
    char option_[16] = "-qwindowtitle";
    char title_[16] = "Facet tests";
    char second_[8] = "second";
    char* argv_[6] = {name_, first_, option_, title_, second_, nullptr};
    int argc_ = 5;
    FamilyObject orphan_;
    std::unique_ptr<Facet::Application> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FacetApplicationEnvironment);

Facet::Application& App() { return *Facet::Application::Instance(); }

TEST(FacetApplicationTest, QtTakesItsOptionsBeforeTheApplicationSeesTheWords) {
    const Strings& words = App().Words();
    ASSERT_EQ(words.Number(), 2u);
    EXPECT_EQ(*words[0], "first");
    EXPECT_EQ(*words[1], "second");
    EXPECT_EQ(App().ProgramPath(), "facet_application_tests");
    EXPECT_EQ(QCoreApplication::arguments(), QStringList({"facet_application_tests", "first", "second"}));
}

// Run only as the child of the next test.
TEST(FacetApplicationTest, DISABLED_WithoutArgumentsQtSeesOnlyTheProgramName) {
    ASSERT_NE(std::getenv(ARGUMENTLESS), nullptr);
    const Strings& words = App().Words();
    ASSERT_EQ(words.Number(), 4u);
    const char* expected[] = {"first", "-qwindowtitle", "Facet tests", "second"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(*words[i], expected[i]) << i;
    EXPECT_EQ(QCoreApplication::arguments(), QStringList({"facet_application_tests"}));
}

TEST(FacetApplicationTest, WithoutArgumentsQtSeesOnlyTheProgramName) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ARGUMENTLESS, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=FacetApplicationTest.DISABLED_WithoutArgumentsQtSeesOnlyTheProgramName"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(FacetApplicationTest, IsTheGlobalApplicationAndCastsToBothBases) {
    Facet::Application& application = App();
    EXPECT_EQ(static_cast<Application*>(&application), Application::Global());
    EXPECT_EQ(static_cast<QApplication*>(&application), qApp);
    const QMetaObject* meta = application.metaObject();
    EXPECT_STREQ(meta->className(), "Nelo::Facet::Application");
    EXPECT_STREQ(meta->superClass()->className(), "QApplication");
    EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 1);
    EXPECT_EQ(meta->method(meta->methodOffset()).methodSignature(), "CloseHelp()");
    EXPECT_EQ(meta->method(meta->methodOffset()).access(), QMetaMethod::Private);
    EXPECT_EQ(application.qt_metacast("Nelo::Facet::Application"), &application);
    EXPECT_EQ(application.qt_metacast("QApplication"), static_cast<QApplication*>(&application));
    EXPECT_EQ(application.qt_metacast("QObject"), static_cast<QObject*>(&application));
    EXPECT_EQ(application.qt_metacast("Nelo::Application"), static_cast<Application*>(&application));
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    EXPECT_STREQ(std::getenv("QT_XCB_GL_INTEGRATION"), "xcb_glx");
}

TEST(FacetApplicationTest, NumbersKeepTheDecimalPointUnderAGermanLocale) {
    if (!LocaleAvailable(GERMAN)) GTEST_SKIP() << "the locale " << GERMAN << " is not installed";
    // Qt took the rest of the locale from the environment.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), GERMAN);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
    EXPECT_EQ(Format("%.1f", 2.5), "2.5");
}

// Drags rely on Qt merging the pointer moves that queue up while a slow drag
// receiver works; the application keeps that on.
TEST(FacetApplicationTest, QtMergesPointerMotion) {
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
}

TEST(FacetApplicationTest, MainRunsTheEventLoopAndReturnsItsStatus) {
    QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(App().Main(), 7);
}

// ---------------------------------------------------------------- exceptions

// Raises from its event handler what the test gives it.
class Raising : public QObject {
public:
    explicit Raising(std::function<void()> raise) : raise_(std::move(raise)) {}
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) raise_();
        return QObject::event(event);
    }

private:
    std::function<void()> raise_;
};

struct ExceptionCase {
    const char* what;
    std::function<void()> raise;
    const char* report;
};

const ExceptionCase exception_cases[] = {
    {"Nelo::Exception", [] { Error("%s", "Slot failed"); }, "Error: Slot failed\n"},
    {"with context",
     [] {
         Exception exception("Could not open input stream: /nowhere");
         exception.AddMessage("While loading the scene");
         throw exception;
     },
     "Error: Could not open input stream: /nowhere\nWhile loading the scene\n"},
    {"std::exception", [] { throw std::runtime_error("out of range"); }, "Error: out of range\n"},
};

TEST(FacetApplicationTest, AnExceptionFromAnEventHandlerIsReportedAndTheLoopGoesOn) {
    for (const ExceptionCase& c : exception_cases) {
        Raising receiver(c.raise);
        QEvent event(QEvent::User);
        ::testing::internal::CaptureStderr();
        const bool delivered = QCoreApplication::sendEvent(&receiver, &event);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report) << c.what;
        EXPECT_FALSE(delivered) << c.what;
    }
    // Posted events pass through the event loop.
    Raising receiver([] { Error("%s", "Posted"); });
    ::testing::internal::CaptureStderr();
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(App().Main(), 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Posted\n");
}

// Qt's libraries are built without exception support: an exception that
// unwinds through their frames skips the destructors of their locals (the
// mouse event that carried the click). What they leave is not ours to find.
class QtFramesSkipped {
public:
#if defined(__SANITIZE_ADDRESS__)
    QtFramesSkipped() { __lsan_disable(); }
    ~QtFramesSkipped() { __lsan_enable(); }
#endif
};

TEST(FacetApplicationTest, ASlotThatRaisesOnARealClickLeavesTheProgramRunning) {
    QPushButton button(QStringLiteral("Raise"));
    button.resize(120, 40);
    int clicks = 0;
    const ExceptionCase* current = nullptr;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        current->raise();
    });
    ASSERT_TRUE(testing::ShowAt(button, 200, 200));
    const QPoint centre = button.mapToGlobal(QPoint(60, 20));
    for (const ExceptionCase& c : exception_cases) {
        current = &c;
        const int before = clicks;
        [[maybe_unused]] const QtFramesSkipped skipped;
        ::testing::internal::CaptureStderr();
        const bool clicked = testing::Xdotool(
            {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        const bool reached = testing::WaitUntil([&] { return clicks > before; });
        QTest::qWait(50);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(clicked) << "xdotool failed";
        ASSERT_TRUE(reached) << c.what;
        EXPECT_EQ(errors, c.report) << c.what;
    }
    EXPECT_TRUE(button.isVisible());
}

// ---------------------------------------------------------------- help

std::vector<Facet::HelpBrowser*> Browsers() {
    std::vector<Facet::HelpBrowser*> browsers;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* browser = qobject_cast<Facet::HelpBrowser*>(widget)) browsers.push_back(browser);
    }
    return browsers;
}

void CloseHelp() { ASSERT_TRUE(QMetaObject::invokeMethod(&App(), "CloseHelp")); }

class ShowHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseHelp();
        pages_.SetText("help:///main", "<p>main page</p>");
        pages_.SetText("help:///other", "<p>other page</p>");
    }
    void TearDown() override { CloseHelp(); }

    Facet::TextMimeSource pages_;
};

TEST_F(ShowHelpTest, TwoCallsShowOneBrowserWithTheLaterPage) {
    EXPECT_TRUE(Browsers().empty());
    App().ShowHelp("help:///main");
    ASSERT_EQ(Browsers().size(), 1u);
    Facet::HelpBrowser* browser = Browsers()[0];
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->windowTitle(), "Help");
    EXPECT_EQ(browser->size(), QSize(600, 800));
    EXPECT_EQ(browser->toPlainText(), "main page");
    App().ShowHelp("help:///other");
    ASSERT_EQ(Browsers().size(), 1u);
    EXPECT_EQ(Browsers()[0], browser);
    EXPECT_EQ(browser->toPlainText(), "other page");
}

TEST_F(ShowHelpTest, CloseHelpDeletesTheBrowserAndTheNextRequestMakesANewOne) {
    CloseHelp();  // none yet: nothing happens
    App().ShowHelp("help:///main");
    QPointer<Facet::HelpBrowser> first = Browsers().at(0);
    CloseHelp();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(Browsers().empty());
    App().ShowHelp("help:///other");
    ASSERT_EQ(Browsers().size(), 1u);
    EXPECT_TRUE(Browsers()[0]->isVisible());
    EXPECT_EQ(Browsers()[0]->toPlainText(), "other page");
}

TEST_F(ShowHelpTest, ABrowserTheUserClosedOrMinimisedComesBackWhereItWas) {
    App().ShowHelp("help:///main");
    Facet::HelpBrowser* browser = Browsers().at(0);
    ASSERT_TRUE(testing::ShowAt(*browser, 240, 120));
    const QPoint place = browser->pos();
    browser->close();
    EXPECT_FALSE(browser->isVisible());
    App().ShowHelp("help:///other");
    ASSERT_EQ(Browsers().size(), 1u);
    EXPECT_EQ(Browsers()[0], browser);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->pos(), place);
    browser->showMinimized();
    App().ShowHelp("help:///main");
    EXPECT_FALSE(browser->isMinimized());
    EXPECT_TRUE(browser->isVisible());
}

// Where the picture, laid over the colour, appears in the shot; (-1, -1) if nowhere.
QPoint Find(const QImage& shot, const QImage& picture, const QColor& ground) {
    QImage laid(picture.size(), QImage::Format_RGB32);
    laid.fill(ground);
    {
        QPainter painter(&laid);
        painter.drawImage(0, 0, picture);
    }
    for (int y = 0; y + laid.height() <= shot.height(); ++y) {
        for (int x = 0; x + laid.width() <= shot.width(); ++x) {
            bool same = true;
            for (int v = 0; same && v < laid.height(); ++v)
                for (int u = 0; same && u < laid.width(); ++u) same = shot.pixel(x + u, y + v) == laid.pixel(u, v);
            if (same) return {x, y};
        }
    }
    return {-1, -1};
}

QImage HelpPicture(const char* name) {
    const QVariant* item = Facet::MimeSourceFactory::Default().Data(name);
    return item ? item->value<QImage>() : QImage();
}

TEST_F(ShowHelpTest, APageShowsTheKeyAndMousePicturesOfItsMarkers) {
    SectionedText sections;
    sections.Add("Navigation:Pan:[SHIFT][HS][MIDDLE] drag");
    pages_.SetText("help:///main", Facet::HelpHtml(sections, 1, false));
    App().ShowHelp("help:///main");
    Facet::HelpBrowser* browser = Browsers().at(0);
    ASSERT_TRUE(testing::ShowAt(*browser, 100, 100));
    const QImage shot =
        testing::ScreenShot(100, 100, 600, 300, "help_browser_pictures").convertToFormat(QImage::Format_RGB32);
    const QColor paper(220, 220, 220);
    EXPECT_EQ(shot.pixelColor(300, 280), paper);
    const QPoint shift = Find(shot, HelpPicture("facet_base/key_shift.png"), paper);
    ASSERT_NE(shift, QPoint(-1, -1)) << "no Shift picture";
    // The two-pixel spacer, then the middle button, on the same line.
    EXPECT_EQ(Find(shot.copy(shift.x() + 10, shift.y(), 17, 13), HelpPicture("facet_base/mouse_middle.png"), paper),
              QPoint(0, 0));
    EXPECT_EQ(Find(shot, HelpPicture("facet_base/mouse_left.png"), paper), QPoint(-1, -1));
}

// ---------------------------------------------------------------- splash

TEST(FacetApplicationSplashTest, ShowsAFramelessPictureUntilHidden) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("splash.png");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path));

    auto splashes = [] {
        std::vector<QLabel*> labels;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* label = qobject_cast<QLabel*>(widget);
            if (label && (label->windowFlags() & Qt::SplashScreen) == Qt::SplashScreen) labels.push_back(label);
        }
        return labels;
    };
    App().ShowSplash(path.toStdString());
    ASSERT_EQ(splashes().size(), 1u);
    QPointer<QLabel> first = splashes()[0];
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), QPoint(560, 430));
    EXPECT_EQ(first->pixmap().size(), QSize(40, 30));

    App().ShowSplash("/nowhere/splash.png");  // an empty picture, no error
    EXPECT_TRUE(first.isNull());
    ASSERT_EQ(splashes().size(), 1u);
    QPointer<QLabel> second = splashes()[0];
    EXPECT_TRUE(second->pixmap().isNull());
    App().HideSplash();
    EXPECT_TRUE(second.isNull());
    App().HideSplash();  // none: nothing happens
    EXPECT_TRUE(splashes().empty());
}

}  // namespace
}  // namespace Nelo
