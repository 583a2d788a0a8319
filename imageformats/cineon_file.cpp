/*
 * Reads and writes Cineon files through a CineonFile handle. The 2048-byte header is byte-swapped
 * as a whole between file and host order. Image data moves one line of 32-bit words at a time
 * through the handle's line buffer, and the packing sets the shifts and masks that split each
 * word. An open or create must succeed before lines are read or written: it fills the header,
 * allocates the line through PrepareLines and leaves the file at the image data. The header stays
 * in host order in the handle; only a copy of it, or the line buffer, is swapped around each
 * write.
 */
#include "imageformats/cineon_file.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/errors.h"
#include "imageformats/stdio_file.h"

namespace {

// The 4-byte numbers of the header as runs of (offset, count).
constexpr std::pair<int, int> HEADER_NUMBERS[] = {
    {0, 6},                                                                          // generic sizes
    {196 + 4, 6},          {196 + 28 + 4, 6},     {196 + 2 * 28 + 4, 6}, {196 + 3 * 28 + 4, 6},
    {196 + 4 * 28 + 4, 6}, {196 + 5 * 28 + 4, 6}, {196 + 6 * 28 + 4, 6}, {196 + 7 * 28 + 4, 6},  // channels
    {420, 8},                                                                        // chromaticities
    {684, 2},                                                                        // pads
    {712, 2},                                                                        // offsets
    {972, 3},                                                                        // pitch, gamma
    {1028, 2},                                                                       // prefix, count
    {1068, 2},                                                                       // frame position, rate
};

// Swapping is its own inverse, so this one routine turns words from host to file order and back
// again; on a big-endian host it changes nothing.
std::uint32_t ToBigEndian(std::uint32_t word) {
    return std::endian::native == std::endian::big ? word : __builtin_bswap32(word);
}

// Turns the header's numbers between file (big-endian) and host order.
void SwapHeaderNumbers(CineonHeader& header) {
    // The header is handled as raw bytes, and each word is copied out and back with memcpy rather
    // than read through a uint32 pointer into the struct.
    auto* bytes = reinterpret_cast<unsigned char*>(&header);
    // The runs skip the byte and text fields, which need no swap. Each channel run starts 4 bytes
    // into its 28-byte channel, past the designator, depth and reserved byte, and covers the two
    // sizes and four floats; for example channel 1 starts at 196 + 28 + 4 = 228. Floats are
    // swapped as plain 4-byte words.
    for (const auto& [offset, count] : HEADER_NUMBERS)
        for (int i = 0; i < count; ++i) {
            std::uint32_t word;
            std::memcpy(&word, bytes + offset + 4 * i, 4);
            word = ToBigEndian(word);
            std::memcpy(bytes + offset + 4 * i, &word, 4);
        }
}

// Copies text into a field, cut to leave room for its NUL.
template <std::size_t N>
void SetText(char (&field)[N], const char* text) {
    // strncpy pads a shorter text with NULs up to N - 1 bytes but leaves a longer one
    // unterminated, which the next line mends; for example a 150-character path in the 100-byte
    // fileName keeps its first 99 characters.
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

// The date takes 10 characters and the time string 11, so each fits with its NUL in its 12-byte
// field; localtime_r is the reentrant POSIX conversion.
void SetDateAndTime(CineonHeader& header) {
    const std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    std::strftime(header.creationDate, sizeof header.creationDate, "%Y:%m:%d", &local);
    std::strftime(header.creationTime, sizeof header.creationTime, "%H:%M:%S+10", &local);
}

// Swaps a copy so the handle's header stays in host order for the calls that still read it, such
// as PrepareLines with the packing and CineonCreateCopy with the user data length. It writes all
// 2048 bytes at the file's current position.
bool WriteHeader(std::FILE* file, const CineonHeader& header) {
    CineonHeader wire = header;
    SwapHeaderNumbers(wire);
    return std::fwrite(&wire, sizeof wire, 1, file) == 1;
}

// Ends a failed open or create: nothing stays open or allocated.
int Fail(CineonFile* handle) {
    // CineonClose copes with a null file and a null line, so this works at any stage once line has
    // been nulled, which every opener does on entry; the 0 lets callers return it directly.
    CineonClose(handle);
    return 0;
}

// The line buffer and packing of a handle whose header is in place.
int PrepareLines(CineonFile* handle, int wordsPerLine) {
    // wordsPerLine is stored first so CineonReadLine and CineonWriteLine use the same count. A
    // negative count leaves line null and takes the allocation failure path; a zero count still
    // gets one word, since calloc of zero bytes may return null.
    handle->wordsPerLine = wordsPerLine;
    if (wordsPerLine >= 0) handle->line = static_cast<std::uint32_t*>(std::calloc(std::max(wordsPerLine, 1), 4));
    if (!handle->line) {
        std::fprintf(stderr, "Can't allocate storage for line.\n");
        return Fail(handle);
    }
    // The packing comes from the header already in the handle: the file's for an open or a copy,
    // and 5 for a new file. Anything but 5 or 6 fails and closes the handle.
    if (!CineonSetPacking(handle, handle->header.packing)) return Fail(handle);
    return 1;
}

// Opens path for writing; failure prints the creating routines' message.
bool OpenForWriting(CineonFile* handle, const char* path) {
    // Binary mode writes the words byte for byte. On failure nothing is open and line is still
    // null, so callers return 0 without Fail.
    handle->file = std::fopen(path, "wb");
    if (!handle->file) std::fprintf(stderr, "Can't open input file %s.\n", path);
    return handle->file != nullptr;
}

// A number of the printed header: "UNDEF" for all bits set, else decimal.
void PrintNumber(std::uint32_t value) {
    // All bits set marks an undefined header number.
    if (value == 0xFFFFFFFFu)
        std::fputs("UNDEF", stdout);
    else
        std::printf("%d", static_cast<int>(value));
}

// 255 marks an undefined header byte.
void PrintByte(std::uint8_t value) {
    if (value == 255)
        std::fputs("UNDEF", stdout);
    else
        std::printf("%d", value);
}

}  // namespace

int CineonOpen(CineonFile* handle, const char* path) {
    // Line is nulled first so that any Fail below frees nothing the handle does not own.
    handle->line = nullptr;
    handle->file = std::fopen(path, "rb");
    if (!handle->file) Nelo::Error("Can't open input file %s.", path);
    // The length is taken before the header is read; a negative length counts as unknown below and
    // skips the size test.
    const long long length = Nelo::OpenFileLength(handle->file);
    if (std::fread(&handle->header, sizeof handle->header, 1, handle->file) != 1) {
        std::fprintf(stderr, "Input file %s not Vedu image format.\n", path);
        return Fail(handle);
    }
    CineonHeader& header = handle->header;
    // Numbers are swapped before the magic test, so magic is compared in host order.
    SwapHeaderNumbers(header);
    if (header.magic != CINEON_MAGIC) {
        std::fprintf(stderr, "Input file %s not Vedu image format.\n", path);
        return Fail(handle);
    }
    // The seek places the first CineonReadLine on the image data; any user data between 2048 and
    // imageOffset is left for CineonReadUserData.
    if (std::fseek(handle->file, static_cast<long>(header.imageOffset), SEEK_SET) != 0) {
        std::fprintf(stderr, "Can't fseek to image offset %d in file %s.\n", static_cast<int>(header.imageOffset),
                     path);
        return Fail(handle);
    }
    // A line longer than the whole file cannot be there: refuse it before
    // its buffer is allocated.
    const long long lineBytes = 4LL * header.channel[0].pixelsPerLine;
    // The first bound keeps the count within int for PrepareLines; for example 0x20000000 pixels
    // per line give 0x80000000 bytes and are refused. The second compares with the whole file
    // length, not with the part after imageOffset.
    if (lineBytes > 0x7FFFFFFFLL || (length >= 0 && lineBytes > length)) {
        std::fprintf(stderr, "Missing data in image file.\n");
        return Fail(handle);
    }
    // Channel 0's width alone sets the line length, since one word carries all three channels of a
    // pixel.
    return PrepareLines(handle, static_cast<int>(header.channel[0].pixelsPerLine));
}

int CineonReadLine(CineonFile* handle) {
    // Reads at the current position, so lines come in file order after an open or
    // CineonReadUserData has left the file at imageOffset. A short read returns 0 and may leave
    // the line partly overwritten and still in file order.
    const std::size_t words = static_cast<std::size_t>(handle->wordsPerLine);
    if (std::fread(handle->line, 4, words, handle->file) != words) {
        std::fprintf(stderr, "Missing data in image file.\n");
        return 0;
    }
    // Words are put back into host order so the masks and shifts apply to them directly.
    for (std::size_t i = 0; i < words; ++i) handle->line[i] = ToBigEndian(handle->line[i]);
    return 1;
}

void CineonClose(CineonFile* handle) {
    // Both pointers are nulled after release, so a second close does nothing.
    if (handle->file) std::fclose(handle->file);
    std::free(handle->line);
    handle->file = nullptr;
    handle->line = nullptr;
}

int CineonSetPacking(CineonFile* handle, int packing) {
    // Channel 0 in the highest bits; packing 5 leaves the two lowest bits
    // spare, packing 6 the two highest.
    int lowest;
    if (packing == 5)
        lowest = 2;
    else if (packing == 6)
        lowest = 0;
    else {
        std::fprintf(stderr, "Don't understand packing value of %d.\n", packing);
        return 0;
    }
    // Packing 5 gives shifts 22, 12 and 2, with masks 0xFFC00000, 0x003FF000 and 0x00000FFC;
    // packing 6 gives shifts 20, 10 and 0. An unknown packing returns before this loop and leaves
    // the old shifts and masks in place.
    for (int c = 0; c < 3; ++c) {
        handle->shift[c] = lowest + 10 * (2 - c);
        handle->mask[c] = 0x3FFu << handle->shift[c];
    }
    return 1;
}

void CineonFillHeader(CineonFile* handle, const char* name, int pixelsPerLine, int lines, int userDataLength) {
    constexpr float UNDEFINED_FLOAT = 2139095040.0f;
    CineonHeader& h = handle->header;
    // Starting from a zeroed header leaves channels 3 to 7 and the reserved text fields zero.
    h = CineonHeader{};
    h.magic = CINEON_MAGIC;
    h.imageOffset = 2048u + static_cast<std::uint32_t>(userDataLength);
    h.genericLength = 1024;
    h.industryLength = 1024;
    h.userDataLength = static_cast<std::uint32_t>(userDataLength);
    // Example: 2048 pixels per line, 1556 lines and no user data give imageOffset 2048 and
    // fileSize 2048 + 4 * 2048 * 1556 = 12748800, computed in 32-bit unsigned arithmetic.
    h.fileSize = h.imageOffset + 4u * static_cast<std::uint32_t>(pixelsPerLine) * static_cast<std::uint32_t>(lines);
    SetText(h.version, "V4.5");
    SetText(h.fileName, name);
    SetDateAndTime(h);
    h.orientation = 0;
    h.channels = 3;
    h.reserved2[0] = h.reserved2[1] = 0xFF;
    // The three channels get the same size, so a reader that takes channel 0's width sees the
    // whole line; maximumData 1023 is the top 10-bit code.
    for (int n = 0; n < 3; ++n) {
        CineonChannel& channel = h.channel[n];
        channel.designator[0] = 0;
        channel.designator[1] = static_cast<std::uint8_t>(n + 1);
        channel.bitsPerPixel = 10;
        channel.pixelsPerLine = static_cast<std::uint32_t>(pixelsPerLine);
        channel.linesPerImage = static_cast<std::uint32_t>(lines);
        channel.minimumData = 0.0f;
        channel.minimumQuantity = 0.0f;
        channel.maximumData = 1023.0f;
        channel.maximumQuantity = 2.0f;
    }
    for (float* pair : {h.whitePoint, h.redPrimary, h.greenPrimary, h.bluePrimary}) pair[0] = pair[1] = UNDEFINED_FLOAT;
    h.interleave = 0;
    // Packing 5 is what PrepareLines then turns into shifts 22, 12 and 2.
    h.packing = 5;
    SetText(h.imageFileName, name);
    SetText(h.inputDevice, "Processed image");
    SetText(h.inputDeviceModel, "image writer");
    SetText(h.inputDeviceSerial, "unique");
    h.xDevicePitch = h.yDevicePitch = 166.67f;
    h.imageGamma = 1.0f;
    h.filmManufacturer = h.filmType = h.perforationOffset = h.reserved6 = 0xFF;
    // -1 stores all bits set in these signed words.
    h.prefix = h.count = -1;
    h.framePosition = 1;
    h.frameRate = UNDEFINED_FLOAT;
    SetText(h.frameIdentification, "none");
    SetText(h.slateInformation, "I'm sick of all these fields");
}

int CineonCreate(CineonFile* handle, const char* path, int pixelsPerLine, int lines) {
    handle->line = nullptr;
    if (!OpenForWriting(handle, path)) return 0;
    // The path serves as the name. After the header is written the file sits at 2048, which is
    // imageOffset when there is no user data, so the first CineonWriteLine lands on the image
    // data.
    CineonFillHeader(handle, path, pixelsPerLine, lines, 0);
    if (!WriteHeader(handle->file, handle->header)) {
        std::fprintf(stderr, "Missing data in image file.\n");
        return Fail(handle);
    }
    return PrepareLines(handle, pixelsPerLine);
}

int CineonCreateWithUserData(CineonFile* handle, const char* path, int pixelsPerLine, int lines, int imageOffset) {
    handle->line = nullptr;
    if (!OpenForWriting(handle, path)) return 0;
    // The user data length is imageOffset - 2048; for example imageOffset 4096 gives 2048 bytes.
    // The bound below is checked only after the header has been written, and Fail then closes the
    // partly written file.
    CineonFillHeader(handle, path, pixelsPerLine, lines, imageOffset - 2048);
    if (!WriteHeader(handle->file, handle->header)) {
        std::fprintf(stderr, "Missing data in image file.\n");
        return Fail(handle);
    }
    if (imageOffset < 2048 || std::fseek(handle->file, imageOffset, SEEK_SET) != 0) {
        std::fprintf(stderr, "Can't extend file %s for variable data space.\n", path);
        return Fail(handle);
    }
    return PrepareLines(handle, pixelsPerLine);
}

int CineonCreateCopy(CineonFile* handle, const char* path, CineonFile* source) {
    handle->line = nullptr;
    if (!OpenForWriting(handle, path)) return 0;
    CineonHeader& header = handle->header;
    header = source->header;
    SetText(header.fileName, path);
    SetDateAndTime(header);
    if (!WriteHeader(handle->file, header)) {
        std::fprintf(stderr, "Missing data in image file.\n");
        return Fail(handle);
    }
    // The user data must be in the source file before its buffer is made.
    const std::uint32_t length = header.userDataLength;
    const long long sourceLength = Nelo::OpenFileLength(source->file);
    // The length is widened to long long; for example a 3000-byte source declaring 1000 bytes of
    // user data fails, since 1000 > 952. An unknown source length skips the test.
    if (sourceLength >= 0 && length > sourceLength - 2048) {
        std::fprintf(stderr, "Missing data in image file.\n");
        return Fail(handle);
    }
    // At least one byte is requested, so a zero length still yields a buffer to test for null.
    void* buffer = std::malloc(std::max<std::uint32_t>(length, 1));
    if (!buffer) {
        std::fprintf(stderr, "Can't create buffer in %s for variable data copy.\n", path);
        return Fail(handle);
    }
    // The source's position is restored after success or failure alike. The target is already at
    // 2048 after its header, so the user data lands right after it.
    const long position = std::ftell(source->file);
    // && stops at the first failing step; fread and fwrite count bytes here, so a short read or a
    // short write fails the copy.
    const bool copied = std::fseek(source->file, 2048, SEEK_SET) == 0 &&
                        std::fread(buffer, 1, length, source->file) == length &&
                        std::fwrite(buffer, 1, length, handle->file) == length;
    std::free(buffer);
    if (position >= 0) std::fseek(source->file, position, SEEK_SET);
    if (!copied) {
        std::fprintf(stderr, "Missing data in image file.\n");
        return Fail(handle);
    }
    // The line length is taken from the source handle rather than from the copied header.
    return PrepareLines(handle, source->wordsPerLine);
}

int CineonWriteLine(CineonFile* handle) {
    // Turned to file order in place for the write, and back.
    const std::size_t words = static_cast<std::size_t>(handle->wordsPerLine);
    for (std::size_t i = 0; i < words; ++i) handle->line[i] = ToBigEndian(handle->line[i]);
    // Writes at the current position, which follows the header and any copied user data, so lines
    // appear in the order they are written.
    const bool written = std::fwrite(handle->line, 4, words, handle->file) == words;
    // The second pass restores host order even after a failed write, so the caller's line is
    // unchanged either way.
    for (std::size_t i = 0; i < words; ++i) handle->line[i] = ToBigEndian(handle->line[i]);
    if (!written) {
        std::fprintf(stderr, "Missing data in image file.\n");
        return 0;
    }
    return 1;
}

int CineonReadUserData(CineonFile* handle, void* buffer) {
    const CineonHeader& header = handle->header;
    // Each seek and read is announced on standard output before it is done. The buffer must hold
    // userDataLength bytes, and ending at imageOffset means a call made after some lines have been
    // read starts the lines over.
    std::printf("+++Seeking to %d\n", 2048);
    if (std::fseek(handle->file, 2048, SEEK_SET) != 0) return 0;
    std::printf("+++Reading %d bytes\n", static_cast<int>(header.userDataLength));
    if (std::fread(buffer, 1, header.userDataLength, handle->file) != header.userDataLength) return 0;
    std::printf("+++Seeking to %d\n", static_cast<int>(header.imageOffset));
    return std::fseek(handle->file, static_cast<long>(header.imageOffset), SEEK_SET) == 0;
}

void CineonPrintHeader(const CineonFile* handle) {
    const CineonHeader& h = handle->header;
    // Header numbers are expected in host order, as an open leaves them; a wrong magic ends the
    // print after one line.
    if (h.magic != CINEON_MAGIC) {
        std::printf("Not a Vedu file.\n");
        return;
    }
    std::fputs("File size: ", stdout);
    PrintNumber(h.fileSize);
    std::fputs("\n", stdout);
    if (h.genericLength != 1024) {
        std::fputs("Strange generic size: ", stdout);
        PrintNumber(h.genericLength);
        std::fputs("\n", stdout);
    }
    if (h.industryLength != 1024) {
        std::fputs("Strange specific size: ", stdout);
        PrintNumber(h.industryLength);
        std::fputs("\n", stdout);
    }
    std::fputs("Variable data size: ", stdout);
    PrintNumber(h.userDataLength);
    std::fputs("\nImage offset: ", stdout);
    PrintNumber(h.imageOffset);
    std::fputs("\n", stdout);
    // Each text is printed with its field's size as the bound, so a text that fills its field
    // without a NUL still prints correctly.
    std::printf("Version %.*s, name \"%.*s\", created %.*s, %.*s.\n", int(sizeof h.version), h.version,
                int(sizeof h.fileName), h.fileName, int(sizeof h.creationDate), h.creationDate,
                int(sizeof h.creationTime), h.creationTime);
    std::fputs("Orientation ", stdout);
    PrintByte(h.orientation);
    std::fputs(", ", stdout);
    PrintByte(h.channels);
    std::fputs(" channels.\n", stdout);
    // The header holds only 8 channels, so a larger count byte is capped.
    for (int n = 0; n < std::min<int>(h.channels, 8); ++n) {
        const CineonChannel& channel = h.channel[n];
        std::printf("Channel %d: ", n);
        PrintNumber(channel.pixelsPerLine);
        std::fputs(" pixels x ", stdout);
        PrintNumber(channel.linesPerImage);
        std::fputs(" lines x ", stdout);
        PrintByte(channel.bitsPerPixel);
        std::fputs(" bits.\n", stdout);
    }
    static const char* const interleaves[] = {"Pixel interleaved ", "Line interleaved ", "Channel interleaved "};
    static const char* const packings[] = {"tight packed ",        "byte packed left ",    "byte packed right ",
                                           "16 bit packed left ",  "16 bit packed right ", "32 bit packed left ",
                                           "32 bit packed right "};
    std::fputs(h.interleave < 3 ? interleaves[h.interleave] : "Strange interleave ", stdout);
    // The low 7 bits choose the packing name and the high bit the cell note; for example
    // interleave 0 with packing 5 prints "Pixel interleaved 32 bit packed left one pixel per
    // cell".
    const int code = h.packing & 0x7F;
    std::fputs(code < 7 ? packings[code] : "strange packing ", stdout);
    std::fputs((h.packing & 0x80) ? "multi pixels per cell\n" : "one pixel per cell\n", stdout);
    std::printf("%d bytes line pad, %d bytes channel pad\n", static_cast<int>(h.linePad),
                static_cast<int>(h.channelPad));
}

int CineonCompareHeaders(const CineonFile* first, const CineonFile* second) {
    const CineonHeader& a = first->header;
    const CineonHeader& b = second->header;
    int same = 1;
    if (a.orientation != b.orientation) {
        std::printf("Different image orientations: %d and %d.\n", a.orientation, b.orientation);
        same = 0;
    }
    if (a.channels != b.channels) {
        std::printf("Different number of channels: %d and %d.\n", a.channels, b.channels);
        same = 0;
    }
    // Only channels that both headers hold are compared; for example 3 and 4 channels report the
    // count difference and then compare channels 0 to 2.
    const int shared = std::min({static_cast<int>(a.channels), static_cast<int>(b.channels), 8});
    for (int n = 0; n < shared; ++n) {
        const CineonChannel& x = a.channel[n];
        const CineonChannel& y = b.channel[n];
        // The three sizes are widened to long long so the byte field and the 32-bit fields share
        // one table and one comparison.
        const struct {
            const char* what;
            long long first, second;
        } fields[] = {{"bits per pixel", x.bitsPerPixel, y.bitsPerPixel},
                      {"pixels per line", x.pixelsPerLine, y.pixelsPerLine},
                      {"lines per image", x.linesPerImage, y.linesPerImage}};
        for (const auto& field : fields)
            if (field.first != field.second) {
                std::printf("Channel %d: different %s: %d and %d.\n", n, field.what, static_cast<int>(field.first),
                            static_cast<int>(field.second));
                same = 0;
            }
    }
    return same;
}
