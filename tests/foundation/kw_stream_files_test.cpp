// The two concrete streams: opening, positions, sizes and the memory
// stream's buffer growth.
#include "kw_stream_test_util.h"

#include "foundation/kw_geometry.h"

#include <cstring>
#include <memory>

// ---------------------------------------------------------------------------
// Both kinds

TEST(StreamBasics, ClosedStreamsDoNothing)
{
    // Every operation on a stream that was never opened is a no-op: positions stay 0, byte counts
    // are 0, scans return false and leave their outputs alone, and the line number is still 1.
    KW_FileStream file;
    KW_MemStream memory;
    KW_IoStream* streams[] = {&file, &memory};
    for (KW_IoStream* s : streams) {
        // Labels any failure in the loop with the kind of stream that produced it.
        SCOPED_TRACE(s->IsFile() ? "file" : "memory");
        EXPECT_FALSE(s->IsOpen());
        EXPECT_EQ(s->Size(), 0);
        EXPECT_EQ(s->Tell(), 0);
        // None of the position calls may move a closed stream away from 0.
        s->Seek(10);
        s->SavePosition();
        s->RestorePosition();
        s->Rewind();
        EXPECT_EQ(s->Tell(), 0);
        // Each output starts with a known value so that a failed scan that still stored something
        // would show up below.
        char buffer[8] = "xyz";
        EXPECT_EQ(s->ReadBytes(buffer, 4), 0);
        EXPECT_EQ(s->WriteBytes("ab", 2), 0);
        char ch = 'q';
        int32_t i = 3;
        float f = 4;
        bool b = true;
        EXPECT_FALSE(s->ScanChar(&ch));
        EXPECT_FALSE(s->ScanInt(&i));
        EXPECT_FALSE(s->ScanFloat(&f));
        EXPECT_FALSE(s->ScanBool(&b));
        EXPECT_FALSE(s->ScanToken(sizeof buffer, buffer));
        EXPECT_FALSE(s->ScanQuoted(sizeof buffer, buffer));
        EXPECT_FALSE(s->ScanLine(sizeof buffer, buffer));
        EXPECT_FALSE(s->SkipLine());
        EXPECT_FALSE(s->SkipPast('x'));
        EXPECT_EQ(ch, 'q');
        EXPECT_EQ(i, 3);
        EXPECT_EQ(f, 4.0f);
        EXPECT_TRUE(b);
        EXPECT_STREQ(buffer, "xyz");
        // Writing text to a closed stream must not create any data, so the size stays 0.
        s->WriteText("nothing");
        EXPECT_EQ(s->Size(), 0);
        EXPECT_EQ(s->LineNumber(), 1);
    }
    EXPECT_TRUE(file.IsFile());
    EXPECT_FALSE(memory.IsFile());
    // A closed file stream reports an empty path rather than null; a closed memory stream has no
    // buffer.
    EXPECT_STREQ(file.Path(), "");
    EXPECT_EQ(memory.Data(), nullptr);
}

TEST(StreamBasics, NewStreamState)
{
    KW_MemStream s;
    // A new stream starts at version 1 with an empty error text.
    EXPECT_EQ(s.Version(), 1);
    EXPECT_STREQ(s.Error().Text(), "");
    s.SetVersion(14);
    EXPECT_EQ(s.Version(), 14);
}

TEST(StreamBasics, OpeningResetsErrorAndIndentButNotVersion)
{
    TempFolder dir;
    const std::string path = dir.File("f.txt");

    // File streams: Open clears the error text and the indentation depth but keeps the version.
    // The two Indent calls before opening write no tabs afterwards, so the file holds only "x".
    KW_FileStream file;
    file.SetVersion(9);
    file.SetError("old error");
    file.Indent();
    file.Indent();
    ASSERT_EQ(file.Open(path.c_str(), false), 0);
    EXPECT_STREQ(file.Error().Text(), "");
    EXPECT_EQ(file.Version(), 9);
    file.WriteIndent();
    file.WriteChar('x');
    // Opening again for reading must clear this error too.
    file.SetError("write error");
    file.Close();
    EXPECT_EQ(ReadWholeFile(path), "x");
    ASSERT_EQ(file.Open(path.c_str(), true), 0);
    EXPECT_STREQ(file.Error().Text(), "");

    KW_MemStream memory;
    memory.SetVersion(14);
    memory.SetError("kept");
    memory.Indent();
    // Memory streams differ: OpenWrite keeps an earlier error, while OpenRead clears it. Both
    // reset the indentation, so WriteIndent adds nothing and the size stays 0.
    ASSERT_EQ(memory.OpenWrite(0), 0);
    EXPECT_STREQ(memory.Error().Text(), "kept"); // OpenWrite keeps the error
    EXPECT_EQ(memory.Version(), 14);
    memory.WriteIndent();
    EXPECT_EQ(memory.Size(), 0); // indentation reset
    const char text[] = "abc";
    memory.Indent();
    ASSERT_EQ(memory.OpenRead(text, 3), 0);
    EXPECT_STREQ(memory.Error().Text(), "");
    EXPECT_EQ(memory.Version(), 14);
    ASSERT_EQ(memory.OpenWrite(0), 0);
    memory.WriteIndent();
    EXPECT_EQ(memory.Size(), 0);
}

// ---------------------------------------------------------------------------
// File stream

TEST(FileStream, OpenFailures)
{
    TempFolder dir;
    KW_FileStream s;
    // A file that cannot be opened, for reading or for writing into a missing folder, gives -6; a
    // null path gives -3. After any failure the stream stays closed with an empty path.
    EXPECT_EQ(s.Open(dir.File("missing.txt").c_str(), true), -6);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_STREQ(s.Path(), "");
    EXPECT_EQ(s.Open(dir.File("no/such/folder.txt").c_str(), false), -6);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.Open(nullptr, true), -3);
    EXPECT_FALSE(s.IsOpen());

    // The path field holds 255 characters; a longer path is refused, never cut.
    std::string prefix = dir.Path() + "/";
    // Pads the path so its total length is exactly kMaxPathLength; the assertion pins that
    // constant at 255.
    std::string fits = prefix + std::string(KW_FileStream::kMaxPathLength - prefix.size(), 'p');
    ASSERT_EQ(fits.size(), 255u);
    EXPECT_EQ(s.Open(fits.c_str(), false), 0);
    EXPECT_STREQ(s.Path(), fits.c_str());
    std::string tooLong = fits + "p";
    // One character over the limit gives -3, as a null path does.
    EXPECT_EQ(s.Open(tooLong.c_str(), false), -3);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_STREQ(s.Path(), "");
    // The refused path is never created, not even in shortened form.
    EXPECT_NE(access(tooLong.c_str(), F_OK), 0);
}

TEST(FileStream, WritingEmptiesAnExistingFile)
{
    TempFolder dir;
    const std::string path = dir.File("old.txt");
    WriteWholeFile(path, "old contents that are long");
    KW_FileStream s;
    // Opening for writing empties the file at once: the size is 0 before anything is written.
    ASSERT_EQ(s.Open(path.c_str(), false), 0);
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(s.Size(), 0);
    s.WriteText("new");
    s.Close();
    EXPECT_FALSE(s.IsOpen());
    // Close also forgets the path.
    EXPECT_STREQ(s.Path(), "");
    EXPECT_EQ(ReadWholeFile(path), "new");
}

TEST(FileStream, PositionsAndSize)
{
    TempFolder dir;
    const std::string path = dir.File("p.txt");
    WriteWholeFile(path, "0123456789");
    KW_FileStream s;
    ASSERT_EQ(s.Open(path.c_str(), true), 0);
    EXPECT_STREQ(s.Path(), path.c_str());
    EXPECT_NE(s.File(), nullptr);

    char buffer[16] = {0};
    EXPECT_EQ(s.ReadBytes(buffer, 3), 3);
    EXPECT_STREQ(buffer, "012");
    // Size reports the whole file, 10 bytes here, while reading has only reached 3.
    EXPECT_EQ(s.Size(), 10);
    EXPECT_EQ(s.Tell(), 3); // Size leaves the position alone
    s.SavePosition();
    s.Seek(8);
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_FALSE(s.AtEnd());
    memset(buffer, 0, sizeof buffer);
    // From position 8 of 10 only 2 of the 5 requested bytes exist, and ReadBytes returns the count
    // it really read.
    EXPECT_EQ(s.ReadBytes(buffer, 5), 2);
    EXPECT_STREQ(buffer, "89");
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(s.ReadBytes(buffer, 5), 0);
    // RestorePosition returns to the position stored by SavePosition, 3 here, even after the
    // stream hit its end.
    s.RestorePosition();
    EXPECT_EQ(s.Tell(), 3);
    EXPECT_FALSE(s.AtEnd());
    s.Rewind();
    char ch = 0;
    ASSERT_TRUE(s.ScanChar(&ch));
    EXPECT_EQ(ch, '0');
    // The saved position starts at the beginning of the file.
    ASSERT_EQ(s.Open(path.c_str(), true), 0);
    s.Seek(5);
    s.RestorePosition();
    EXPECT_EQ(s.Tell(), 0);
}

TEST(FileStream, WrittenFileReadsBackWithoutReopening)
{
    TempFolder dir;
    const std::string path = dir.File("rw.txt");
    KW_FileStream s;
    ASSERT_EQ(s.Open(path.c_str(), false), 0);
    s.WriteText("alpha\nbeta\n");
    EXPECT_EQ(s.Size(), 11);
    EXPECT_EQ(s.Tell(), 11);
    s.Rewind();
    KW_String t;
    ASSERT_TRUE(s.ReadToken(t));
    ASSERT_TRUE(s.ReadToken(t));
    EXPECT_STREQ(t.Text(), "beta");
    EXPECT_EQ(s.LineNumber(), 2);
}

// ---------------------------------------------------------------------------
// Memory stream

TEST(MemStream, GrowthKeepsTwoBytesFree)
{
    // OpenWrite(0) starts with a 2048-byte buffer and always keeps two bytes of it unused. A write
    // that would leave fewer than two free bytes doubles the buffer and copies the data over, so
    // Data() changes.
    KW_MemStream s;
    ASSERT_EQ(s.OpenWrite(0), 0);
    EXPECT_TRUE(s.IsOpen());
    std::string bytes(2046, 'a');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)('a' + i % 26);

    // 2046 bytes fit the 2048-byte buffer.
    const char* first = s.Data();
    // 2046 + 2 = 2048, so this still fits and the buffer does not move.
    EXPECT_EQ(s.WriteBytes(bytes.data(), 2046), 2046);
    EXPECT_EQ(s.Data(), first);
    // One more byte needs a bigger buffer, and the data moves over.
    EXPECT_EQ(s.WriteBytes("Z", 1), 1);
    const char* second = s.Data();
    EXPECT_NE(second, first);
    EXPECT_EQ(s.Size(), 2047);
    EXPECT_EQ(std::string(s.Data(), 2046), bytes);
    EXPECT_EQ(s.Data()[2046], 'Z');
    // The new buffer holds 4096 bytes: 4094 fit, 4095 do not.
    std::string more(4094 - 2047, 'm');
    EXPECT_EQ(s.WriteBytes(more.data(), (int32_t)more.size()), (int32_t)more.size());
    EXPECT_EQ(s.Data(), second);
    EXPECT_EQ(s.WriteBytes("!", 1), 1);
    EXPECT_NE(s.Data(), second);
    EXPECT_EQ(s.Size(), 4095);
}

TEST(MemStream, OneLargeWriteDoublesUntilItFits)
{
    // A single large write doubles as often as needed. After 4094 bytes in 4096, adding 10000
    // gives 14094: 8192 leaves 8190 usable, which is too small, so one more doubling to 16384
    // (16382 usable) is needed.
    KW_MemStream s;
    ASSERT_EQ(s.OpenWrite(0), 0);
    std::string big(2047, 'b');
    EXPECT_EQ(s.WriteBytes(big.data(), 2047), 2047);
    // Capacity now 4096: 2047 more bytes still fit (2047 + 2047 <= 4094).
    const char* data = s.Data();
    EXPECT_EQ(s.WriteBytes(big.data(), 2047), 2047);
    EXPECT_EQ(s.Data(), data);
    // A write of 10000 bytes doubles twice more.
    std::string huge(10000, 'h');
    EXPECT_EQ(s.WriteBytes(huge.data(), 10000), 10000);
    EXPECT_EQ(s.Size(), 14094);
    EXPECT_EQ(std::string(s.Data() + 4094, 10000), huge);

    KW_MemStream small;
    // An explicit capacity is used as given: 8 bytes fit in 10 with two spare. Grow() then moves
    // to a bigger buffer and keeps the 8 bytes.
    ASSERT_EQ(small.OpenWrite(10), 0);
    const char* d = small.Data();
    EXPECT_EQ(small.WriteBytes("12345678", 8), 8);
    EXPECT_EQ(small.Data(), d);
    EXPECT_TRUE(small.Grow());
    EXPECT_NE(small.Data(), d);
    EXPECT_EQ(std::string(small.Data(), 8), "12345678");
}

TEST(MemStream, WritingAfterRewindOverwrites)
{
    // Writes overwrite at the current position. Size is the furthest point ever written, so "XY"
    // at 0 leaves it at 6, while "1234" at 4 raises it to 8.
    KW_MemStream s;
    ASSERT_EQ(s.OpenWrite(0), 0);
    s.WriteText("abcdef");
    s.Rewind();
    s.WriteText("XY");
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.Tell(), 2);
    EXPECT_EQ(std::string(s.Data(), 6), "XYcdef");
    s.Seek(4);
    s.WriteText("1234");
    EXPECT_EQ(s.Size(), 8);
    EXPECT_EQ(std::string(s.Data(), 8), "XYcd1234");
}

TEST(MemStream, ReadBytesAndPositions)
{
    const char text[] = "abcdefgh";
    KW_MemStream s;
    // OpenRead reads the caller's bytes in place, without copying them.
    ASSERT_EQ(s.OpenRead(text, 8), 0);
    EXPECT_EQ(s.Data(), text); // read in place
    EXPECT_EQ(s.Size(), 8);
    s.Seek(4);
    char buffer[16] = {0};
    // From position 4 of 8 only 4 of the 10 requested bytes can be read.
    EXPECT_EQ(s.ReadBytes(buffer, 10), 4);
    EXPECT_STREQ(buffer, "efgh");
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(s.ReadBytes(buffer, 10), 0);
    s.Rewind();
    // A zero or negative count reads nothing and leaves the position unchanged.
    EXPECT_EQ(s.ReadBytes(buffer, 0), 0);
    EXPECT_EQ(s.ReadBytes(buffer, -3), 0);
    EXPECT_EQ(s.Tell(), 0);

    // Seek stays on the data: the length puts it on the last byte.
    s.Seek(8);
    // Memory Seek clamps to the range 0 to size - 1, so with 8 bytes both 8 and 1000 land on 7,
    // and -5 lands on 0.
    EXPECT_EQ(s.Tell(), 7);
    s.Seek(1000);
    EXPECT_EQ(s.Tell(), 7);
    s.Seek(-5);
    EXPECT_EQ(s.Tell(), 0);
    s.Seek(2);
    s.SavePosition();
    s.Seek(6);
    s.RestorePosition();
    EXPECT_EQ(s.Tell(), 2);
    char ch = 0;
    ASSERT_TRUE(s.ScanChar(&ch));
    EXPECT_EQ(ch, 'c');
}

TEST(MemStream, SeekOnAnEmptyWrittenStreamStaysAtTheStart)
{
    // With nothing written yet the size is 0, and Seek keeps the position at 0 whatever the
    // target, so the next write starts at the beginning.
    KW_MemStream s;
    ASSERT_EQ(s.OpenWrite(0), 0);
    s.Seek(0);
    EXPECT_EQ(s.Tell(), 0);
    s.Seek(5);
    EXPECT_EQ(s.Tell(), 0);
    s.WriteText("ok");
    EXPECT_EQ(std::string(s.Data(), (size_t)s.Size()), "ok");
    EXPECT_EQ(s.LineNumber(), 1);
}

TEST(MemStream, OpenReadRefusesNoData)
{
    const char text[] = "x";
    KW_MemStream s;
    // A null pointer, a length of 0 or a negative length is refused with -3, and the stream stays
    // closed.
    EXPECT_EQ(s.OpenRead(nullptr, 5), -3);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.OpenRead(text, 0), -3);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.OpenRead(text, -1), -3);
    EXPECT_FALSE(s.IsOpen());
}

TEST(MemStream, TheCallersBytesAreLeftAlone)
{
    // Six bytes including the terminator, but the stream is given only 5, so the check at the end
    // reads the caller's full string.
    std::unique_ptr<char[]> bytes(new char[6]);
    memcpy(bytes.get(), "12 ab", 6);
    {
        KW_MemStream s;
        ASSERT_EQ(s.OpenRead(bytes.get(), 5), 0);
        int32_t v = 0;
        ASSERT_TRUE(s.ReadInt(v));
        EXPECT_EQ(v, 12);
        // A stream opened for reading ignores writes, so this write must not touch the caller's
        // bytes.
        s.WriteText("zz");
        // Reopening for writing frees only the stream's own buffer.
        ASSERT_EQ(s.OpenWrite(0), 0);
        s.WriteText("mine");
        ASSERT_EQ(s.OpenRead(bytes.get(), 5), 0);
    }
    // Neither reopening nor destroying the stream wrote to or freed the caller's buffer.
    EXPECT_STREQ(bytes.get(), "12 ab");
}

TEST(MemStream, WrittenLayerCopyReadsBack)
{
    // The copy of a layer: written at version 14, rewound, read again.
    KW_MemStream s;
    ASSERT_EQ(s.OpenWrite(0), 0);
    // The version is kept across the writes and the Rewind, so a reader can choose its parsing by
    // the version at which the text was written.
    s.SetVersion(14);
    s.WriteText("layer");
    s.WriteNewline();
    s.Indent();
    s.WriteIndent();
    s.WriteText("name ");
    s.WriteQuoted("Layer 1");
    s.WriteNewline();
    s.WriteIndent();
    s.WriteText("origin ");
    s.WriteVector2(KW_Vector2(12.5f, -3.0f));
    s.WriteNewline();
    s.Unindent();
    s.Rewind();

    EXPECT_EQ(s.Version(), 14);
    KW_String keyword;
    KW_String name;
    KW_Vector2 origin;
    ASSERT_TRUE(s.ReadToken(keyword));
    EXPECT_STREQ(keyword.Text(), "layer");
    ASSERT_TRUE(s.ReadToken(keyword));
    EXPECT_STREQ(keyword.Text(), "name");
    ASSERT_TRUE(s.ReadQuoted(name));
    EXPECT_STREQ(name.Text(), "Layer 1");
    ASSERT_TRUE(s.ReadToken(keyword));
    EXPECT_STREQ(keyword.Text(), "origin");
    ASSERT_TRUE(s.ReadVector2(origin));
    EXPECT_EQ(origin.x, 12.5f);
    EXPECT_EQ(origin.y, -3.0f);
    // Past the last written line no token is left, so ReadToken fails and the stream is at its
    // end.
    EXPECT_FALSE(s.ReadToken(keyword));
    EXPECT_TRUE(s.AtEnd());
}
