// Every public header of the GL layer, and nothing before them: Qt code
// includes them, so no Xlib or GLX macro may come along.
#include "gl/tests/public_headers.h"

#if defined(None) || defined(Bool) || defined(Status) || defined(True) || defined(False)
#error "a public GL header lets Xlib's macros through"
#endif

#include <type_traits>

#include <gtest/gtest.h>

namespace Nelo {
namespace {

TEST(PublicHeadersTest, DeclareTheHandleTypesAsXlibAndGlxDo) {
    EXPECT_TRUE((std::is_same_v<GLXDrawable, unsigned long>));
    EXPECT_TRUE((std::is_same_v<Display, struct _XDisplay>));
    EXPECT_TRUE((std::is_same_v<GLXContext, struct __GLXcontextRec*>));
    EXPECT_TRUE((std::is_same_v<GLXFBConfig, struct __GLXFBConfigRec*>));
}

}  // namespace
}  // namespace Nelo
