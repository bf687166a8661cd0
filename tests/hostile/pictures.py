"""Pictures made byte by byte for the decoders' hostile cases, on Linux
and under Wine: a header claims what the case needs, and the data may be
next to nothing."""

import struct
import zlib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rows=b"", color_type=0, bit_depth=8):
    """A PNG of `color_type` (0 grey, 6 RGBA), its image data the
    compressed `rows` (each with its filter byte), whatever the header says."""
    header = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(rows, 1)) + png_chunk(b"IEND", b""))


def jpeg(width, height, sampling=((1, 1),) * 3, progressive=False, scans=None, data=b"\0" * 16,
         end=True):
    """A JPEG whose components have the `sampling` factors (h, v), with one
    Huffman code of one bit for "no change" and "end of block": each zero
    bit of `data` is a block of flat grey. `scans` lists the components of
    each scan (default: one scan of all); a progressive one holds only the
    DC coefficients."""
    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body
    ids = range(1, len(sampling) + 1)
    frame = struct.pack(">BHHB", 8, height, width, len(sampling)) + b"".join(
        bytes([i, h << 4 | v, 0]) for i, (h, v) in zip(ids, sampling))
    one_code = bytes([1] + [0] * 15 + [0])
    out = (b"\xFF\xD8" + segment(0xDB, b"\0" + b"\1" * 64)
           + segment(0xC2 if progressive else 0xC0, frame)
           + segment(0xC4, b"\x00" + one_code + b"\x10" + one_code))
    for scan in scans or [list(ids)]:
        selection = b"\0\0\0" if progressive else b"\0\x3F\0"
        out += segment(0xDA, bytes([len(scan)]) + b"".join(bytes([i, 0]) for i in scan) + selection)
        out += data
    return out + (b"\xFF\xD9" if end else b"")


def claims_refused_before_decoding():
    """(what, picture, the refusal's words) for pictures that claim more
    pixels, memory or work than a decoder is allowed: refused before
    anything of the claimed size exists, on every platform."""
    too_big = b"more than this decoder reads (64 megapixels, 65535 pixels a side)"
    too_much_memory = b"needs 384 MiB to decode, more than the 100 MiB this decoder allows"
    return [
        ("74-byte PNG of 65535 x 65535", png(65535, 65535), too_big),
        ("PNG whose grey size wraps in 32 bits", png(65536, 65536), too_big),
        ("RGBA PNG whose size wraps in 32 bits", png(4296, 1000000, color_type=6), too_big),
        ("PNG one pixel over 64 megapixels", png(8193, 8192), too_big),
        ("PNG wider than 65535", png(70000, 1), too_big),
        ("162-byte JPEG of 65500 x 65500", jpeg(65500, 65500, end=False), too_big),
        ("progressive JPEG of 64 megapixels in three components",
         jpeg(8192, 8192, progressive=True), too_much_memory),
        ("JPEG of one component a scan", jpeg(8192, 8192, scans=[[1], [2], [3]]), too_much_memory),
        # Each scan is a pass over the whole picture.
        ("progressive JPEG of 200 scans", jpeg(64, 64, progressive=True, scans=[[1, 2, 3]] * 200,
                                               data=bytes(24)),
         b"the JPEG picture comes in more than 100 scans, more than this decoder reads"),
    ]
