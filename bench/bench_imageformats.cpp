// Loading and saving a 4096 x 4096 byte RGB picture as JPEG (quality 80),
// PNG and uncompressed TIFF through the image format registry, beside
// OpenImageIO with the same settings when it is installed. Both read the
// same files, written by our writers; saves report the file's size in
// megabytes. Loads of the picture as a 16-bit TIFF and as a run-length
// Radiance HDR file run beside OpenImageIO too. Rates are in megapixels per
// second. A small JPEG with megabytes of fill bytes loads beside djpeg.

#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "base/resources.h"
#include "image/image.h"
#include "imageformats/film_scan.h"

#if defined(NELO_WITH_OPENIMAGEIO)
#include <OpenImageIO/imageio.h>
#endif

namespace {

constexpr int SIDE = 4096;
const char* const EXTENSIONS[] = {"jpg", "png", "tif"};

// Smooth gradients with a little noise, as a rendered frame has.
const Nelo::Image& Picture() {
    static const Nelo::Image image = [] {
        Nelo::Image result({SIDE, SIDE}, Nelo::PixelFormat(3, Nelo::BYTE_COMPONENT));
        std::mt19937 random(1);
        std::uniform_int_distribution<int> noise(-3, 3);
        for (int y = 0; y < SIDE; ++y) {
            unsigned char* p = result.PixelAddress({0, y});
            for (int x = 0; x < SIDE; ++x, p += 3) {
                p[0] = static_cast<unsigned char>(std::clamp(x / 16 + noise(random), 0, 255));
                p[1] = static_cast<unsigned char>(std::clamp(y / 16 + noise(random), 0, 255));
                p[2] = static_cast<unsigned char>(std::clamp((x + y) / 32 + noise(random), 0, 255));
            }
        }
        return result;
    }();
    return image;
}

// A temporary directory for the files, removed at exit.
struct Directory {
    std::string path;
    Directory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nelo_bench_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Directory() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

std::string PathFor(const char* extension, const char* who) {
    static const Directory directory;
    return directory.path + "/" + who + "." + extension;
}

// The file both loaders read.
const std::string& Written(const char* extension) {
    static std::string paths[3];
    const int index = extension[0] == 'j' ? 0 : extension[0] == 'p' ? 1 : 2;
    if (paths[index].empty()) {
        paths[index] = PathFor(extension, "reference");
        Picture().Save(paths[index], nullptr, nullptr);
    }
    return paths[index];
}

void Finish(benchmark::State& state, const char* extension, const char* who) {
    state.counters["Mpixels"] =
        benchmark::Counter(double(state.iterations()) * SIDE * SIDE / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(std::string(who) + " " + extension);
}

void CountMegabytes(benchmark::State& state, const std::string& path) {
    std::error_code ignored;
    state.counters["MB"] = double(std::filesystem::file_size(path, ignored)) / 1e6;
}

// The picture with 16-bit samples as a TIFF, written by our writer.
const std::string& WrittenShortTiff() {
    static const std::string path = [] {
        const std::string written = PathFor("tif", "reference16");
        Picture().Converted(Nelo::PixelFormat(3, Nelo::SHORT_COMPONENT)).Save(written, nullptr, nullptr);
        return written;
    }();
    return path;
}

// The picture as a Radiance HDR file, written here as the common writers do:
// every scanline run-length coded by component, in literal runs of 128.
const std::string& WrittenHdr() {
    static const std::string path = [] {
        const std::string written = PathFor("hdr", "reference");
        std::FILE* file = std::fopen(written.c_str(), "wb");
        std::fprintf(file, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n", SIDE, SIDE);
        const Nelo::Image& picture = Picture();
        std::string line;
        for (int y = SIDE - 1; y >= 0; --y) {
            line.assign({2, 2, char(SIDE >> 8), char(SIDE & 255)});
            const unsigned char* row = picture.PixelAddress({0, y});
            for (int c = 0; c < 4; ++c)
                for (int x = 0; x < SIDE; x += 128) {
                    line.push_back(char(128));
                    // Colour bytes of 0..255 under exponent 136: values of 0 to 255/1000 after the reader's scale.
                    for (int i = x; i < x + 128; ++i) line.push_back(c < 3 ? char(row[3 * i + c]) : char(136));
                }
            std::fwrite(line.data(), 1, line.size(), file);
        }
        std::fclose(file);
        return written;
    }();
    return path;
}

void Save(benchmark::State& state) {
    const char* extension = EXTENSIONS[state.range(0)];
    const std::string path = PathFor(extension, "nelo");
    const Nelo::Image& picture = Picture();
    for (auto _ : state) picture.Save(path, nullptr, nullptr);
    Finish(state, extension, "save");
    CountMegabytes(state, path);
}

// range(0): 0 the 16-bit TIFF, 1 the HDR file.
void LoadMore(benchmark::State& state) {
    const std::string& path = state.range(0) == 0 ? WrittenShortTiff() : WrittenHdr();
    for (auto _ : state) {
        Nelo::Image image(path, nullptr, nullptr);
        benchmark::DoNotOptimize(image.Data());
    }
    Finish(state, state.range(0) == 0 ? "tif 16-bit" : "hdr", "load");
}

void Load(benchmark::State& state) {
    const char* extension = EXTENSIONS[state.range(0)];
    const std::string& path = Written(extension);
    for (auto _ : state) {
        Nelo::Image image(path, nullptr, nullptr);
        benchmark::DoNotOptimize(image.Data());
    }
    Finish(state, extension, "load");
}

BENCHMARK(Save)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Load)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadMore)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The JPEG file decoded by libjpeg itself with the calls our reader makes
// (file source, header, RGB out, a row at a time top row first) into a
// fresh picture, as a load makes one.
void PlainLibjpegLoad(benchmark::State& state) {
    const std::string& path = Written("jpg");
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        Nelo::Image image({int(info.image_width), int(info.image_height)}, Nelo::PixelFormat(3, Nelo::BYTE_COMPONENT));
        jpeg_start_decompress(&info);
        const int height = int(info.image_height);
        for (int i = 0; i < height; ++i) {
            JSAMPROW row = image.PixelAddress({0, height - 1 - i});
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        benchmark::DoNotOptimize(image.Data());
    }
    Finish(state, "jpg", "plain libjpeg load");
}

BENCHMARK(PlainLibjpegLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 16 x 16 JPEG with 8 MiB of fill bytes (0xFF before a marker, which the
// standard allows) after its start: our load, beside djpeg's decode of the
// same file (libjpeg-turbo-progs, when installed), in milliseconds a load.
const std::string& WrittenFilledJpeg() {
    static const std::string path = [] {
        const std::string plain = PathFor("jpg", "small");
        Nelo::Image({16, 16}, Nelo::PixelFormat(3, Nelo::BYTE_COMPONENT)).Save(plain, nullptr, nullptr);
        std::ifstream in(plain, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string filled = PathFor("jpg", "filled");
        std::ofstream(filled, std::ios::binary) << bytes.substr(0, 2) << std::string(8u << 20, '\xFF') << bytes.substr(2);
        return filled;
    }();
    return path;
}

void FillBytesLoad(benchmark::State& state) {
    const std::string& path = WrittenFilledJpeg();
    for (auto _ : state) {
        Nelo::Image image(path, nullptr, nullptr);
        benchmark::DoNotOptimize(image.Data());
    }
    state.SetLabel("our load, 8 MiB of fill bytes");
}

void FillBytesDjpeg(benchmark::State& state) {
    const char* const djpeg = "/usr/bin/djpeg";
    if (access(djpeg, X_OK) != 0) {
        state.SkipWithError("djpeg is not installed (libjpeg-turbo-progs)");
        return;
    }
    const std::string& path = WrittenFilledJpeg();
    const std::string output = PathFor("ppm", "djpeg");
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            execl(djpeg, djpeg, "-outfile", output.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("djpeg failed");
    }
    state.SetLabel("djpeg, 8 MiB of fill bytes");
}

BENCHMARK(FillBytesLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FillBytesDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The film code tables a Cineon or DPX read needs: range(0) 0 made afresh
// (as every read did), 1 from the tables kept for the options.
void FilmTables(benchmark::State& state) {
    const Nelo::Resources options("black=95 white=685", true);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            const Nelo::FilmCodeTables tables(options);
            benchmark::DoNotOptimize(tables.red.data());
        } else {
            const auto tables = Nelo::FilmCodeTablesFor(options);
            benchmark::DoNotOptimize(tables->red.data());
        }
    }
    state.SetLabel(state.range(0) == 0 ? "made" : "kept");
}

BENCHMARK(FilmTables)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();

#if defined(NELO_WITH_OPENIMAGEIO)
void OpenImageIOSave(benchmark::State& state) {
    const char* extension = EXTENSIONS[state.range(0)];
    const std::string path = PathFor(extension, "oiio");
    const Nelo::Image& picture = Picture();
    OIIO::ImageSpec spec(SIDE, SIDE, 3, OIIO::TypeDesc::UINT8);
    // Our settings: JPEG quality 80, TIFF without compression, one row per strip.
    if (extension[0] == 'j') spec.attribute("Compression", "jpeg:80");
    if (extension[0] == 't') {
        spec.attribute("Compression", "none");
        spec.attribute("tiff:RowsPerStrip", 1);
    }
    for (auto _ : state) {
        auto output = OIIO::ImageOutput::create(path);
        output->open(path, spec);
        // Our row 0 is the bottom row: hand the rows over top first.
        output->write_image(OIIO::TypeDesc::UINT8, picture.PixelAddress({0, SIDE - 1}), OIIO::AutoStride,
                            -picture.LineStride());
        output->close();
    }
    Finish(state, extension, "OpenImageIO save");
    CountMegabytes(state, path);
}

void OpenImageIOLoad(benchmark::State& state) {
    const char* extension = EXTENSIONS[state.range(0)];
    const std::string& path = Written(extension);
    Nelo::Image image({SIDE, SIDE}, Nelo::PixelFormat(3, Nelo::BYTE_COMPONENT));
    for (auto _ : state) {
        auto input = OIIO::ImageInput::open(path);
        input->read_image(0, 0, 0, 3, OIIO::TypeDesc::UINT8, image.PixelAddress({0, SIDE - 1}), OIIO::AutoStride,
                          -image.LineStride());
        input->close();
        benchmark::DoNotOptimize(image.Data());
    }
    Finish(state, extension, "OpenImageIO load");
}

void OpenImageIOLoadMore(benchmark::State& state) {
    const bool tiff = state.range(0) == 0;
    const std::string& path = tiff ? WrittenShortTiff() : WrittenHdr();
    const Nelo::PixelFormat format(3, tiff ? Nelo::SHORT_COMPONENT : Nelo::FLOAT_COMPONENT);
    const OIIO::TypeDesc type = tiff ? OIIO::TypeDesc::UINT16 : OIIO::TypeDesc::FLOAT;
    for (auto _ : state) {
        // Into a fresh image, as our loader fills one.
        Nelo::Image image({SIDE, SIDE}, format);
        auto input = OIIO::ImageInput::open(path);
        input->read_image(0, 0, 0, 3, type, image.PixelAddress({0, SIDE - 1}), OIIO::AutoStride, -image.LineStride());
        input->close();
        benchmark::DoNotOptimize(image.Data());
    }
    Finish(state, tiff ? "tif 16-bit" : "hdr", "OpenImageIO load");
}

BENCHMARK(OpenImageIOSave)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenImageIOLoad)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenImageIOLoadMore)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
