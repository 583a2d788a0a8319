#ifndef NELO_CG_STAND_IN_CG_H
#define NELO_CG_STAND_IN_CG_H
/* Our stand-in for the Cg runtime: the calls the system makes, under the
   runtime's names. It compiles only the program layout that the lighting
   application generates; platform/cg/cg_testing.h picks its mode and reads
   its journal. */

#ifdef __cplusplus
extern "C" {
#endif

/* Handles are opaque numbers; the runtime never dereferences one. */
typedef struct CgStandInContext* CGcontext;
typedef struct CgStandInProgram* CGprogram;
typedef struct CgStandInParameter* CGparameter;

typedef int CGbool;
#define CG_FALSE 0
#define CG_TRUE 1

typedef enum {
    CG_PROFILE_VP30 = 6148,
    CG_PROFILE_FP30 = 6149
} CGprofile;

typedef enum {
    CG_SOURCE = 1,
    CG_COMPILED_PROGRAM = 2
} CGenum;

typedef enum {
    CG_NO_ERROR = 0,
    CG_COMPILER_ERROR = 1,
    CG_INVALID_CONTEXT_HANDLE_ERROR = 2,
    CG_INVALID_PROGRAM_HANDLE_ERROR = 3,
    CG_INVALID_PARAM_HANDLE_ERROR = 4,
    CG_INVALID_PROFILE_ERROR = 5,
    CG_INVALID_ENUMERANT_ERROR = 6,
    CG_INVALID_POINTER_ERROR = 7,
    CG_FILE_READ_ERROR = 8,
    CG_NOT_AVAILABLE_ERROR = 9,
    CG_INVALID_PARAMETER_ERROR = 10,
    CG_INVALID_VALUE_TYPE_ERROR = 11
} CGerror;

/* Called after an error has been recorded; cgGetError takes the error. */
typedef void (*CGerrorCallbackFunc)(void);

CGcontext cgCreateContext(void);
void cgDestroyContext(CGcontext context);

CGerror cgGetError(void);
const char* cgGetErrorString(CGerror error);
void cgSetErrorCallback(CGerrorCallbackFunc callback);
/* The listing of the context's last compile; null when it gave none. */
const char* cgGetLastListing(CGcontext context);

CGprogram cgCreateProgram(CGcontext context, CGenum program_type, const char* program, CGprofile profile,
                          const char* entry, const char** arguments);
CGprogram cgCreateProgramFromFile(CGcontext context, CGenum program_type, const char* file, CGprofile profile,
                                  const char* entry, const char** arguments);
void cgDestroyProgram(CGprogram program);
CGbool cgIsProgram(CGprogram program);
const char* cgGetProgramString(CGprogram program, CGenum name);

/* A uniform of main, or a member of its input structure as "IN.member";
   null for any other name. */
CGparameter cgGetNamedParameter(CGprogram program, const char* name);

#ifdef __cplusplus
}
#endif

#endif
