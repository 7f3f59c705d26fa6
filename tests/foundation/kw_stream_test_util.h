// Helpers shared by the stream tests: a private temporary folder and a pair
// of streams of one kind (file or memory) that write text and read it back.
#ifndef TAVU_TESTS_KW_STREAM_TEST_UTIL_H
#define TAVU_TESTS_KW_STREAM_TEST_UTIL_H

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <cstdlib>
#include <ftw.h>
#include <unistd.h>
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

using test_support::ReadWholeFile;
using test_support::TempFolder;
using test_support::WriteWholeFile;

enum class StreamKind {
    File,
    Memory
};

inline const char* KindName(StreamKind k)
{
    return k == StreamKind::File ? "File" : "Memory";
}

// One stream of the given kind: Writer() opens it for writing, Written()
// gives the bytes written so far, Reader() reopens it for reading what was
// written and ReaderOf(text) for reading the given text.
class StreamUnderTest {
public:
    explicit StreamUnderTest(StreamKind kind, const std::string& fileName = "stream.txt")
        : fKind(kind),
          fFile(fDir.File(fileName))
    {}

    KW_IoStream& Writer()
    {
        if (fKind == StreamKind::File) {
            EXPECT_EQ(fFileStream.Open(fFile.c_str(), false), 0);
            return fFileStream;
        }
        EXPECT_EQ(fMemStream.OpenWrite(0), 0);
        return fMemStream;
    }

    std::string Written()
    {
        if (fKind == StreamKind::File) {
            fflush(fFileStream.File());
            return ReadWholeFile(fFile);
        }
        return std::string(fMemStream.Data(), (size_t)fMemStream.Size());
    }

    KW_IoStream& Reader() { return ReaderOf(Written()); }

    KW_IoStream& ReaderOf(const std::string& text)
    {
        if (fKind == StreamKind::File) {
            fFileStream.Close();
            WriteWholeFile(fFile, text);
            EXPECT_EQ(fFileStream.Open(fFile.c_str(), true), 0);
            return fFileStream;
        }
        fMemStream.Close();
        fText = text;
        if (fText.empty()) {
            // OpenRead refuses empty data; a stream over one blank reads as
            // empty for every token-level operation.
            fText = " ";
        }
        EXPECT_EQ(fMemStream.OpenRead(fText.data(), (int32_t)fText.size()), 0);
        return fMemStream;
    }

    const std::string& FilePath() const { return fFile; }
    const TempFolder& Dir() const { return fDir; }
    KW_FileStream& FileStream() { return fFileStream; }
    KW_MemStream& MemStream() { return fMemStream; }

private:
    StreamKind fKind;
    TempFolder fDir;
    std::string fFile;
    std::string fText;
    KW_FileStream fFileStream;
    KW_MemStream fMemStream;
};

#endif
