#!/usr/bin/env python3
"""Generates a workspace folder for the archive benchmarks, the same bytes for the same arguments.

    gen_workspace.py pages FOLDER COUNT   a manifest and COUNT page documents (2-30 KB of block JSON)
    gen_workspace.py images FOLDER COUNT  a few pages and COUNT large images (photo-like, incompressible,
                                          and drawing-like, compressible)
"""
import json
import os
import random
import sys
import uuid


def words(rng, count):
    syllables = ["ka", "lo", "mi", "ne", "ru", "sa", "te", "vi", "do", "an", "el", "or", "in", "us", "pre", "con"]
    vocabulary = ["".join(rng.choice(syllables) for _ in range(rng.randint(1, 4))) for _ in range(3000)]
    return vocabulary


def block(rng, vocabulary, depth=0):
    kind = rng.choice(["paragraph", "paragraph", "paragraph", "heading", "bulletListItem", "checkListItem", "codeBlock"])
    text = " ".join(rng.choice(vocabulary) for _ in range(rng.randint(4, 60)))
    node = {
        "id": str(uuid.UUID(int=rng.getrandbits(128))),
        "type": kind,
        "props": {"textColor": "default", "backgroundColor": "default", "textAlignment": "left"},
        "content": [{"type": "text", "text": text, "styles": {"bold": True} if rng.random() < 0.1 else {}}],
        "children": [],
    }
    if kind == "heading":
        node["props"]["level"] = rng.randint(1, 3)
    if depth < 2 and rng.random() < 0.15:
        node["children"] = [block(rng, vocabulary, depth + 1) for _ in range(rng.randint(1, 3))]
    return node


def write_pages(folder, count, rng):
    vocabulary = words(rng, 3000)
    os.makedirs(os.path.join(folder, "pages"), exist_ok=True)
    nodes = []
    for _ in range(count):
        page_id = str(uuid.UUID(int=rng.getrandbits(128)))
        blocks = [block(rng, vocabulary) for _ in range(rng.randint(5, 60))]
        with open(os.path.join(folder, "pages", page_id + ".json"), "w") as f:
            json.dump(blocks, f, separators=(",", ":"))
        nodes.append({"id": page_id, "title": " ".join(rng.choice(vocabulary) for _ in range(3)), "kind": "page",
                      "children": []})
    with open(os.path.join(folder, "manifest.json"), "w") as f:
        json.dump({"version": 1, "pages": nodes}, f, indent=2)


def write_images(folder, count, rng):
    os.makedirs(os.path.join(folder, "assets"), exist_ok=True)
    for i in range(count):
        size = rng.randint(6, 12) << 20
        if i % 3 == 2:
            # A drawing: long runs and repeated rows compress well.
            row = bytes(rng.choice([0, 0, 255, rng.randrange(256)]) for _ in range(4096))
            data = (row * (size // len(row) + 1))[:size]
            name = "drawing-%d.png" % i
        else:
            data = rng.randbytes(size)  # entropy-coded photo data does not compress
            name = "photo-%d.jpg" % i
        with open(os.path.join(folder, "assets", name), "wb") as f:
            f.write(data)


def main():
    mode, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rng = random.Random(20261216)
    os.makedirs(folder, exist_ok=True)
    if mode == "pages":
        write_pages(folder, count, rng)
    elif mode == "images":
        write_pages(folder, 20, rng)
        write_images(folder, count, rng)
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
