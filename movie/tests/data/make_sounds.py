#!/usr/bin/python3
# Writes the small sound fixtures of the movie tests (run once; the files are
# committed). Every pair holds the same samples in WAV and in AIFF.
import aifc
import struct
import wave

STEREO = [(0, 0), (1000, -1000), (32767, -32768), (-1, 1), (-12345, 23456)]
MONO_8 = [-128, -127, 0, 127, 72]  # signed values; WAV stores them plus 128


def write(module, path, channels, width, frames):
    with module.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(8000)
        out.writeframes(frames)


write(wave, "stereo16.wav", 2, 2, b"".join(struct.pack("<hh", *f) for f in STEREO))
write(aifc, "stereo16.aiff", 2, 2, b"".join(struct.pack(">hh", *f) for f in STEREO))
write(wave, "mono8.wav", 1, 1, bytes(v + 128 for v in MONO_8))
write(aifc, "mono8.aiff", 1, 1, struct.pack("5b", *MONO_8))
