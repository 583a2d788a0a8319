/*
 * Tests sound handling: SoundBuffer turns the sound given for each video frame into samples at its
 * own rate, and Sound covers editing, mixing, file reading and writing, and refusing bad input. A
 * SoundBuffer is built with a sample rate and a frame rate. Add appends the samples a number of
 * frames last, resampling and filling with silence as needed. TakeFrame hands them back one
 * frame's worth at a time. Constant builds the inputs and Pairs turns a result into a vector that
 * gtest can compare and print.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "movie/sound.h"

namespace Nelo {
namespace {

using testing::MessageOf;

// Fixture files are looked up in the folder that NELO_TEST_DATA names when the tests are built.
std::string DataPath(const std::string& name) { return std::string(NELO_TEST_DATA) + "/" + name; }

std::vector<std::pair<int, int>> Pairs(const Sound& sound) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < sound.Count(); ++i) pairs.emplace_back(sound.Samples()[i].left, sound.Samples()[i].right);
    return pairs;
}

Sound Constant(int count, int rate, std::int16_t left, std::int16_t right) {
    Sound sound(count, rate);
    for (int i = 0; i < count; ++i) sound.Samples()[i] = {left, right};
    return sound;
}

TEST(SoundBufferTest, FramesGetTheSamplesTheyLast) {
    // At 48000 samples and 25 frames per second a frame lasts 48000 / 25 = 1920 samples, so Add(2,
    // ...) appends 3840 samples.
    SoundBuffer buffer(48000.0f, 25.0f);
    const Sound one_second = Constant(48000, 48000, 5, -5);
    buffer.Add(1, one_second);
    EXPECT_EQ(buffer.Buffered().Count(), 1920);
    buffer.Add(2, one_second);
    EXPECT_EQ(buffer.Buffered().Count(), 1920 + 3840);

    // 48000 / 29.97 is about 1601.6 samples a frame, so single frames alternate between 1601 and
    // 1602 samples. Ten frames still total 480000 / 29.97 = 16016, so no rounding error builds up.
    SoundBuffer ntsc(48000.0f, 29.97f);
    int before = 0;
    for (int frame = 0; frame < 10; ++frame) {
        ntsc.Add(1, one_second);
        const int added = ntsc.Buffered().Count() - before;
        EXPECT_TRUE(added == 1601 || added == 1602) << added;
        before = ntsc.Buffered().Count();
    }
    EXPECT_EQ(ntsc.Buffered().Count(), 16016);
}

TEST(SoundBufferTest, ResamplesLinearlyAndRepeatsTheLastSample) {
    // 441 samples at 44100 last 10 ms. Their left channel rises by 10 per sample, so a linear
    // resample at output sample j must give 10 × j × 44100 / 48000.
    Sound given(441, 44100);
    for (int i = 0; i < 441; ++i) given.Samples()[i] = {static_cast<std::int16_t>(i * 10), static_cast<std::int16_t>(-i)};
    SoundBuffer buffer(48000.0f, 25.0f);
    buffer.Add(1, given);
    const Sound& out = buffer.Buffered();
    ASSERT_EQ(out.Count(), 1920);
    for (int j : {0, 1, 2, 100, 478}) {
        const float p = static_cast<float>(j) * 44100.0f / 48000.0f;
        EXPECT_EQ(out.Samples()[j].left, static_cast<int>(p * 10)) << j;
    }
    // Output sample 479 maps to source position 479 × 0.91875 ≈ 440.08, past the last source
    // sample (440). From there the last sample, 4400 / -440, is repeated to the frame's end.
    // Sample 478 maps to about 439.16 and is still interpolated, giving 4391.
    for (int j = 479; j < 1920; ++j) {
        ASSERT_EQ(out.Samples()[j].left, 4400) << j;
        ASSERT_EQ(out.Samples()[j].right, -440) << j;
    }
    EXPECT_LT(out.Samples()[478].left, 4400);
}

TEST(SoundBufferTest, NoSoundAddsSilenceAndFramesComeBackInOrder) {
    SoundBuffer buffer(48000.0f, 25.0f);
    // An empty Sound adds a frame of silence. The ten samples that follow cover only the start of
    // the second frame, yet sample 1919 still holds 7 / 8, so the short sound's last sample is
    // repeated.
    buffer.Add(1, Sound());
    buffer.Add(1, Constant(10, 48000, 7, 8));
    EXPECT_EQ(buffer.Buffered().Count(), 3840);
    const Sound first = buffer.TakeFrame();
    EXPECT_EQ(first.Count(), 1920);
    EXPECT_EQ(first.Rate(), 48000);
    EXPECT_EQ(first.Samples()[0].left, 0);
    const Sound second = buffer.TakeFrame();
    EXPECT_EQ(second.Samples()[1919].left, 7);
    EXPECT_EQ(second.Samples()[1919].right, 8);
    EXPECT_EQ(buffer.Buffered().Count(), 0);
}

TEST(SoundBufferTest, TakeFrameOfAnEmptyBufferGivesSilence) {
    SoundBuffer buffer(48000.0f, 25.0f);
    const Sound frame = buffer.TakeFrame();
    EXPECT_EQ(frame.Count(), 1920);
    EXPECT_EQ(Pairs(frame), (std::vector<std::pair<int, int>>(1920, {0, 0})));
    EXPECT_EQ(buffer.Buffered().Count(), 0);
}

TEST(SoundBufferTest, PositionsOutOfRangeAreRefused) {
    // With 0 frames per second no position can be worked out, and the failed Add leaves the buffer
    // empty. SetFramesPerSecond then makes the same buffer usable again.
    SoundBuffer buffer(48000.0f, 0.0f);
    EXPECT_EQ(MessageOf([&] { buffer.Add(1, Constant(10, 48000, 1, 1)); }),
              "Sound buffer position out of range: frame 0 at 48000 samples and 0 frames per second");
    EXPECT_EQ(buffer.Buffered().Count(), 0);
    buffer.SetFramesPerSecond(25.0f);
    // Frame 2000000 at 1920 samples a frame would start at sample 3,840,000,000, and that position
    // is refused.
    EXPECT_EQ(MessageOf([&] { buffer.Add(2000000, Sound()); }),
              "Sound buffer position out of range: frame 2000000 at 48000 samples and 25 frames per second");
    buffer.Add(1, Sound());
    EXPECT_EQ(buffer.Buffered().Count(), 1920);
}

TEST(SoundTest, EditingOperations) {
    Sound a = Constant(4, 100, 1, 2);
    // Paste writes only where the pasted sound overlaps the target. At offset 2 the third sample
    // is dropped, and at offset -2 only the third sample lands, on index 0.
    a.Paste(Constant(3, 100, 9, 9), 2);
    EXPECT_EQ(Pairs(a), (std::vector<std::pair<int, int>>{{1, 2}, {1, 2}, {9, 9}, {9, 9}}));
    a.Paste(Constant(3, 100, 5, 5), -2);
    EXPECT_EQ(Pairs(a), (std::vector<std::pair<int, int>>{{5, 5}, {1, 2}, {9, 9}, {9, 9}}));
    a.Append(Constant(1, 100, 3, 4));
    EXPECT_EQ(a.Count(), 5);
    EXPECT_EQ(a.Samples()[4].right, 4);
    // Crop(3, 7) keeps samples 3 to 6 of five, padding the two past the end with silence. Crop(5,
    // 2), whose end is before its start, leaves nothing.
    a.Crop(3, 7);
    EXPECT_EQ(Pairs(a), (std::vector<std::pair<int, int>>{{9, 9}, {3, 4}, {0, 0}, {0, 0}}));
    a.Crop(5, 2);
    EXPECT_EQ(a.Count(), 0);
    a.Resize(2);
    EXPECT_EQ(Pairs(a), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}}));
    EXPECT_FLOAT_EQ(Constant(50, 100, 0, 0).Duration(), 0.5f);
}

TEST(SoundTest, MixClampsToSixteenBits) {
    Sound a = Constant(3, 100, 30000, -30000);
    // Mixed at offset 1, the two overlapping samples sum to ±60000 and are clamped to the 16-bit
    // limits, while sample 0 is left alone.
    a.Mix(Constant(2, 100, 30000, -30000), 1, 1.0f);
    EXPECT_EQ(Pairs(a), (std::vector<std::pair<int, int>>{{30000, -30000}, {32767, -32768}, {32767, -32768}}));
    Sound b = Constant(1, 100, 100, 100);
    // At gain 0.5 the sums are 100 + 50.5 and 100 - 50.5. Both halves are dropped, giving 150 and
    // 49.
    b.Mix(Constant(1, 100, 101, -101), 0, 0.5f);
    EXPECT_EQ(Pairs(b), (std::vector<std::pair<int, int>>{{150, 49}}));
}

// The fixtures hold the same samples as WAV and as AIFF (make_sounds.py).
TEST(SoundTest, ReadsWavAndAiffToTheSameSamples) {
    const std::vector<std::pair<int, int>> stereo = {{0, 0}, {1000, -1000}, {32767, -32768}, {-1, 1}, {-12345, 23456}};
    // 8-bit -128 (signed) and 0 (unsigned) fall below 16 bits and are held at -32768.
    const std::vector<std::pair<int, int>> mono = {{-32768, -32768}, {-32767, -32767}, {0, 0}, {32767, 32767},
                                                   {18576, 18576}};
    const struct {
        const char* file;
        const std::vector<std::pair<int, int>>* samples;
    } cases[] = {
        {"stereo16.wav", &stereo},
        {"stereo16.aiff", &stereo},
        {"mono8.wav", &mono},
        {"mono8.aiff", &mono},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        const Sound sound(DataPath(row.file));
        EXPECT_EQ(sound.Rate(), 8000);
        EXPECT_EQ(Pairs(sound), *row.samples);
    }
}

TEST(SoundTest, SavedSoundReadsBack) {
    testing::ScratchDirectory scratch;
    Sound sound(DataPath("stereo16.wav"));
    const std::string path = scratch / "saved.aiff";
    sound.Save(path);
    const Sound back(path);
    EXPECT_EQ(back.Rate(), 8000);
    EXPECT_EQ(Pairs(back), Pairs(sound));
    // Saving into a folder that does not exist must fail with a message naming the sound file.
    EXPECT_EQ(MessageOf([&] { sound.Save(scratch / "missing/x.aiff"); }).rfind("Could not write sound file (", 0), 0u);
}

TEST(SoundTest, BadFilesAreRefusedBeforeAllocating) {
    testing::ScratchDirectory scratch;
    std::ifstream in(DataPath("stereo16.wav"), std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The data chunk claims far more frames than follow it.
    std::string huge = wav;
    // The four bytes after the "data" tag are the chunk's length. Overwriting them makes the file
    // claim far more samples than it holds, and the constructor must refuse it by that claim.
    const std::size_t data = huge.find("data");
    huge[data + 4] = '\xf0';
    huge[data + 5] = '\xff';
    huge[data + 6] = '\xff';
    huge[data + 7] = '\x7f';
    const std::string huge_path = scratch.Write("huge.wav", huge);
    EXPECT_EQ(MessageOf([&] { Sound sound(huge_path); }).rfind("Sound file (" + huge_path + ") claims ", 0), 0u)
        << MessageOf([&] { Sound sound(huge_path); });
    const std::string missing = scratch / "none.wav";
    EXPECT_EQ(MessageOf([&] { Sound sound(missing); }).rfind("Could not read sound file (" + missing + ")", 0), 0u);
}

TEST(SoundTest, UnsupportedSampleLayoutsAreNamed) {
    StereoSample out[1];
    // The data is never read, because every layout listed is refused first.
    const int data[2] = {};
    const struct {
        int channels;
        int width;
        bool big_endian;
        int format;
        const char* message;
    } cases[] = {
        {3, 16, false, 401,
         "Unsupported audio format: 3 channels, 16 bits, little-endian twos-complement, please send an example file "
         "with a bug report"},
        {2, 32, true, 403,
         "Unsupported audio format: 2 channels, 32 bits, big-endian float, please send an example file with a bug "
         "report"},
        {1, 24, false, 402,
         "Unsupported audio format: 1 channels, 24 bits, little-endian unsigned, please send an example file with a bug "
         "report"},
        {1, 64, false, 404,
         "Unsupported audio format: 1 channels, 64 bits, little-endian double, please send an example file with a bug "
         "report"},
        {1, 16, false, 499, "No such key: 499"},
    };
    // The four known format codes each appear by name in the message. Code 499 is not a key at
    // all, so the lookup's own error comes through instead.
    for (const auto& row : cases) {
        EXPECT_EQ(MessageOf([&] {
                      Sound::ConvertSamples(data, 1, row.channels, row.width, row.big_endian, row.format, out);
                  }),
                  row.message);
    }
}

}  // namespace
}  // namespace Nelo
