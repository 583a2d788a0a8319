#pragma once
// Plain routines for Cineon image files: a 2048-byte big-endian header, user
// data, then lines of 32-bit words that each pack three 10-bit channel
// values. Reading opens the file, takes in the header and hands out one line
// at a time; writing creates a file with a filled-in header and appends
// lines. The routines return 1 for success and 0 for failure and print their
// diagnostics on standard error; only CineonOpen raises, for a file that
// cannot be opened. A failed open or create closes what it opened and frees
// what it allocated, so it needs no CineonClose.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One channel's description in the image information.
struct CineonChannel {
    std::uint8_t designator[2];
    std::uint8_t bitsPerPixel;
    std::uint8_t reserved;
    std::uint32_t pixelsPerLine;
    std::uint32_t linesPerImage;
    float minimumData;
    float minimumQuantity;
    float maximumData;
    float maximumQuantity;
};

// The header as laid out in the file; in memory its numbers are in host
// byte order. Texts run to their first NUL or the end of their field.
struct CineonHeader {
    // Generic file information.
    std::uint32_t magic;
    std::uint32_t imageOffset;
    std::uint32_t genericLength;
    std::uint32_t industryLength;
    std::uint32_t userDataLength;
    std::uint32_t fileSize;
    char version[8];
    char fileName[100];
    char creationDate[12];
    char creationTime[12];
    char reserved1[36];
    // Image information.
    std::uint8_t orientation;
    std::uint8_t channels;
    std::uint8_t reserved2[2];
    CineonChannel channel[8];
    float whitePoint[2];
    float redPrimary[2];
    float greenPrimary[2];
    float bluePrimary[2];
    char label[200];
    char reserved3[28];
    // Data format information.
    std::uint8_t interleave;
    std::uint8_t packing;
    std::uint8_t dataSigned;
    std::uint8_t imageSense;
    std::uint32_t linePad;
    std::uint32_t channelPad;
    char reserved4[20];
    // Image origination information.
    std::int32_t xOffset;
    std::int32_t yOffset;
    char imageFileName[100];
    char imageDate[12];
    char imageTime[12];
    char inputDevice[64];
    char inputDeviceModel[32];
    char inputDeviceSerial[32];
    float xDevicePitch;
    float yDevicePitch;
    float imageGamma;
    char reserved5[40];
    // Film information.
    std::uint8_t filmManufacturer;
    std::uint8_t filmType;
    std::uint8_t perforationOffset;
    std::uint8_t reserved6;
    std::int32_t prefix;
    std::int32_t count;
    char filmFormat[32];
    std::int32_t framePosition;
    float frameRate;
    char frameIdentification[32];
    char slateInformation[200];
    char reserved7[740];
};

static_assert(sizeof(CineonChannel) == 28);
static_assert(sizeof(CineonHeader) == 2048);
static_assert(offsetof(CineonHeader, channel) == 196 && offsetof(CineonHeader, whitePoint) == 420);
static_assert(offsetof(CineonHeader, interleave) == 680 && offsetof(CineonHeader, xOffset) == 712);
static_assert(offsetof(CineonHeader, xDevicePitch) == 972 && offsetof(CineonHeader, filmManufacturer) == 1024);
static_assert(offsetof(CineonHeader, frameRate) == 1072 && offsetof(CineonHeader, reserved7) == 1308);

inline constexpr std::uint32_t CINEON_MAGIC = 0x802A5FD7;

// An open Cineon file. The caller owns the handle; file and line belong to it
// from a successful open or create until CineonClose.
struct CineonFile {
    std::FILE* file = nullptr;
    CineonHeader header = {};
    // One line of image data, wordsPerLine words in host order.
    std::uint32_t* line = nullptr;
    int wordsPerLine = 0;
    // Channel c's code is (word & mask[c]) >> shift[c].
    int shift[3] = {};
    std::uint32_t mask[3] = {};
};

// Opens path for reading, takes in the header and positions the file at the
// image data. Raises "Can't open input file <path>." when the file cannot be
// opened; fails on a short header, a wrong magic, a line longer than the
// file, or packing other than 5 and 6.
int CineonOpen(CineonFile* handle, const char* path);
// The next line of image data into handle->line.
int CineonReadLine(CineonFile* handle);
// Closes the file and frees the line buffer; the handle may be used again.
void CineonClose(CineonFile* handle);
// Shifts and masks for packing 5 (32 bit packed left) or 6 (right).
int CineonSetPacking(CineonFile* handle, int packing);
// A new header of three 10-bit channels, packing 5, the local date and time,
// and the name in both name fields; everything not written is zero.
void CineonFillHeader(CineonFile* handle, const char* name, int pixelsPerLine, int lines, int userDataLength);
// Creates path with a filled-in header and no user data.
int CineonCreate(CineonFile* handle, const char* path, int pixelsPerLine, int lines);
// As CineonCreate, leaving imageOffset - 2048 bytes of user data for the
// caller to fill; the file is left at imageOffset.
int CineonCreateWithUserData(CineonFile* handle, const char* path, int pixelsPerLine, int lines, int imageOffset);
// Creates path with the header and user data of the open file source; the
// name, date and time are this file's. The source's position is kept.
int CineonCreateCopy(CineonFile* handle, const char* path, CineonFile* source);
// Appends handle->line to the file.
int CineonWriteLine(CineonFile* handle);
// Reads the user data into buffer (at least the user data length) and leaves
// the file at the image data.
int CineonReadUserData(CineonFile* handle, void* buffer);
// The header in words on standard output.
void CineonPrintHeader(const CineonFile* handle);
// 1 when orientation, channel count and each shared channel's size and depth
// agree; every difference is printed on standard output.
int CineonCompareHeaders(const CineonFile* first, const CineonFile* second);
