#pragma once
// Xlib's and GLX's handle types, declared exactly as <X11/Xlib.h> and
// <GL/glx.h> declare them, so that headers of the GL layer need neither:
// those headers define macros such as None, Bool and Status that break Qt code.

typedef struct _XDisplay Display;
typedef struct __GLXcontextRec* GLXContext;
typedef struct __GLXFBConfigRec* GLXFBConfig;
typedef unsigned long GLXDrawable;
