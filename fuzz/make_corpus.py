#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/ (run from anywhere)."""
import bz2
import hashlib
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"
IMAGES = HERE.parent / "assets" / "images"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def manifest_seeds():
    h = "00112233445566778899aabbccddeeff"
    write("manifest", "published.xml", (
        '<?xml version="1.0" encoding="UTF-8"?>\n<files>\n'
        f'  <self path="valmora-launcher" hash="{h}" size="120" length="300"/>\n'
        f'  <critical path="system\\l2.exe" hash="{h}" size="10" length="22" timestamp="41d96f1c2e000000"/>\n'
        f'  <normal path="Data\\Item Pack\\a&amp;b.bmd" hash="{h.upper()}" size="7" timestamp="3ff0000000000000"/>\n'
        f'  <normal path="Config\\options.ini" hash="{h}" size="3" length="0" once=""/>\n'
        '</files>\n').encode())
    write("manifest", "refused.xml", (
        f'<r>text<normal path="..\\x" hash="{h}" size="0"/><timestamp/></r>').encode())
    write("manifest", "crlf.xml", (
        f'<files>\r\n<normal path="\xc3\xa9t\xc3\xa9\\x" hash="{h}" size="1" length="abc"/>\r'
        '<!-- c --></files>').encode("latin-1"))


def reply(contents):
    return b"".join(bz2.compress(c, 9) for c in contents)


def object_writer_seeds():
    pattern = bytes(ord("a") + i % 23 for i in range(70000))
    good = [b"alpha alpha alpha", pattern, b""]
    body = reply(good)
    write("object_writer", "whole", bytes([31, 0]) + body)
    write("object_writer", "small-pieces", bytes([0, 1]) + body)
    write("object_writer", "cut-retry", bytes([3, 1]) + body[: len(body) // 2] + body)
    write("object_writer", "missing", bytes([2, 1]) + b"Missing:a.bin.bz2")
    write("object_writer", "too-long", bytes([5, 1]) + reply([b"alpha alpha alpha!!", pattern, b""]))
    write("object_writer", "trailing", bytes([31, 0]) + body + b"extra")


def png(name):
    return (IMAGES / name).read_bytes()


def image_pack_seeds():
    images = [(62, png("62.png")), (63, png("63.png"))]
    payload = b""
    index = b""
    for number, stream in images:
        index += struct.pack("<iII", number, len(stream), len(payload))
        payload += stream
    payload += index
    write("image_pack", "payload", b"\x00" + payload)
    key = hashlib.sha1(payload).digest()
    scrambled = bytes(b ^ key[i % 20] for i, b in enumerate(payload))
    write("image_pack", "resource", b"\x01" + scrambled + key)


manifest_seeds()
object_writer_seeds()
image_pack_seeds()
