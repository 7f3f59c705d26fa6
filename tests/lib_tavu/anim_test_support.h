// Shared helpers of the model tests: services that capture console lines and
// set the default interpolation kind and automatic naming, and channel block
// text in and out.
#ifndef TAVU_TESTS_LIB_TAVU_ANIM_TEST_SUPPORT_H
#define TAVU_TESTS_LIB_TAVU_ANIM_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/kw_memstream.h"
#include "foundation/kw_services.h"
#include "lib_tavu/animchannel.h"

class CaptureServices : public KW_Services {
public:
    std::vector<std::string> lines;
    int interpKind = 1;
    bool autoNaming = false;
    bool hideControlledBones = false;

    void ConsolePrintError(const char* text) override { lines.push_back(text); }
    bool HideControlledBones() override { return hideControlledBones; }
    int DefaultInterpKind() override { return interpKind; }
    bool AutoNaming() override { return autoNaming; }
};

// Installs capturing services for each test and restores the old ones.
class AnimTest : public ::testing::Test {
protected:
    void SetUp() override { fOld = KW_SetServices(&services); }
    void TearDown() override { KW_SetServices(fOld); }

    CaptureServices services;

private:
    KW_Services* fOld = nullptr;
};

inline std::string WriteBlock(AnimChannel& channel, bool withActions, int depth = 0)
{
    KW_MemStream stream;
    stream.OpenWrite(0);
    for (int i = 0; i < depth; i++)
        stream.Indent();
    channel.Write(&stream, withActions);
    return std::string(stream.Data(), stream.Size());
}

// Reads a block from text; error receives the stream's error text.
inline bool ReadBlock(AnimChannel& channel, const std::string& text, std::string* error = nullptr)
{
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    bool ok = channel.Read(&stream, false);
    if (error)
        *error = stream.Error().Text();
    return ok;
}

inline KeyInterp Interp(int kind, float p1, float p2)
{
    KeyInterp r;
    r.kind = kind;
    r.p1 = p1;
    r.p2 = p2;
    return r;
}

#endif
