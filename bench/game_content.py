"""Generated client files that compress like a game's: scripts and tables (text), meshes and
animations (fixed-size records), textures (low-entropy bytes) and already compressed sounds
and videos (random bytes).

A pool of each kind is generated once; a file is spliced from pieces of the pools taken at
random offsets, so that files differ and a bzip2 block does not see the same piece twice."""

import os
import struct

POOL_BYTES = {"text": 8 << 20, "records": 8 << 20, "texture": 16 << 20, "packed": 8 << 20}

# The share of each kind in a file of a profile, and the profile's folder and file extension.
PROFILES = {
    "script": ({"text": 0.9, "records": 0.1}, "Scripts", "txt"),
    "mesh": ({"records": 0.7, "texture": 0.2, "text": 0.1}, "Models", "mesh"),
    "texture": ({"texture": 0.8, "packed": 0.2}, "Textures", "tex"),
    "sound": ({"packed": 0.6, "texture": 0.4}, "Sounds", "snd"),
}

SYLLABLES = ["ka", "ro", "mi", "th", "el", "dor", "an", "vel", "sha", "gor", "un", "is",
             "qua", "zen", "lo", "ri", "mor", "ath", "en", "ul"]


def text_pool(rng, size):
    """Lines of a game's data tables: names, keys and numbers."""
    words = ["".join(rng.choices(SYLLABLES, k=rng.randint(2, 4))) for _ in range(3000)]
    keys = ["name", "level", "hp", "mp", "skill", "drop", "price", "icon", "sound", "model"]
    lines = []
    length = 0
    while length < size:
        fields = " ".join(f"{rng.choice(keys)}={rng.choice(words)}_{rng.randint(0, 9999)}"
                          for _ in range(rng.randint(3, 8)))
        line = f"item_{rng.randint(0, 99999)}\t{{ {fields} }}\n"
        lines.append(line)
        length += len(line)
    return "".join(lines).encode()[:size]


def records_pool(rng, size):
    """Vertex-like records: ascending ids, small coordinates, a few flags."""
    record = struct.Struct("<IhhhhHBB")
    count = size // record.size
    coordinates = [rng.randint(-2000, 2000) for _ in range(4096)]
    parts = [record.pack(i, coordinates[i % 4096], coordinates[(i * 7) % 4096],
                         coordinates[(i * 13) % 4096] + rng.randint(-8, 8),
                         rng.randint(-64, 64), rng.randint(0, 512), i % 4, rng.randint(0, 3))
             for i in range(count)]
    return b"".join(parts).ljust(size, b"\0")


def texture_pool(size):
    """Random bytes mapped onto a skewed alphabet of 16 values: about 3.6 bits per byte."""
    table = bytes(int(16 * (b / 256) ** 2) for b in range(256))
    return os.urandom(size).translate(table)


class ContentPool:
    def __init__(self, rng):
        self.rng = rng
        self.pools = {
            "text": text_pool(rng, POOL_BYTES["text"]),
            "records": records_pool(rng, POOL_BYTES["records"]),
            "texture": texture_pool(POOL_BYTES["texture"]),
            "packed": os.urandom(POOL_BYTES["packed"]),
        }

    def piece(self, kind, length):
        pool = self.pools[kind]
        start = self.rng.randrange(0, len(pool) - length + 1)
        return pool[start:start + length]

    def content(self, size, profile):
        """`size` bytes of a file of the profile, in pieces of 16 to 256 KiB."""
        shares = PROFILES[profile][0]
        kinds, weights = list(shares), list(shares.values())
        parts = []
        remaining = size
        while remaining > 0:
            length = min(remaining, self.rng.randint(16 << 10, 256 << 10))
            parts.append(self.piece(self.rng.choices(kinds, weights)[0], length))
            remaining -= length
        return b"".join(parts)


def manifest_path(index, profile):
    """A client path for the index-th file; the number comes first, so that the manifest's
    path order is the order of the numbers under any collation."""
    _, folder, extension = PROFILES[profile]
    return f"Data\\{folder}\\f{index:05d}.{extension}"


def write_client_file(client, path, content):
    local = client / path.replace("\\", "/")
    local.parent.mkdir(parents=True, exist_ok=True)
    local.write_bytes(content)


def sparse_large_content(stream, size):
    """Writes `size` bytes that bzip2 compresses fast and well: every 4 KiB hold 64 random
    bytes and then zeros (the zero runs collapse in bzip2's first stage), so that the object
    stays above the single-request threshold (about 1/64 of the size)."""
    zeros = bytes(4096 - 64)
    chunk_pages = 256
    written = 0
    while written < size:
        chunk = b"".join(os.urandom(64) + zeros for _ in range(chunk_pages))
        chunk = chunk[:size - written]
        stream.write(chunk)
        written += len(chunk)
