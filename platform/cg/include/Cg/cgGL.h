#ifndef NELO_CG_STAND_IN_CGGL_H
#define NELO_CG_STAND_IN_CGGL_H
/* The OpenGL binding of our Cg runtime stand-in. GL's types are written as
   the C types they stand for (GLuint, GLenum: unsigned int; GLint, GLsizei:
   int), so that the binding needs no GL header. */

#include <Cg/cg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The four transforms are numbered as the suffixes of the tracked matrices:
   none, "_transpose", "_inverse", "_inverse_transpose". */
typedef enum {
    CG_GL_MATRIX_IDENTITY = 0,
    CG_GL_MATRIX_TRANSPOSE = 1,
    CG_GL_MATRIX_INVERSE = 2,
    CG_GL_MATRIX_INVERSE_TRANSPOSE = 3,
    CG_GL_MODELVIEW_MATRIX = 4,
    CG_GL_PROJECTION_MATRIX = 5,
    CG_GL_MODELVIEW_PROJECTION_MATRIX = 6
} CGGLenum;

CGbool cgGLIsProfileSupported(CGprofile profile);
void cgGLEnableProfile(CGprofile profile);
void cgGLDisableProfile(CGprofile profile);

void cgGLLoadProgram(CGprogram program);
void cgGLBindProgram(CGprogram program);

void cgGLSetStateMatrixParameter(CGparameter parameter, CGGLenum matrix, CGGLenum transform);

void cgGLSetParameter1f(CGparameter parameter, float x);
void cgGLSetParameter2f(CGparameter parameter, float x, float y);
void cgGLSetParameter3f(CGparameter parameter, float x, float y, float z);
void cgGLSetParameter4f(CGparameter parameter, float x, float y, float z, float w);
void cgGLSetParameter1fv(CGparameter parameter, const float* values);
void cgGLSetParameter2fv(CGparameter parameter, const float* values);
void cgGLSetParameter3fv(CGparameter parameter, const float* values);
void cgGLSetParameter4fv(CGparameter parameter, const float* values);
/* Sixteen values, column after column. */
void cgGLSetMatrixParameterfc(CGparameter parameter, const float* matrix);

void cgGLSetTextureParameter(CGparameter parameter, unsigned int texture);
void cgGLEnableTextureParameter(CGparameter parameter);
void cgGLDisableTextureParameter(CGparameter parameter);

/* The vertex array of an input member. */
void cgGLSetParameterPointer(CGparameter parameter, int size, unsigned int type, int stride, const void* pointer);
void cgGLEnableClientState(CGparameter parameter);
void cgGLDisableClientState(CGparameter parameter);

#ifdef __cplusplus
}
#endif

#endif
