"""The small-file client: 20,000 files of 1 to 64 KiB (sizes uniform, game-like content from
game_content, in 300 folders), the shape of a MU Online or Lineage II client, and the update
area kitforge publishes from it.

Both take about 1.1 GiB and a few minutes to make, so they are made once and kept below the
build folder of the binaries (BUILD/bench-cache/); later runs of any benchmark reuse them. A
folder without its completion mark (an interrupted run) is made anew."""

import random
import shutil
import subprocess
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from bench_common import info, require_free_space
from game_content import PROFILES, ContentPool

FILE_COUNT = 20_000
SMALLEST, LARGEST = 1 << 10, 64 << 10
FOLDER_COUNT = 300
SEED = 20261216
# Raise when the generation changes, so that a kept set of the old shape is not reused.
GENERATION = 1
# The client (about 635 MiB), its objects and files.xml, and room to spare.
NEEDED_BYTES = 1536 << 20


def folder_names(rng):
    """FOLDER_COUNT folders, two levels below each profile's top folder."""
    tops = [folder for _, folder, _ in PROFILES.values()]
    return [f"Data\\{rng.choice(tops)}\\Set{n // 20:02d}\\Part{n:03d}"
            for n in range(FOLDER_COUNT)]


class SmallFileSet:
    def __init__(self, binaries, kitforge):
        self.kitforge = kitforge
        self.root = Path(binaries).resolve().parent / "bench-cache" / f"small-files-{GENERATION}"
        self.client = self.root / "client"
        self.area = self.root / "area"
        self.mark = self.root / "complete"

    def prepare(self):
        """Makes the client and its area unless a complete pair is kept already."""
        if self.mark.exists():
            info(f"reusing the small-file client in {self.root}")
            return self
        require_free_space(self.root.parent, NEEDED_BYTES, "the small-file client")
        shutil.rmtree(self.root, ignore_errors=True)
        started = time.perf_counter()
        total = self.generate()
        info(f"generated {FILE_COUNT} files, {total / 2**20:.0f} MiB, in "
             f"{time.perf_counter() - started:.1f} s")
        started = time.perf_counter()
        published = subprocess.run([self.kitforge, "publish", str(self.client), str(self.area)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if published.returncode != 0:
            raise SystemExit(f"kitforge failed:\n{published.stderr}")
        info(f"kitforge published the small-file client in "
             f"{time.perf_counter() - started:.1f} s")
        self.mark.write_text(f"{FILE_COUNT} files, {total} bytes\n")
        return self

    def generate(self):
        rng = random.Random(SEED)
        pool = ContentPool(rng)
        folders = folder_names(rng)
        profiles = list(PROFILES)
        total = 0
        for index in range(FILE_COUNT):
            profile = rng.choice(profiles)
            size = rng.randint(SMALLEST, LARGEST)
            path = f"{rng.choice(folders)}\\f{index:05d}.{PROFILES[profile][2]}"
            local = self.client / path.replace("\\", "/")
            local.parent.mkdir(parents=True, exist_ok=True)
            local.write_bytes(pool.content(size, profile))
            total += size
        return total

    def entries(self):
        """(client-relative path with "/", hex digest) of every file of files.xml."""
        root = ElementTree.parse(self.area / "files.xml").getroot()
        return [(node.get("path").replace("\\", "/"), node.get("hash").lower())
                for node in root if node.tag != "self"]

    def total_bytes(self):
        return sum((self.client / path).stat().st_size for path, _ in self.entries())

    def objects(self):
        """The area's objects, relative to the area, in path order."""
        return sorted(str(p.relative_to(self.area)) for p in self.area.rglob("*.bz2"))
