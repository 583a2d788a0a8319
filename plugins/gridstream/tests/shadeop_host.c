/* A stand-in for the renderer that loads kw_vireo_stream: it answers the
 * plug-in's RxOption, reads the shadeop table and calls the shadeops as a
 * renderer would. Usage: shadeop_host <plug-in> <scenario>...
 *
 * Each scenario runs in a child process of its own, since the plug-in ends
 * the process on a failure. Scenario lines:
 *   start | single NAME V | triple NAME X Y Z | dlclose | exit
 * Standard output: the table ("entry", then "end"), one line per call with
 * its return value and result, "unloaded" or "still loaded" after dlclose,
 * and per scenario "status N" or "signal N". Standard error is the
 * plug-in's.
 *
 * Environment: SHADEOP_HOST_FILENAME, the option's string;
 * SHADEOP_HOST_OPTION "missing", "type" (a float option) or "count" (two
 * strings); SHADEOP_HOST_FILE_LIMIT, the bytes a file may grow to. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

typedef int (*Shadeop)(void* data, int argc, void** argv);

struct ShadeopEntry {
    const char* definition;
    const char* init;
    const char* cleanup;
};

static int Mode(const char* mode) {
    const char* value = getenv("SHADEOP_HOST_OPTION");
    return value && strcmp(value, mode) == 0;
}

int RxOption(const char* name, void* result, int length, int* type, int* count) {
    const char* file = getenv("SHADEOP_HOST_FILENAME");
    if (strcmp(name, "user:vireo_stream_filename") != 0 || !file || Mode("missing")) return 1;
    /* A string is answered as a pointer: a smaller buffer cannot hold it. */
    if (length < (int)sizeof(char*)) return 1;
    *type = Mode("type") ? 3 : 2;
    *count = Mode("count") ? 2 : 1;
    for (int i = 0; i < *count && (i + 1) * sizeof(char*) <= (size_t)length; ++i) ((const char**)result)[i] = file;
    return 0;
}

_Noreturn static void Fail(const char* what, const char* detail) {
    fprintf(stderr, "shadeop_host: %s %s\n", what, detail ? detail : "");
    exit(2);
}

/* The function that a table entry names: the word after the result type. */
static Shadeop Resolve(void* library, const char* definition) {
    char name[128];
    if (sscanf(definition, "float %127s", name) != 1) Fail("bad definition:", definition);
    Shadeop function = (Shadeop)dlsym(library, name);
    if (!function) Fail("no function:", name);
    return function;
}

static void Play(const char* path, const char* scenario) {
    const char* limit = getenv("SHADEOP_HOST_FILE_LIMIT");
    if (limit) {
        struct rlimit bytes = {strtoul(limit, NULL, 10), strtoul(limit, NULL, 10)};
        signal(SIGXFSZ, SIG_IGN); /* a write past the limit fails instead */
        setrlimit(RLIMIT_FSIZE, &bytes);
    }
    FILE* lines = fopen(scenario, "r");
    if (!lines) Fail("cannot read", scenario);
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) Fail("cannot load", dlerror());
    const struct ShadeopEntry* table = dlsym(library, "kw_vireo_stream_shadeops");
    if (!table) Fail("no table in", path);
    Shadeop start = NULL, single = NULL, triple = NULL;
    for (; table->definition[0]; ++table) {
        printf("entry \"%s\" \"%s\" \"%s\"\n", table->definition, table->init, table->cleanup);
        Shadeop function = Resolve(library, table->definition);
        if (strstr(table->definition, "(string,float)")) single = function;
        else if (strstr(table->definition, "(string,")) triple = function;
        else start = function;
    }
    printf("end %s\n", table->init || table->cleanup ? "with names" : "null");
    if (!start || !single || !triple) Fail("missing shadeops in", path);

    char line[512], command[16], name[256];
    while (fgets(line, sizeof line, lines)) {
        float result = -1, value[3] = {0, 0, 0};
        char* text = name;
        void* argv[3] = {&result, &text, value};
        int words = sscanf(line, "%15s %255s %f %f %f", command, name, &value[0], &value[1], &value[2]);
        if (words < 1) continue;
        if (!library && strcmp(command, "exit") != 0) Fail("plug-in unloaded before:", command);
        int status;
        if (strcmp(command, "start") == 0 && words == 1) {
            status = start(NULL, 1, argv);
        } else if (strcmp(command, "single") == 0 && words == 3) {
            status = single(NULL, 3, argv);
        } else if (strcmp(command, "triple") == 0 && words == 5) {
            status = triple(NULL, 3, argv);
        } else if (strcmp(command, "dlclose") == 0 && words == 1) {
            dlclose(library);
            library = NULL;
            void* again = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
            printf("%s\n", again ? "still loaded" : "unloaded");
            if (again) dlclose(again);
            continue;
        } else if (strcmp(command, "exit") == 0 && words == 1) {
            exit(0);
        } else {
            Fail("bad line:", line);
        }
        printf("%s %d %.9g\n", command, status, result);
    }
    fclose(lines);
}

int main(int argc, char** argv) {
    if (argc < 3) Fail("usage: shadeop_host <plug-in> <scenario>...", NULL);
    for (int i = 2; i < argc; ++i) {
        fflush(NULL);
        pid_t child = fork();
        if (child < 0) Fail("cannot fork for", argv[i]);
        if (child == 0) {
            setvbuf(stdout, NULL, _IOLBF, 0);
            Play(argv[1], argv[i]);
            exit(0);
        }
        int status;
        if (waitpid(child, &status, 0) != child) Fail("lost the child of", argv[i]);
        if (WIFEXITED(status)) printf("status %d\n", WEXITSTATUS(status));
        else printf("signal %d\n", WTERMSIG(status));
    }
    return 0;
}
