// The Cineon file routines: the header that create writes, lines in both
// packings, user data, failed opens, and the printed and compared headers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_format.h"
#include "core/tests/scratch_directory.h"
#include "imageformats/cineon_file.h"
#include "imageformats/tests/film_testing.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {

using namespace testing;

// What a routine prints on standard error while it runs, and its result.
template <typename Action>
std::pair<int, std::string> ErrorOutput(Action action) {
    ::testing::internal::CaptureStderr();
    // The action runs between the two capture calls, so whatever it prints on standard error lands
    // in the returned text instead of the test log. Its result must convert to int.
    const int result = action();
    return {result, ::testing::internal::GetCapturedStderr()};
}

template <typename Action>
std::string StandardOutput(Action action) {
    // Flushing before the capture keeps text already buffered by stdio out of the captured string.
    // The flush after the action pushes the action's own printf output into the capture before it
    // is read back.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// Gives uppercase two-digit bytes separated by single spaces, so "V4" becomes "56 34"; the
// four-character buffer holds a space, two digits and the terminator.
std::string Hex(const std::string& bytes) {
    std::string text;
    char digits[4];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%s%02X", text.empty() ? "" : " ", b);
        text += digits;
    }
    return text;
}

TEST(CineonFile, CreateWritesTheHeaderAndLinesThatOpenReadsBack) {
    ScratchDirectory scratch;
    const std::string path = scratch / "made.cin";
    CineonFile out;
    // Width 4 and height 2; the Cineon routines report success as 1 and failure as 0.
    ASSERT_EQ(CineonCreate(&out, path.c_str(), 4, 2), 1);
    for (int line = 0; line < 2; ++line) {
        // Every code stays inside 0..1023: x reaches 3, so the first code is at most 301, the
        // second at least 1020 and the third 512 or 513.
        for (int x = 0; x < 4; ++x) out.line[x] = PackCodes(100 * x + line, 1023 - x, 512 + line);
        ASSERT_EQ(CineonWriteLine(&out), 1);
    }
    CineonClose(&out);
    EXPECT_EQ(out.file, nullptr);

    const std::string bytes = Contents(path);
    // 2048 header bytes plus 2 lines of 4 pixels at one 32-bit word each: 2048 + 2 * 16 = 2080.
    ASSERT_EQ(bytes.size(), 2080u);
    const std::string floats_undefined = "4E FF 00 00 4E FF 00 00";
    const struct {
        std::size_t offset;
        std::size_t size;
        std::string hex;
    } fields[] = {
        {0, 4, "80 2A 5F D7"},
        {4, 20, "00 00 08 00 00 00 04 00 00 00 04 00 00 00 00 00 00 00 08 20"},
        {24, 5, "56 34 2E 35 00"},  // "V4.5"
        {192, 4, "00 03 FF FF"},
        // Descriptors 0 to 2: designator, 10 bits, 4 x 2, 0.0, 0.0, 1023.0, 2.0.
        {196, 28, "00 01 0A 00 00 00 00 04 00 00 00 02 00 00 00 00 00 00 00 00 44 7F C0 00 40 00 00 00"},
        {224, 4, "00 02 0A 00"},
        {252, 28, "00 03 0A 00 00 00 00 04 00 00 00 02 00 00 00 00 00 00 00 00 44 7F C0 00 40 00 00 00"},
        {420, 8, floats_undefined},
        {444, 8, floats_undefined},
        {680, 12, "00 05 00 00 00 00 00 00 00 00 00 00"},
        {712, 8, "00 00 00 00 00 00 00 00"},
        {844, 16, Hex(std::string("Processed image", 16))},
        {940, 7, Hex(std::string("unique", 7))},
        {972, 12, "43 26 AB 85 43 26 AB 85 3F 80 00 00"},  // 166.67, 166.67, 1.0
        {1024, 16, "FF FF FF FF FF FF FF FF FF FF FF FF 00 00 00 00"},
        {1068, 8, "00 00 00 01 4E FF 00 00"},
        {1076, 5, Hex(std::string("none", 5))},
        {1108, 29, Hex(std::string("I'm sick of all these fields", 29))},
        // The first pixel word of each line.
        {2048, 4, "00 3F F8 00"},
        {2064, 4, "00 7F F8 04"},
    };
    for (const auto& field : fields) EXPECT_EQ(Hex(bytes.substr(field.offset, field.size)), field.hex) << field.offset;
    // The name in both name fields, date and time of the creation, and a
    // device model of 12 characters.
    EXPECT_EQ(std::string(bytes.c_str() + 32), path);
    // The path is stored twice, at 32 and at 720, and each copy is read as a terminated string.
    EXPECT_EQ(std::string(bytes.c_str() + 720), path);
    // Date and time change from run to run, so they are checked against a shape rather than fixed
    // text.
    EXPECT_TRUE(Shaped(bytes.c_str() + 132, "9999:99:99"));
    EXPECT_TRUE(Shaped(bytes.c_str() + 144, "99:99:99+10"));
    // The device model is a terminated string of exactly 12 characters.
    EXPECT_EQ(std::strlen(bytes.c_str() + 908), 12u);

    CineonFile in;
    ASSERT_EQ(CineonOpen(&in, path.c_str()), 1);
    // Open fills the header from the file, so these values are the ones Create wrote, read back.
    EXPECT_EQ(in.header.fileSize, 2080u);
    EXPECT_EQ(in.header.imageOffset, 2048u);
    EXPECT_EQ(in.header.channel[2].maximumData, 1023.0f);
    EXPECT_EQ(in.header.prefix, -1);
    // One 32-bit word per pixel, so a line of 4 pixels takes 4 words.
    ASSERT_EQ(in.wordsPerLine, 4);
    for (int line = 0; line < 2; ++line) {
        ASSERT_EQ(CineonReadLine(&in), 1);
        // Lines come back in the order they were written, with every word unchanged.
        for (int x = 0; x < 4; ++x) EXPECT_EQ(in.line[x], PackCodes(100 * x + line, 1023 - x, 512 + line));
    }
    CineonClose(&in);
}

TEST(CineonFile, NamesAreCutToTheirFields) {
    ScratchDirectory scratch;
    // The scratch prefix plus 120 characters plus ".cin" is longer than the field, so only the
    // first 99 characters survive in each name field.
    const std::string path = scratch / (std::string(120, 'n') + ".cin");
    CineonFile out;
    ASSERT_EQ(CineonCreate(&out, path.c_str(), 1, 1), 1);
    CineonClose(&out);
    const std::string bytes = Contents(path);
    EXPECT_EQ(std::string(bytes.c_str() + 32), path.substr(0, 99));
    EXPECT_EQ(std::string(bytes.c_str() + 720), path.substr(0, 99));
}

TEST(CineonFile, UserDataRoundTripsThroughCreateAndCopy) {
    ScratchDirectory scratch;
    const std::string first = scratch / "first.cin", copy = scratch / "copy.cin";
    // Fifteen characters plus the terminator from c_str make the 16 bytes that are written.
    const std::string user = "sixteen bytes!!";
    CineonFile out;
    // The last argument is where the image data starts. That leaves 16 bytes of user data between
    // the 2048-byte header and the first line.
    ASSERT_EQ(CineonCreateWithUserData(&out, first.c_str(), 3, 1, 2048 + 16), 1);
    // Create leaves the stream at the image offset, ready for the first line.
    EXPECT_EQ(std::ftell(out.file), 2048 + 16);
    for (int x = 0; x < 3; ++x) out.line[x] = PackCodes(x, 2 * x, 3 * x);
    ASSERT_EQ(CineonWriteLine(&out), 1);
    // The user data is written after the line, by seeking back into the gap at 2048..2063.
    std::fseek(out.file, 2048, SEEK_SET);
    std::fwrite(user.c_str(), 1, 16, out.file);
    CineonClose(&out);
    // Header, user data, then one line of 3 words at 4 bytes each.
    EXPECT_EQ(Contents(first).size(), 2048u + 16 + 12);

    CineonFile source;
    ASSERT_EQ(CineonOpen(&source, first.c_str()), 1);
    EXPECT_EQ(source.header.userDataLength, 16u);
    char buffer[16] = {};
    // Reading the user data seeks to it, reads all 16 bytes and then seeks back to the image
    // offset, 2064. That way the next CineonReadLine starts at the image data.
    EXPECT_EQ(StandardOutput([&] { EXPECT_EQ(CineonReadUserData(&source, buffer), 1); }),
              "+++Seeking to 2048\n+++Reading 16 bytes\n+++Seeking to 2064\n");
    EXPECT_EQ(std::string(buffer, 16), std::string(user.c_str(), 16));

    // The copy takes the header and the user data; the source goes on where
    // it was, at its image data.
    CineonFile duplicate;
    ASSERT_EQ(CineonCreateCopy(&duplicate, copy.c_str(), &source), 1);
    ASSERT_EQ(CineonReadLine(&source), 1);
    // Three 32-bit words make up one line of width 3.
    std::memcpy(duplicate.line, source.line, 3 * 4);
    ASSERT_EQ(CineonWriteLine(&duplicate), 1);
    CineonClose(&duplicate);
    CineonClose(&source);

    CineonFile again;
    ASSERT_EQ(CineonOpen(&again, copy.c_str()), 1);
    // The copy's header names the copy, not the source it was taken from.
    EXPECT_EQ(std::string(again.header.fileName), copy);
    EXPECT_EQ(again.header.channel[0].pixelsPerLine, 3u);
    std::memset(buffer, 0, sizeof buffer);
    // The trace printed by the read is not checked here; it is captured only to keep it out of the
    // log.
    StandardOutput([&] { EXPECT_EQ(CineonReadUserData(&again, buffer), 1); });
    EXPECT_EQ(std::string(buffer, 16), std::string(user.c_str(), 16));
    ASSERT_EQ(CineonReadLine(&again), 1);
    // For x = 2 the line was packed from (2, 4, 6).
    EXPECT_EQ(again.line[2], PackCodes(2, 4, 6));
    CineonClose(&again);
}

TEST(CineonFile, PackingsGiveTheChannelCodes) {
    const struct {
        int packing;
        std::uint32_t word;
        std::array<std::uint32_t, 3> codes;
    } cases[] = {
        {5, 0xFFC00000, {1023, 0, 0}},         {6, 0x000003FF, {0, 0, 1023}},
        {5, 0xAB5BD17C, {685, 445, 95}},       {5, 0xAB5BD17F, {685, 445, 95}},  // spare bits 1-0
        {6, 0x2AD6F45F, {685, 445, 95}},       {6, 0xEAD6F45F, {685, 445, 95}},  // spare bits 31-30
        {5, 0x003FF000, {0, 1023, 0}},         {6, 0x000FFC00, {0, 1023, 0}},
    };
    // In packing 5 the three codes sit in bits 31-22, 21-12 and 11-2, and in packing 6 in bits
    // 29-20, 19-10 and 9-0. The remaining two bits are ignored, so setting them changes nothing.
    // For example, 0xAB5BD17C >> 22 gives 0x2AD, which is 685.
    for (const auto& c : cases) {
        CineonFile handle;
        // SetPacking fills one mask and one shift per channel, and a code is (word & mask) >>
        // shift.
        ASSERT_EQ(CineonSetPacking(&handle, c.packing), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ((c.word & handle.mask[k]) >> handle.shift[k], c.codes[k]) << c.packing << " " << c.word;
    }
    // Any other packing, including 0x85 (133) with its multi-pixel bit, returns 0 and says why on
    // standard error.
    for (int packing : {0, 1, 4, 7, 0x85}) {
        CineonFile handle;
        const auto [result, text] = ErrorOutput([&] { return CineonSetPacking(&handle, packing); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(text, "Don't understand packing value of " + std::to_string(packing) + ".\n");
    }
}

TEST(CineonFile, FailedOpensPrintTheCauseAndKeepNothing) {
    ScratchDirectory scratch;
    const std::string good = CineonBytes(2, 1, 5, {1, 2});
    std::string wrong_order = good;
    // The magic word stored in the opposite byte order is refused outright, not read as the other
    // endianness.
    PutWord(wrong_order, 0, 0xD75F2A80);
    std::string packed_multi = good;
    // Byte 681 is the packing byte, which CineonBytes set to 5. Setting it to 0x85 makes the open
    // fail with the same message SetPacking gives for 133.
    packed_multi[681] = static_cast<char>(0x85);
    const struct {
        const char* name;
        std::string bytes;
        std::string printed;
    } cases[] = {
        {"wrong_order.cin", wrong_order, "Input file %s not Vedu image format.\n"},
        {"short.cin", good.substr(0, 2047), "Input file %s not Vedu image format.\n"},
        {"empty.cin", "", "Input file %s not Vedu image format.\n"},
        {"packed_multi.cin", packed_multi, "Don't understand packing value of 133.\n"},
        // A line of more bytes than the whole file: refused before its buffer.
        {"wide.cin", CineonBytes(0x40000000, 1, 5, {}), "Missing data in image file.\n"},
        {"wider.cin", CineonBytes(0xFFFFFFFF, 1, 5, {}), "Missing data in image file.\n"},
        {"wide_enough.cin", CineonBytes(600, 1, 5, {}), "Missing data in image file.\n"},
    };
    // A copy of one byte short of the 2048-byte header fails like an empty file. The three width
    // cases claim lines longer than what follows the header; the file's size is checked before the
    // line buffer is allocated.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.Write(c.name, c.bytes);
        CineonFile handle;
        const auto [result, text] = ErrorOutput([&] { return CineonOpen(&handle, path.c_str()); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(text, PathSubstituted(c.printed, path));
        // A failed open leaves neither a stream nor a line buffer in the handle, so no close is
        // needed.
        EXPECT_EQ(handle.file, nullptr);
        EXPECT_EQ(handle.line, nullptr);
    }
    const std::string missing = scratch / "missing.cin";
    CineonFile handle;
    // A missing file does not return 0 with a printed line like the cases above; it ends in a
    // raised message that names the path.
    EXPECT_EQ(MessageOf([&] { CineonOpen(&handle, missing.c_str()); }), "Can't open input file " + missing + ".");
    const std::string nowhere = scratch / "no/such/folder.cin";
    // Create into a folder that does not exist returns 0 and prints the same "input file" wording
    // that open uses.
    const auto [result, text] = ErrorOutput([&] { return CineonCreate(&handle, nowhere.c_str(), 2, 2); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "Can't open input file " + nowhere + ".\n");
}

TEST(CineonFile, AFileTruncatedInItsLastLine) {
    ScratchDirectory scratch;
    const std::string bytes = CineonBytes(3, 2, 6, {1, 2, 3, 4, 5, 6});
    const std::string path = scratch.Write("truncated.cin", bytes.substr(0, bytes.size() - 1));
    CineonFile handle;
    ASSERT_EQ(CineonOpen(&handle, path.c_str()), 1);
    ASSERT_EQ(CineonReadLine(&handle), 1);
    EXPECT_EQ(handle.line[2], 3u);
    // The last line is one byte short, so the second read returns 0 and prints the missing-data
    // line.
    const auto [result, text] = ErrorOutput([&] { return CineonReadLine(&handle); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "Missing data in image file.\n");
    CineonClose(&handle);
}

// A header as CineonFillHeader makes it, with a fixed date and time.
CineonFile FilledHandle(int width, int height) {
    CineonFile handle;
    // Overwriting the date and time with fixed text keeps the printed goldens independent of the
    // clock.
    CineonFillHeader(&handle, "plate.cin", width, height, 0);
    std::strcpy(handle.header.creationDate, "2024:05:06");
    std::strcpy(handle.header.creationTime, "07:08:09+10");
    return handle;
}

TEST(CineonFile, PrintHeaderGoldens) {
    const CineonFile filled = FilledHandle(4, 2);
    // Three channels, so three channel lines, followed by the names of interleave 0 and packing 5.
    EXPECT_EQ(StandardOutput([&] { CineonPrintHeader(&filled); }),
              "File size: 2080\n"
              "Variable data size: 0\n"
              "Image offset: 2048\n"
              "Version V4.5, name \"plate.cin\", created 2024:05:06, 07:08:09+10.\n"
              "Orientation 0, 3 channels.\n"
              "Channel 0: 4 pixels x 2 lines x 10 bits.\n"
              "Channel 1: 4 pixels x 2 lines x 10 bits.\n"
              "Channel 2: 4 pixels x 2 lines x 10 bits.\n"
              "Pixel interleaved 32 bit packed left one pixel per cell\n"
              "0 bytes line pad, 0 bytes channel pad\n");

    // Undefined numbers, odd sizes and codes, and texts that fill their field.
    CineonFile odd = FilledHandle(4, 2);
    CineonHeader& h = odd.header;
    // A field of all ones prints UNDEF, but the line pad, all ones too, prints as -1. A generic
    // length other than 1024 is printed as strange.
    h.fileSize = 0xFFFFFFFF;
    h.genericLength = 1000;
    h.industryLength = 0xFFFFFFFF;
    h.userDataLength = 16;
    h.orientation = 255;
    h.channels = 2;
    h.channel[0].pixelsPerLine = 0xFFFFFFFF;
    h.channel[1].bitsPerPixel = 255;
    h.interleave = 7;
    h.packing = 0x85;
    h.linePad = 0xFFFFFFFF;
    // Text that fills its field has no terminator, yet prints whole without running into the next
    // field.
    std::memcpy(h.version, "V4.5XXXX", 8);
    std::memset(h.creationTime, 'T', 12);
    EXPECT_EQ(StandardOutput([&] { CineonPrintHeader(&odd); }),
              "File size: UNDEF\n"
              "Strange generic size: 1000\n"
              "Strange specific size: UNDEF\n"
              "Variable data size: 16\n"
              "Image offset: 2048\n"
              "Version V4.5XXXX, name \"plate.cin\", created 2024:05:06, TTTTTTTTTTTT.\n"
              "Orientation UNDEF, 2 channels.\n"
              "Channel 0: UNDEF pixels x 2 lines x 10 bits.\n"
              "Channel 1: 4 pixels x 2 lines x UNDEF bits.\n"
              "Strange interleave 32 bit packed left multi pixels per cell\n"
              "-1 bytes line pad, 0 bytes channel pad\n");

    const struct {
        int interleave, packing;
        const char* line;
    } names[] = {{1, 0, "Line interleaved tight packed one pixel per cell\n"},
                 {2, 0x81, "Channel interleaved byte packed left multi pixels per cell\n"},
                 {0, 2, "Pixel interleaved byte packed right one pixel per cell\n"},
                 {0, 3, "Pixel interleaved 16 bit packed left one pixel per cell\n"},
                 {0, 4, "Pixel interleaved 16 bit packed right one pixel per cell\n"},
                 {0, 6, "Pixel interleaved 32 bit packed right one pixel per cell\n"},
                 {0, 0xFF, "Pixel interleaved strange packing multi pixels per cell\n"}};
    // With channels set to 0 no channel lines are printed, so the interleave and packing line
    // follows "channels." directly. The names show interleave 0, 1 and 2 as pixel, line and
    // channel; packing 0 to 6 by its low bits; and 0x80 as multi pixels per cell.
    for (const auto& n : names) {
        CineonFile handle = FilledHandle(1, 1);
        handle.header.channels = 0;
        handle.header.interleave = static_cast<std::uint8_t>(n.interleave);
        handle.header.packing = static_cast<std::uint8_t>(n.packing);
        const std::string printed = StandardOutput([&] { CineonPrintHeader(&handle); });
        EXPECT_NE(printed.find(std::string("channels.\n") + n.line), std::string::npos) << printed;
    }

    CineonFile other = FilledHandle(1, 1);
    // The byte-reversed magic makes the printer give a single line and stop.
    other.header.magic = 0xD75F2A80;
    EXPECT_EQ(StandardOutput([&] { CineonPrintHeader(&other); }), "Not a Vedu file.\n");
}

TEST(CineonFile, CompareHeadersPrintsEveryDifference) {
    const CineonFile first = FilledHandle(4, 2);
    // Identical headers return 1 and print nothing.
    EXPECT_EQ(StandardOutput([&] { EXPECT_EQ(CineonCompareHeaders(&first, &first), 1); }), "");
    CineonFile second = FilledHandle(5, 2);
    second.header.orientation = 4;
    second.header.channels = 2;
    second.header.channel[1].bitsPerPixel = 8;
    second.header.channel[1].linesPerImage = 3;
    second.header.channel[2].bitsPerPixel = 16;  // beyond the second's channels: not compared
    // Differences print in the order orientation, channel count, then bits, pixels and lines
    // within each channel. Only the smaller channel count is walked, and the width change shows in
    // every channel compared.
    EXPECT_EQ(StandardOutput([&] { EXPECT_EQ(CineonCompareHeaders(&first, &second), 0); }),
              "Different image orientations: 0 and 4.\n"
              "Different number of channels: 3 and 2.\n"
              "Channel 0: different pixels per line: 4 and 5.\n"
              "Channel 1: different bits per pixel: 10 and 8.\n"
              "Channel 1: different pixels per line: 4 and 5.\n"
              "Channel 1: different lines per image: 2 and 3.\n");
}

}  // namespace
}  // namespace Nelo
