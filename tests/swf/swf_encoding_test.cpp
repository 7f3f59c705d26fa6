// Bit-level records and the file header of the SWF writer.
#include "swf/swf_api.h"
#include "swf/swf_bytes.h"
#include "tests/swf/swf_test_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace swftest;

// The signed widths count the sign bit: 1 needs 2 bits and −1 needs 1. 65535 and −65536 both fit
// 17 bits, but 65536 needs 18. Zero takes 1 signed bit yet 0 unsigned bits.
TEST(SwfBits, FieldWidths)
{
    struct Case {
        int64_t value;
        int signedBits;
    } cases[] = {{0, 1}, {1, 2}, {-1, 1}, {-2, 2}, {2, 3}, {65535, 17}, {-65536, 17}, {65536, 18}};
    for (const Case& c : cases)
        EXPECT_EQ(SwfSignedBits(c.value), c.signedBits) << c.value;
    EXPECT_EQ(SwfUnsignedBits(0), 0);
    EXPECT_EQ(SwfUnsignedBits(1), 1);
    EXPECT_EQ(SwfUnsignedBits(255), 8);
    EXPECT_EQ(SwfUnsignedBits(256), 9);
}

TEST(SwfBits, StageRectOf550By400Pixels)
{
    SWF_Bytes b;
    // Coordinates are twentieths of a pixel, the SWF twip: 550 × 20 = 11000 and 400 × 20 = 8000.
    b.Rect(0, 11000, 0, 8000);
    std::vector<uint8_t> expected = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};
    EXPECT_EQ(b.data, expected);
}

TEST(SwfBits, MatricesReadBackAsWritten)
{
    SWF_Bytes identity;
    identity.Matrix(SWF_Matrix());
    EXPECT_EQ(identity.data, std::vector<uint8_t>{0x00}); // no scale, no rotation, no translation bits

    struct Case {
        double a, b, c, d, tx, ty;
    } cases[] = {
        {2, 0, 0, 0.5, 0, 0},           // scale only
        {0, -1, 1, 0, 0, 0},            // a quarter turn
        {1, 0, 0, 1, -20, 123456},      // translation only, negative and large
        {-0.25, 0.75, -3.5, 12, 7, -9}, // everything, mirrored
        {1e9, 0, 0, 1, 0, 0},           // beyond the field: clamped, not wrapped
    };
    // Each matrix is written and read back with the test reader, which must stop exactly at the
    // end of the written bytes.
    for (const Case& c : cases) {
        SWF_Matrix m;
        m.a = c.a, m.b = c.b, m.c = c.c, m.d = c.d, m.tx = c.tx, m.ty = c.ty;
        SWF_Bytes b;
        b.Matrix(m);
        BitReader r(b.data.data(), b.data.size());
        Matrix back = ReadMatrix(r);
        EXPECT_EQ(r.Byte(), b.data.size());
        // The largest value the field holds, (2^30 − 1) / 65536. 1e9 must come back as this, not
        // wrapped. Tolerances are one 1/65536 step, and translations are compared as truncated
        // integers.
        double limit = ((1 << 30) - 1) / 65536.0;
        EXPECT_NEAR(back.a, std::min(c.a, limit), 1.0 / 65536) << c.a;
        EXPECT_NEAR(back.b, c.b, 1.0 / 65536);
        EXPECT_NEAR(back.c, c.c, 1.0 / 65536);
        EXPECT_NEAR(back.d, c.d, 1.0 / 65536);
        EXPECT_EQ(back.tx, static_cast<int32_t>(c.tx));
        EXPECT_EQ(back.ty, static_cast<int32_t>(c.ty));
    }
}

TEST(SwfBits, ColourTransformMultipliers)
{
    SWF_ColorTransform cx;
    // Only the alpha multiplier is set. The other three keep their default, which reads back as
    // 256, and 0.5 reads back as 128: multipliers in 1/256 steps.
    cx.mult[3] = 0.5;
    SWF_Bytes b;
    b.ColorTransformWithAlpha(cx);
    BitReader r(b.data.data(), b.data.size());
    EXPECT_EQ(r.U(1), 0u); // no additions
    EXPECT_EQ(r.U(1), 1u); // multipliers
    // A four-bit field gives the width of each multiplier that follows.
    int n = static_cast<int>(r.U(4));
    EXPECT_EQ(r.S(n), 256);
    EXPECT_EQ(r.S(n), 256);
    EXPECT_EQ(r.S(n), 256);
    EXPECT_EQ(r.S(n), 128);
}

TEST(SwfBits, TagHeadersShortAndLong)
{
    struct Case {
        size_t size;
        bool force;
        size_t headerBytes;
    } cases[] = {{0, false, 2}, {62, false, 2}, {63, false, 6}, {10, true, 6}, {70000, false, 6}};
    for (const Case& c : cases) {
        SWF_Bytes out;
        std::vector<uint8_t> body(c.size, 0xAB);
        // Tag code 26 is reused for every case, and only the header length varies.
        ASSERT_TRUE(SwfWriteTag(out, 26, body.data(), body.size(), c.force));
        ASSERT_EQ(out.Size(), c.headerBytes + c.size) << c.size;
        size_t pos = 0;
        std::vector<Tag> tags;
        // A zero tag ends the stream so ReadTags stops after the one tag.
        out.U16(0); // End, so the reader stops
        ASSERT_TRUE(ReadTags(out.data.data(), out.Size(), pos, tags));
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].code, 26);
        EXPECT_EQ(tags[0].body, body);
    }
}

TEST(SwfHeader, CompressedAndUncompressedFilesHoldTheSameMovie)
{
    std::unique_ptr<SWF_Movie> movie(newSWFMovie());
    SWFMovie_setDimension(movie.get(), 550, 400);
    SWFMovie_setRate(movie.get(), 23.976f);
    SWFMovie_setBackground(movie.get(), 1, 2, 3);

    std::vector<uint8_t> packed, plain;
    // Output(9) gives a CWS file and Output(-1) an FWS file. Both must decode to the same header
    // fields and tags.
    ASSERT_TRUE(movie->Output(9, packed));
    ASSERT_TRUE(movie->Output(-1, plain));
    File c, p;
    ASSERT_TRUE(ReadFile(packed, c));
    ASSERT_TRUE(ReadFile(plain, p));
    EXPECT_EQ(c.signature, "CWS");
    EXPECT_EQ(p.signature, "FWS");
    EXPECT_EQ(c.version, 8);
    EXPECT_EQ(p.version, 8);
    // The length field is the uncompressed length in both.
    EXPECT_EQ(p.fileLength, plain.size());
    EXPECT_EQ(c.fileLength, plain.size());
    EXPECT_EQ(c.uncompressedLength, plain.size());
    // Nothing may follow the compressed stream.
    EXPECT_FALSE(c.trailingBytes);

    EXPECT_EQ(c.stage.xmin, 0);
    EXPECT_EQ(c.stage.xmax, 11000);
    EXPECT_EQ(c.stage.ymax, 8000);
    EXPECT_EQ(c.rate, 6138u); // 23.976 in 8.8 fixed point
    EXPECT_EQ(c.frames, 1u);  // an empty movie still has one frame
    // Three tags in order, and tag 9's body is the background colour as set.
    EXPECT_EQ(Codes(c.tags), "69 9 1");
    EXPECT_EQ(c.tags[1].body, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SwfHeader, FrameRatesInFixedPoint)
{
    struct Case {
        float rate;
        unsigned stored;
    } good[] = {{12, 0x0C00}, {0.5f, 0x0080}, {29.97f, 7672}, {255.99f, 65533}, {1.0f / 256, 1}};
    for (const Case& c : good) {
        SWF_Movie movie;
        movie.SetRate(c.rate);
        File f = Out(&movie);
        ASSERT_EQ(f.signature, "CWS") << c.rate;
        EXPECT_EQ(f.rate, c.stored) << c.rate;
    }
    // Rates the field cannot hold are refused, not wrapped.
    for (float bad : {0.0f, -1.0f, 256.0f, NAN}) {
        SWF_Movie movie;
        movie.SetRate(bad);
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(movie.Output(9, bytes)) << bad;
        EXPECT_NE(std::string(movie.Error()).find("frame rate"), std::string::npos);
        movie.SetRate(24);
        EXPECT_TRUE(movie.Output(9, bytes)) << "a rate error does not stop the movie";
    }
}

TEST(SwfApi, NullHandlesAreHarmless)
{
    // Every call given a null handle must do nothing, or return null or −1, without crashing.
    SWFMovie_setRate(nullptr, 12);
    SWFMovie_setDimension(nullptr, 1, 1);
    SWFMovie_setNumberOfFrames(nullptr, 3);
    SWFMovie_setBackground(nullptr, 1, 2, 3);
    SWFMovie_setSoundStream(nullptr, nullptr);
    EXPECT_EQ(SWFMovie_add(nullptr, nullptr), nullptr);
    SWFMovie_remove(nullptr, nullptr);
    SWFMovie_nextFrame(nullptr);
    EXPECT_EQ(SWFMovie_save(nullptr, "/tmp/x.swf", 9), -1);
    SWFMovieClip_setNumberOfFrames(nullptr, 1);
    EXPECT_EQ(SWFMovieClip_add(nullptr, nullptr), nullptr);
    SWFMovieClip_labelFrame(nullptr, "a");
    SWFMovieClip_nextFrame(nullptr);
    EXPECT_EQ(SWFShape_addSolidFill(nullptr, 1, 2, 3, 4), nullptr);
    EXPECT_EQ(SWFShape_addGradientFill(nullptr, nullptr, 0x10), nullptr);
    EXPECT_EQ(SWFShape_addBitmapFill(nullptr, nullptr, 0x41), nullptr);
    SWFShape_setRightFill(nullptr, nullptr);
    SWFShape_setLine(nullptr, 1, 0, 0, 0, 255);
    SWFShape_movePenTo(nullptr, 0, 0);
    SWFShape_drawLineTo(nullptr, 1, 1);
    SWFShape_drawCurveTo(nullptr, 1, 1, 2, 2);
    SWFShape_end(nullptr);
    SWFFill_rotate(nullptr, 1);
    SWFFill_scaleXY(nullptr, 1, 1);
    SWFFill_move(nullptr, 1, 1);
    SWFFill_moveTo(nullptr, 1, 1);
    SWFGradient_addEntry(nullptr, 0, 0, 0, 0, 0);
    SWFDisplayItem_scaleTo(nullptr, 1, 1);
    SWFDisplayItem_rotateTo(nullptr, 1);
    SWFDisplayItem_moveTo(nullptr, 1, 1);
    SWFDisplayItem_setColorMult(nullptr, 1, 1, 1, 1);
    EXPECT_EQ(newSWFJpegBitmap_fromPath(nullptr), nullptr);
    EXPECT_EQ(newSWFDBLBitmapData_fromPngFile(nullptr), nullptr);
    EXPECT_EQ(newSWFSoundStreamFromPath(nullptr), nullptr);
    destroySWFMovie(nullptr);
    destroySWFMovieClip(nullptr);
    destroySWFShape(nullptr);
    destroySWFFill(nullptr);
    destroySWFGradient(nullptr);
    destroySWFBitmap(nullptr);
    destroySWFSoundStream(nullptr);

    // A movie given a null character or item stays usable.
    SWF_Movie movie;
    // A real movie given null arguments records no error and still writes a compressed file.
    EXPECT_EQ(SWFMovie_add(&movie, nullptr), nullptr);
    SWFMovie_remove(&movie, nullptr);
    EXPECT_STREQ(movie.Error(), "");
    EXPECT_EQ(Out(&movie).signature, "CWS");
}
