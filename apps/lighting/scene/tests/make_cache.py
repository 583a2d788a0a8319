#!/usr/bin/env python3
"""Writes geometry cache fixtures, from the cache file layout alone.

Layout (little-endian): the buckets' data blocks; at the index offset X an
int32 length L and L bytes of index text; the int64 X in the last 8 bytes.
A block holds the bucket's uint32 indices at byte 0 and, at each channel's
offset, that channel's values tightly packed.

usage: make_cache.py OUTPUT VARIANT
"""
import struct
import sys

# One triangle over three vertices, with a position, a byte colour, a
# signed-byte colour, a half colour and a float colour channel.
POSITIONS = [(-0.5, -0.5, 0.0), (0.5, -0.5, 0.0), (0.0, 0.5, 0.0)]
BYTE_COLOUR = [(64, 32, 16)] * 3
SIGNED_COLOUR = [(-64, 96, 127)] * 3
HALF_COLOUR = [(0.25, 0.5, 0.75)] * 3
CHANNELS = [
    ("P", "float[3]", "<3f", POSITIONS),
    ("Cs", "byte[3]", "<3b", [tuple(v - 256 if v > 127 else v for v in c) for c in BYTE_COLOUR]),
    ("Os", "byte[3]", "<3b", SIGNED_COLOUR),
    ("Ch", "half[3]", "<3e", HALF_COLOUR),
    ("Cf", "float[3]", "<3f", HALF_COLOUR),
]


def block(indices, vertices):
    data = struct.pack("<%dI" % len(indices), *indices)
    offsets = []
    for _, _, fmt, values in CHANNELS:
        offsets.append(len(data))
        data += b"".join(struct.pack(fmt, *v) for v in values[:vertices])
    return data, offsets


def quoted(text):
    return '"' + text + '"'


def index_text(buckets, bucket_keys, channel_keys, drop=None):
    items = []
    for n, bucket in enumerate(buckets):
        fields = [("bounding_box", quoted(bucket["box"])), ("vertices", str(bucket["vertices"])),
                  ("elements", str(bucket["elements"])), ("element_type", str(bucket["element_type"])),
                  ("offset", str(bucket["offset"])), ("size", str(bucket["size"])),
                  ("channel_offset", quoted(" ".join([str(len(bucket["channels"]))] +
                                                     [str(o) for o in bucket["channels"]])))]
        fields = [(k, v) for k, v in fields if k != drop]
        items.append(bucket_keys(n) + "={" + ",".join(k + "=" + v for k, v in fields) + "}")
    channels = [channel_keys(n) + "={name=" + name + ",format=" + quoted(fmt) + "}"
                for n, (name, fmt, _, _) in enumerate(CHANNELS)]
    return "bucket={" + ",".join(items) + "},channel={" + ",".join(channels) + "}"


def cache(variant):
    indices = [0, 1, 2]
    if variant == "index_past_vertices":
        indices = [0, 1, 3]
    data, offsets = block(indices, 3)
    header = b"CACHE\0\0\0"  # bytes before the first block
    bucket = {"box": "0 0 0 1 1 1", "vertices": 3, "elements": 3, "element_type": 4, "offset": len(header),
              "size": len(data), "channels": offsets}
    if variant == "bad_element_type":
        bucket["element_type"] = 99
    if variant == "negative_element_type":
        bucket["element_type"] = -1
    if variant == "offset_past_end":
        bucket["offset"] = 1 << 20
    if variant == "huge_size":
        bucket["size"] = 1 << 40
    if variant == "channel_past_block":
        bucket["channels"] = offsets[:-1] + [len(data) - 4]
    if variant == "too_many_elements":
        bucket["elements"] = len(data)
    buckets = [bucket, dict(bucket)] if variant == "two_buckets" else [bucket]
    bucket_keys = (lambda n: "b%d" % n) if variant == "other_keys" else (lambda n: "item%d" % n)
    drop = "vertices" if variant == "missing_key" else None
    text = index_text(buckets, bucket_keys, lambda n: "c%d" % n, drop)
    if variant == "no_bucket":
        text = text[text.index("channel="):]
    body = header + data
    index = struct.pack("<i", len(text)) + text.encode()
    if variant == "index_length_past_end":
        index = struct.pack("<i", len(text) + 1000) + text.encode()
    out = body + index + struct.pack("<q", len(body))
    if variant == "index_offset_past_end":
        out = body + index + struct.pack("<q", len(out) + 100)
    if variant == "truncated":
        out = out[:len(out) // 2]
    return out


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(cache(sys.argv[2]))
