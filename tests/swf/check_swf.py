#!/usr/bin/python3
"""Reads the SWF writer's three-frame demo movie with an independent parser
(yaswfp) and checks its header, its tags in order and their counts, the
references between them and the payloads yaswfp leaves unparsed.

Usage: /usr/bin/python3 check_swf.py movie.swf
Exits 0 and prints "check_swf: ok" when everything matches; else prints each
mismatch and exits 1.
"""
import collections
import struct
import sys
import zlib

from yaswfp import swfparser

problems = []


def expect(condition, text):
    if not condition:
        problems.append(text)


def raw_u16(payload, offset):
    return struct.unpack_from("<H", payload, offset)[0]


def main(path):
    swf = swfparser.parsefile(path)
    h = swf.header
    expect(h.Signature == "CWS", "signature %r" % h.Signature)
    expect(h.Version == 8, "version %r" % h.Version)
    stage = tuple(h.FrameSize)  # xmin, xmax, ymin, ymax
    expect(stage == (0, 8000, 0, 6000), "stage %r twips" % (stage,))
    expect(h.FrameRate == 12 * 256, "frame rate %r" % h.FrameRate)
    expect(h.FrameCount == 3, "frame count %r" % h.FrameCount)

    tags = swf.tags
    names = [t.name for t in tags]
    for t in tags:
        kind = type(t).__name__
        expect(kind != "FailingObject", "%s does not parse" % t.name)
        if kind == "UnknownObject":
            # Tags this parser has no reader for; checked by hand below.
            expect(t.name in ("SoundStreamHead2", "SoundStreamBlock", "DefineBitsLossless2"),
                   "unexpected tag %s" % t.name)

    frame1 = ["DefineShape3", "PlaceObject2"] * 4 + [
        "DefineBitsLossless2", "DefineShape3", "PlaceObject2",
        "DefineBitsJPEG2", "DefineShape3", "DefineSprite", "PlaceObject2",
        "SoundStreamBlock", "ShowFrame"]
    later = ["RemoveObject2"] * 6 + ["PlaceObject2"] * 6 + ["SoundStreamBlock", "ShowFrame"]
    expected = ["FileAttributes", "SetBackgroundColor", "SoundStreamHead2"] + frame1 + later + later
    expect(names == expected, "tag order\n  got      %s\n  expected %s" % (names, expected))
    counts = collections.Counter(names)
    for name, count in (("DefineShape3", 6), ("PlaceObject2", 18), ("RemoveObject2", 12),
                        ("ShowFrame", 3), ("SoundStreamBlock", 3), ("DefineSprite", 1),
                        ("DefineBitsJPEG2", 1), ("DefineBitsLossless2", 1)):
        expect(counts[name] == count, "%d %s, expected %d" % (counts[name], name, count))
    if problems:
        return

    background = tags[1].BackgroundColor
    expect(list(background) == [255, 255, 255], "background %r" % (background,))

    # Definitions: ids 1, 2, ... in order; placements refer to defined ids.
    ids = []
    for t in tags:
        if t.name == "DefineShape3":
            ids.append(t.ShapeId)
        elif t.name in ("DefineSprite", "DefineBitsJPEG2"):
            ids.append(t.CharacterID)
        elif t.name == "DefineBitsLossless2":
            ids.append(raw_u16(t.raw_payload, 0))
    expect(ids == list(range(1, len(ids) + 1)), "character ids %r" % ids)
    shapes = [t for t in tags if t.name == "DefineShape3"]
    sprite = next(t for t in tags if t.name == "DefineSprite")
    lossless = next(t for t in tags if t.name == "DefineBitsLossless2")
    jpeg = next(t for t in tags if t.name == "DefineBitsJPEG2")
    placed = [s.ShapeId for s in shapes[:5]] + [sprite.CharacterID]

    # Every frame places the six characters at depths 1..6 and the next frame
    # removes those depths again.
    frame, depths, removed = 0, [], []
    for t in tags:
        if t.name == "PlaceObject2":
            expect(t.PlaceFlagHasCharacter == 1 and t.PlaceFlagMove == 0, "placement without character")
            depths.append(t.Depth)
            expect(t.CharacterId == placed[len(depths) - 1],
                   "frame %d places %r at depth %d" % (frame + 1, t.CharacterId, t.Depth))
        elif t.name == "RemoveObject2":
            removed.append(t.Depth)
        elif t.name == "ShowFrame":
            expect(depths == [1, 2, 3, 4, 5, 6], "frame %d depths %r" % (frame + 1, depths))
            expect(removed == ([] if frame == 0 else [1, 2, 3, 4, 5, 6]),
                   "frame %d removes %r" % (frame + 1, removed))
            frame, depths, removed = frame + 1, [], []
    clip_place = [t for t in tags if t.name == "PlaceObject2"][5]
    expect(clip_place.PlaceFlagHasColorTransform == 1, "clip placed without colour transform")

    # Fills: solid, linear gradient, outline only, radial gradient, PNG bitmap;
    # the clip's shape fills with the JPEG.
    def fill_types(shape):
        return [f.FillStyleType for f in shape.Shapes.FillStyles.FillStyles]
    expect(fill_types(shapes[0]) == [0x00], "solid shape fills %r" % fill_types(shapes[0]))
    expect(shapes[0].Shapes.FillStyles.FillStyles[0].Color == [220, 30, 30, 255], "solid colour")
    expect(fill_types(shapes[1]) == [0x10], "gradient shape fills %r" % fill_types(shapes[1]))
    expect(fill_types(shapes[2]) == [], "outline shape fills %r" % fill_types(shapes[2]))
    lines = shapes[2].Shapes.LineStyles.LineStyles
    expect(len(lines) == 1 and lines[0].Width == 120 and lines[0].Color == [0, 160, 0, 255],
           "outline line style")
    expect(fill_types(shapes[3]) == [0x12], "radial shape fills %r" % fill_types(shapes[3]))
    expect(fill_types(shapes[4]) == [0x41], "PNG shape fills %r" % fill_types(shapes[4]))
    expect(shapes[4].Shapes.FillStyles.FillStyles[0].BitmapId == raw_u16(lossless.raw_payload, 0),
           "PNG shape's bitmap")
    expect(fill_types(shapes[5]) == [0x41], "clip shape fills %r" % fill_types(shapes[5]))
    expect(shapes[5].Shapes.FillStyles.FillStyles[0].BitmapId == jpeg.CharacterID, "clip shape's bitmap")

    # The clip: one frame, its shape placed, labelled "photo".
    expect(sprite.FrameCount == 1, "clip frame count %r" % sprite.FrameCount)
    inner = [t.name for t in sprite.ControlTags]
    expect(inner == ["PlaceObject2", "FrameLabel", "ShowFrame"], "clip tags %r" % inner)
    expect(sprite.ControlTags[0].CharacterId == shapes[5].ShapeId, "clip places its shape")
    expect(sprite.ControlTags[1].Name == "photo", "clip label %r" % sprite.ControlTags[1].Name)

    # Lossless bitmap: 32-bit ARGB, 32 x 32, zlib data of 32 * 32 * 4 bytes.
    p = lossless.raw_payload
    expect((p[2], raw_u16(p, 3), raw_u16(p, 5)) == (5, 32, 32), "lossless header %r" % (p[:7],))
    argb = zlib.decompress(p[7:])
    expect(len(argb) == 4096 and argb[:4] == b"\xff\xff\x00\x00", "lossless pixels")

    # Sound: MP3, 22050 Hz, 16-bit, mono; 1838 samples per frame at 12 fps;
    # blocks cut on MP3 frames of 576 samples.
    head = tags[2].raw_payload
    expect(head == bytes([0x0A, 0x2A]) + struct.pack("<Hh", 1838, 0), "sound head %r" % head)
    blocks = [t.raw_payload for t in tags if t.name == "SoundStreamBlock"]
    expect([raw_u16(b, 0) for b in blocks] == [2304, 1728, 1728],
           "block samples %r" % [raw_u16(b, 0) for b in blocks])
    for b in blocks:
        expect(b[4] == 0xFF and (b[5] & 0xE0) == 0xE0, "block does not start with an MP3 frame")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    try:
        main(sys.argv[1])
    except Exception as e:  # a parse failure is a failed check
        problems.append("cannot read the movie: %r" % e)
    for p in problems:
        print("check_swf: " + p)
    if problems:
        sys.exit(1)
    print("check_swf: ok")
