#!/usr/bin/env python3
"""The demo's game content: three small game clients and a news page per game.

    demo_content.py client GAME FOLDER   writes the client of GAME (l2, mu or pw) into FOLDER
                                         as the launcher's folder holds it ("MU Valmora/...")
    demo_content.py news GAME FOLDER     writes the game's news page FOLDER/index.html

A client is about 30 MiB: a few hundred small files (1 to 64 KiB) in folders, a few files of
one to three MiB and one file whose bzip2 object stays above the launcher's large-object
threshold (9,437,184 bytes), so that a pass fetches it with a request of its own. The kinds of
content compress like a game's: text tables, fixed-size records, textures (low-entropy
bytes) and already compressed sound (random bytes). The content depends on the game only, so
every machine generates the same clients. A client is written into a temporary sibling that
is renamed into place at the end: an interrupted run leaves no half client behind."""

import html
import random
import shutil
import struct
import sys
from pathlib import Path

LARGE_OBJECT = 9_437_184
KiB, MiB = 1 << 10, 1 << 20

SYLLABLES = ["ka", "ro", "mi", "th", "el", "dor", "an", "vel", "sha", "gor", "un", "is",
             "qua", "zen", "lo", "ri", "mor", "ath", "en", "ul"]

# Each row: folder below the client's top folder, file name stem, extension, number of files,
# smallest and largest size, kind of content. The first row is the executable the launcher's
# profile names.
CLIENTS = {
    "l2": ("L2 Valmora", [
        ("system", "l2", "exe", 1, 1536 * KiB, 1536 * KiB, "code"),
        ("system", "core", "dll", 6, 48 * KiB, 64 * KiB, "code"),
        ("system", "items", "int", 30, 1 * KiB, 40 * KiB, "text"),
        ("Textures", "terrain", "utx", 80, 8 * KiB, 64 * KiB, "texture"),
        ("Maps", "region", "unr", 60, 16 * KiB, 64 * KiB, "records"),
        ("Sounds", "ambient", "uax", 80, 2 * KiB, 48 * KiB, "sound"),
        ("Animations", "monsters", "ukx", 60, 8 * KiB, 64 * KiB, "records"),
        ("Music", "theme", "ogg", 3, 1 * MiB, 3 * MiB, "sound"),
        ("Animations", "LineageWorld", "ukx", 1, 12 * MiB, 12 * MiB, "sound"),
    ]),
    "mu": ("MU Valmora", [
        ("", "Main", "exe", 1, 1280 * KiB, 1280 * KiB, "code"),
        ("", "option", "ini", 1, 1 * KiB, 1 * KiB, "text"),
        ("Data/Item", "item", "bmd", 90, 4 * KiB, 64 * KiB, "records"),
        ("Data/Monster", "monster", "bmd", 70, 8 * KiB, 64 * KiB, "records"),
        ("Data/Player", "armor", "bmd", 50, 8 * KiB, 64 * KiB, "records"),
        ("Data/Interface", "window", "ozj", 80, 2 * KiB, 48 * KiB, "texture"),
        ("Data/Local", "text", "txt", 20, 1 * KiB, 32 * KiB, "text"),
        ("Data/World1", "terrain", "att", 20, 16 * KiB, 64 * KiB, "records"),
        ("Data/Sound", "effect", "wav", 60, 2 * KiB, 64 * KiB, "sound"),
        ("Data/Music", "town", "mp3", 3, 1 * MiB, 3 * MiB, "sound"),
        ("Data", "Movie", "avi", 1, 12 * MiB, 12 * MiB, "sound"),
    ]),
    "pw": ("PW Valmora", [
        ("", "GameStart", "exe", 1, 1024 * KiB, 1024 * KiB, "code"),
        ("element", "elementclient", "exe", 1, 1792 * KiB, 1792 * KiB, "code"),
        ("element/configs", "skill", "cfg", 40, 1 * KiB, 32 * KiB, "text"),
        ("element/models", "npc", "ski", 90, 8 * KiB, 64 * KiB, "records"),
        ("element/surfaces", "ground", "dds", 90, 8 * KiB, 64 * KiB, "texture"),
        ("element/sfx", "spell", "sfx", 80, 2 * KiB, 48 * KiB, "sound"),
        ("element/music", "zone", "mp3", 2, 1 * MiB, 3 * MiB, "sound"),
        ("element", "litmodels", "pck", 1, 12 * MiB, 12 * MiB, "sound"),
    ]),
}

NEWS = {
    "l2": ("Lineage II", [
        ("Server maintenance", "The Lineage II servers restart on Thursday at 06:00 UTC for "
                               "about two hours."),
        ("Winter festival", "Snowmen have appeared in every town: bring them gifts for "
                            "seasonal rewards until January."),
    ]),
    "mu": ("MU Online", [
        ("Double experience weekend", "From Friday to Sunday every MU Online server gives "
                                      "double experience."),
        ("New items in the shop", "Winter wings and a new pet are waiting for you in the "
                                  "item shop."),
    ]),
    "pw": ("Perfect World", [
        ("Guild wars return", "Territory battles start again this Saturday at 20:00 UTC."),
        ("Client update", "This update improves the loading times of the large cities."),
    ]),
}


class Content:
    """Bytes of each kind of content, drawn from one seeded generator."""

    def __init__(self, rng):
        self.rng = rng
        self.text_pool = self._text(2 * MiB)
        self.records_pool = self._records(2 * MiB)
        self.skew = bytes(int(16 * (b / 256) ** 2) for b in range(256))

    def _text(self, size):
        words = ["".join(self.rng.choices(SYLLABLES, k=self.rng.randint(2, 4)))
                 for _ in range(2000)]
        keys = ["name", "level", "hp", "mp", "skill", "drop", "price", "icon", "sound"]
        lines, length = [], 0
        while length < size:
            fields = " ".join(f"{self.rng.choice(keys)}={self.rng.choice(words)}"
                              f"_{self.rng.randint(0, 9999)}"
                              for _ in range(self.rng.randint(3, 8)))
            lines.append(f"item_{self.rng.randint(0, 99999)}\t{{ {fields} }}\r\n")
            length += len(lines[-1])
        return "".join(lines).encode()[:size]

    def _records(self, size):
        record = struct.Struct("<IhhhhHBB")
        return b"".join(record.pack(i, self.rng.randint(-2000, 2000),
                                    self.rng.randint(-2000, 2000), self.rng.randint(-64, 64),
                                    self.rng.randint(-64, 64), self.rng.randint(0, 512), i % 4,
                                    self.rng.randint(0, 3))
                        for i in range(size // record.size + 1))[:size]

    def _slice(self, pool, size):
        start = self.rng.randrange(0, len(pool) - size + 1)
        return pool[start:start + size]

    def make(self, kind, size):
        if kind == "text":
            return self._slice(self.text_pool, size)
        if kind == "records":
            return self._slice(self.records_pool, size)
        if kind == "texture":
            return self.rng.randbytes(size).translate(self.skew)
        if kind == "sound":
            return self.rng.randbytes(size)
        # "code": a program header, then records and text as an executable holds them.
        half = size // 2
        return (b"MZ" + self._slice(self.records_pool, half - 2)
                + self._slice(self.text_pool, size - half))


def sizes(rng, count, smallest, largest):
    """`count` sizes spread evenly on a logarithmic scale between the bounds."""
    if count == 1 or smallest == largest:
        return [largest] * count
    ratio = largest / smallest
    return [int(smallest * ratio ** rng.random()) for _ in range(count)]


def write_client(game, folder):
    top, rows = CLIENTS[game]
    rng = random.Random(f"valmora-demo-{game}")
    content = Content(rng)
    partial = folder.with_name(folder.name + ".partial")
    shutil.rmtree(partial, ignore_errors=True)
    for subfolder, stem, extension, count, smallest, largest, kind in rows:
        target = partial / top / subfolder
        target.mkdir(parents=True, exist_ok=True)
        for number, size in enumerate(sizes(rng, count, smallest, largest)):
            name = f"{stem}.{extension}" if count == 1 else f"{stem}{number:03d}.{extension}"
            (target / name).write_bytes(content.make(kind, size))
    shutil.rmtree(folder, ignore_errors=True)
    partial.rename(folder)


def write_news(game, folder):
    name, items = NEWS[game]
    paragraphs = "\n".join(f"<p><b>{html.escape(title)}</b> &mdash; {html.escape(text)}</p>"
                           for title, text in items)
    page = f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{html.escape(name)} news</title>
<style>
/* The launcher shows the page in a 720 x 99 panel over its dark skin: no scroll bars, the
   skin's warm gold for titles and its serif face. */
html, body {{ height: 100%; overflow: hidden; }}
body {{ margin: 0; padding: 7px 14px; box-sizing: border-box; color: #dbcfc1;
       background: linear-gradient(#1b1511, #0e0b0c); border-top: 1px solid #5a4128;
       font: 13px/1.45 Caladea, Cambria, serif; }}
h1 {{ margin: 0 0 3px; font-size: 16px; font-weight: normal; letter-spacing: 1px;
     color: #e8c88a; }}
p {{ margin: 0 0 2px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }}
b {{ color: #e8c88a; font-weight: normal; }}
</style>
</head>
<body>
<h1>{html.escape(name)} &middot; Valmora</h1>
{paragraphs}
</body>
</html>
"""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "index.html").write_text(page, encoding="utf-8")


def main(arguments):
    if len(arguments) != 3 or arguments[0] not in ("client", "news") or arguments[1] not in CLIENTS:
        sys.exit(__doc__)
    what, game, folder = arguments[0], arguments[1], Path(arguments[2])
    (write_client if what == "client" else write_news)(game, folder)


if __name__ == "__main__":
    main(sys.argv[1:])
