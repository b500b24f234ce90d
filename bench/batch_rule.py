"""The requests a pass into an empty client folder should make for an update area, predicted
from its files.xml by the launcher's fetch rule:

- the entries are taken in path order (letter case folded), critical ones moved first, entries
  of size 0 dropped, then large ones (object above LARGE_OBJECT bytes) moved first; the moves
  are the launcher's swaps, which do not keep the order of the others;
- each large object is one GET;
- the others go in batch POSTs to download.php; a batch closes after the entry that takes the
  summed object sizes above BATCH_LIMIT bytes, and at the last entry; an entry whose name
  (UTF-8, with ".bz2" and a separator) would take the batch's list of names above
  BATCH_NAMES_LIMIT bytes opens the next batch."""

import xml.etree.ElementTree as ElementTree

LARGE_OBJECT = 9_437_184
BATCH_LIMIT = 18_874_368
BATCH_NAMES_LIMIT = 170_000


def manifest_entries(files_xml):
    """(path, critical, object size) of every entry but the launcher's own."""
    root = ElementTree.parse(files_xml).getroot()
    return [(node.get("path"), node.tag == "critical", int(node.get("size", "0")))
            for node in root if node.tag != "self"]


def move_first(entries, wanted):
    """The launcher's ordering step: wanted entries to the front by swaps, as it does."""
    entries = list(entries)
    i = 0
    while i < len(entries) and wanted(entries[i]):
        i += 1
    for j in range(i + 1, len(entries)):
        if wanted(entries[j]):
            entries[i], entries[j] = entries[j], entries[i]
            i += 1
    return entries


def fetch_order(entries):
    """Path order, critical first, entries of size 0 (nothing to fetch) dropped, large first."""
    ordered = sorted(entries, key=lambda entry: entry[0].casefold())
    ordered = [entry for entry in move_first(ordered, lambda entry: entry[1]) if entry[2] > 0]
    return move_first(ordered, lambda entry: entry[2] > LARGE_OBJECT)


def batch_count(entries):
    """Batches for (path, size) entries in fetch order."""
    batches = 0
    total = 0
    names = 0
    for index, (path, size) in enumerate(entries):
        name_bytes = len(path.encode("utf-8")) + 5
        if names > 0 and names + name_bytes > BATCH_NAMES_LIMIT:
            batches += 1
            total = 0
            names = 0
        total += size
        names += name_bytes
        if total > BATCH_LIMIT or index == len(entries) - 1:
            batches += 1
            total = 0
            names = 0
    return batches


def predicted_requests(files_xml):
    """(single GETs, batch POSTs) that fetching every entry should take."""
    order = fetch_order(manifest_entries(files_xml))
    singles = sum(1 for entry in order if entry[2] > LARGE_OBJECT)
    return singles, batch_count([(entry[0], entry[2]) for entry in order
                                 if entry[2] <= LARGE_OBJECT])
