#pragma once
// What the plug-in exports to the renderer, and the one renderer function
// it calls. Only these four names leave the library (kw_vireo_stream.map).

#define VIREO_STREAM_EXPORT __attribute__((visibility("default")))

extern "C" {

// One entry of the shadeop table: the shading-language signature and the
// names of its init and cleanup functions (empty: none). The table ends with
// an empty definition and null names.
struct VireoShadeop {
    const char* definition;
    const char* init;
    const char* cleanup;
};

VIREO_STREAM_EXPORT extern const VireoShadeop kw_vireo_stream_shadeops[];

// The shadeop convention: argv[0] points to the float result, argv[1] to the
// channel name (a char*), argv[2] to one float or three. Each returns 0 and
// stores a meaningless number in [0, 1) as the result.
VIREO_STREAM_EXPORT int kw_vireo_stream_start(void* data, int argc, void** argv);
VIREO_STREAM_EXPORT int kw_vireo_stream_single(void* data, int argc, void** argv);
VIREO_STREAM_EXPORT int kw_vireo_stream_triple(void* data, int argc, void** argv);

// Supplied by the renderer: the value of a renderer option, 0 on success. A
// string is stored as a char* in the result buffer, with type 2.
VIREO_STREAM_EXPORT int RxOption(const char* name, void* result, int length, int* type, int* count);
}
