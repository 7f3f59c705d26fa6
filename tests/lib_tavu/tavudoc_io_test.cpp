// The document file: reading (header, versions, keywords in any order, the
// current layer chosen at the end, every failure message), writing (the
// exact static section, comment and date lines, the frame the layers are
// written at), round trips through files and memory, the hand-off of older
// files, and saving over an existing file without ever losing it.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/legacy_seam.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

// The first line every document starts with; any other first line fails with the bad-header
// message.
const char kHeader[] = "application/x-vnd.kw_tavudoc\n";

std::string Docs(const std::string& name)
{
    // TAVU_TEST_DATA is the test data root, defined outside this file.
    return std::string(TAVU_TEST_DATA) + "/docs/" + name;
}

// Reads a document file as the main window does; error gets the stream's text.
std::unique_ptr<TavuDoc> OpenDoc(const std::string& path, std::string* error = nullptr)
{
    // A failed open is only reported as a failed expectation, and the document is still built from
    // the stream. The TavuDoc constructor taking a stream does the reading, and error takes the
    // stream's error text afterwards.
    KW_FileStream stream;
    EXPECT_EQ(stream.Open(path.c_str(), true), 0) << path;
    auto doc = std::make_unique<TavuDoc>(&stream);
    if (error)
        *error = stream.Error().Text();
    return doc;
}

// Reads through a memory stream into a default document. As a later test shows, a memory stream is
// never handed to the older-format reader.
std::unique_ptr<TavuDoc> ReadText(const std::string& text, std::string* error = nullptr)
{
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    auto doc = std::make_unique<TavuDoc>();
    doc->ReadDocument(&stream);
    if (error)
        *error = stream.Error().Text();
    return doc;
}

std::string WriteText(TavuDoc& doc, const char* comment = nullptr)
{
    KW_MemStream stream;
    stream.OpenWrite(0);
    // WriteDocument returns 0 on success. The comment, when not null, is written into the header
    // lines.
    EXPECT_EQ(doc.WriteDocument(&stream, comment), 0);
    return std::string(stream.Data(), stream.Size());
}

// Drops every line that starts with "### Created: " (rfind at position 0 tests for the prefix).
// Each kept line gets "\n", so a text without a final line break gains one.
std::string WithoutCreatedLine(const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("### Created: ", 0) != 0)
            out += line + "\n";
    }
    return out;
}

using test_support::TempFolder;

MeshLayer* NamedVectorLayer(const char* name, bool visible = true)
{
    // The caller hands the new layer to a document or group, and the tests never delete it
    // themselves.
    MeshLayer* layer = new MeshLayer();
    layer->SetName(name);
    layer->SetVisible(visible);
    return layer;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading: failures

struct FailureCase {
    const char* file;
    const char* message;
};

TEST(DocumentReaderFailures, EveryMessageIsTheFirstErrorOfTheStream)
{
    // Each file under errors/ holds one fault, and the message must be exactly the first error the
    // stream recorded, not a later one.
    const FailureCase cases[] = {
        {"empty.tavu", "Read error at line 1. In code file lib_tavu/tavudoc, line 148."},
        {"bad_header.tavu", "Bad file header: application/x-vnd.kw_tavudocument"},
        {"newer_version.tavu",
         "This file is from a newer version of Tavu, and cannot be opened by this version."},
        {"older_version.tavu",
         "This file is from an old version of Tavu, and must be updated "
         "with the updater application."},
        {"legacy_version.tavu", "This appears to be an older Tavu file, but it couldn't be opened."},
        {"second_version.tavu", "Unknown keyword: version at line 5"},
        {"unknown_keyword.tavu", "Unknown keyword: frame_rate at line 6"},
        {"version_value.tavu", "Read error at line 2. In code file lib_tavu/tavudoc, line 172."},
        {"dimensions_width.tavu", "Read error at line 5. In code file lib_tavu/tavudoc, line 228."},
        // The value is missing at the end of the text: the line after the last.
        {"dimensions_height.tavu", "Read error at line 9. In code file lib_tavu/tavudoc, line 229."},
        {"frame_range_start.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 235."},
        {"frame_range_end.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 236."},
        {"fps.tavu", "Read error at line 5. In code file lib_tavu/tavudoc, line 249."},
        {"back_color.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 250."},
        {"noise_grain.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 251."},
        {"allow_3d.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 252."},
        {"depth_sort.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 253."},
        {"distance_sort.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 254."},
        {"dof_on.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 258."},
        {"dof_distance.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 259."},
        {"dof_range.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 260."},
        {"dof_blur.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 261."},
        {"stereo_separation.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 267."},
        {"extra_swf_frame.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 273."},
        {"soundtrack.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 279."},
        {"style.tavu", "Read error at line 7. In code file lib_tavu/tavudoc, line 288."},
        // The channel readers set their own messages, which are the ones kept.
        {"camera_track.tavu", "Read error at line 9. In code file lib_tavu/animvec3, line 67."},
        {"camera_zoom.tavu", "Read error at line 7. In code file lib_tavu/animval, line 67."},
        {"camera_roll.tavu", "Unknown keyword: frames at line 5"},
        {"camera_pan_tilt.tavu", "Read error at line 6. In code file lib_tavu/animvec2, line 64."},
        {"layer_type.tavu", "Read error at line 5. In code file lib_tavu/tavudoc, line 312."},
        {"layer_block.tavu", "Unknown keyword: bogus at line 8"},
        {"selected_layer.tavu", "Read error at line 3. In code file lib_tavu/tavudoc, line 329."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto doc = OpenDoc(Docs(std::string("errors/") + c.file), &error);
        EXPECT_TRUE(doc->HasReadError());
        EXPECT_EQ(error, c.message);
    }
}

TEST(DocumentReaderFailures, WhatWasReadBeforeTheFailureStays)
{
    std::string error;
    auto doc = ReadText(std::string(kHeader) +
                            "version 14\ndimensions 640 480\nfps 12\nlayer_type 1\n{\n}\n"
                            "depth_of_field true 5 wide 1\n",
                        &error);
    EXPECT_TRUE(doc->HasReadError());
    EXPECT_EQ(error, "Read error at line 8. In code file lib_tavu/tavudoc, line 260.");
    EXPECT_EQ(doc->Width(), 640);
    EXPECT_EQ(doc->Fps(), 12.0f);
    // The layer read before the failure stays in the document.
    EXPECT_EQ(doc->CountLayers(), 1);
    float distance = 0, range = 0, blur = 0;
    // The flag and the distance were taken before the failing value.
    EXPECT_TRUE(doc->GetDepthOfField(&distance, &range, &blur));
    EXPECT_EQ(distance, 5.0f);
    EXPECT_EQ(range, 1.0f); // the default: the malformed value was not taken
}

TEST(DocumentReaderFailures, AFailingLayerIsNotAddedAndKeepsItsOwnMessage)
{
    std::string error;
    auto doc = ReadText(std::string(kHeader) +
                            "version 14\nlayer_type 3\n{\n\tlayer_type 1\n"
                            "\t{\n\t\tvisible perhaps\n\t}\n}\n",
                        &error);
    EXPECT_TRUE(doc->HasReadError());
    EXPECT_EQ(error, "Read error at line 7. In code file lib_tavu/tavulayer, line 2018.");
    EXPECT_EQ(doc->CountLayers(), 0);
    EXPECT_EQ(doc->CurrentLayer(), nullptr);
}

// ---------------------------------------------------------------------------
// Reading: versions, order of keywords, the current layer

TEST(DocumentReader, AHeaderAloneGivesTheDefaultDocument)
{
    auto doc = OpenDoc(Docs("header_only.tavu"));
    ASSERT_FALSE(doc->HasReadError());
    // A version of -1 means no version line was read. The size and end frame are the defaults, and
    // reading does not mark the document dirty.
    EXPECT_EQ(doc->Version(), -1);
    EXPECT_EQ(doc->CountLayers(), 0);
    EXPECT_EQ(doc->CurrentLayer(), nullptr);
    EXPECT_EQ(doc->Width(), 320);
    EXPECT_EQ(doc->Height(), 240);
    EXPECT_EQ(doc->StoredEndFrame(), 72);
    EXPECT_FALSE(doc->IsDirty());
    // Written again, it is the writer's text of a new document.
    TavuDoc fresh;
    // Written again, the document gives the same text as a new document.
    EXPECT_EQ(WriteText(*doc), WriteText(fresh));
}

TEST(DocumentReader, VersionsElevenToFourteenAreReadAndGoToTheStream)
{
    for (int version : {11, 12, 13, 14}) {
        SCOPED_TRACE(version);
        std::string text =
            std::string(kHeader) + "version " + std::to_string(version) + "\ndimensions 100 50\n";
        KW_MemStream stream;
        stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
        TavuDoc doc;
        doc.ReadDocument(&stream);
        ASSERT_FALSE(doc.HasReadError()) << stream.Error().Text();
        EXPECT_EQ(doc.Version(), version);
        // The version line is also set on the stream, so the readers that come after it see that
        // version.
        EXPECT_EQ(stream.Version(), version);
        EXPECT_EQ(doc.Width(), 100);
    }
}

TEST(DocumentReader, OlderVersionsInMemoryAreReadByThisReader)
{
    // Only files are handed to the older-format reader.
    std::string error;
    // Version 9 from memory is read here, where a file of that version goes to the converter.
    auto doc = ReadText(std::string(kHeader) + "version 9\ndimensions 100 50\n", &error);
    EXPECT_FALSE(doc->HasReadError()) << error;
    EXPECT_EQ(doc->Version(), 9);
    EXPECT_EQ(doc->Width(), 100);
}

TEST(DocumentReader, KeywordsComeInAnyOrderAndCommentsAreSkipped)
{
    auto doc = OpenDoc(Docs("any_order.tavu"));
    ASSERT_FALSE(doc->HasReadError());
    EXPECT_EQ(doc->Version(), 12);
    EXPECT_EQ(doc->Width(), 800);
    EXPECT_EQ(doc->Height(), 600);
    EXPECT_EQ(doc->StartFrame(), 5);
    EXPECT_EQ(doc->StoredEndFrame(), 0);
    EXPECT_EQ(doc->Fps(), 12.5f);
    rgb_color back = doc->BackColor();
    EXPECT_EQ(back.r, 10);
    EXPECT_EQ(back.g, 20);
    EXPECT_EQ(back.b, 30);
    EXPECT_EQ(back.a, 255);
    EXPECT_EQ(doc->NoiseGrain(), 3);
    EXPECT_FALSE(doc->Is3DAllowed());
    EXPECT_TRUE(doc->DoesDepthSort());
    EXPECT_TRUE(doc->DoesDistanceSort());
    float distance = 0, range = 0, blur = 0;
    EXPECT_TRUE(doc->GetDepthOfField(&distance, &range, &blur));
    EXPECT_EQ(distance, 3.5f);
    EXPECT_EQ(range, 0.25f);
    EXPECT_EQ(blur, 0.125f);
    EXPECT_EQ(doc->StereoSeparation(), 0.5f);
    EXPECT_TRUE(doc->HasExtraSwfFrame());
    // A relative soundtrack resolves against the folder of the file.
    EXPECT_EQ(std::string(doc->Soundtrack(false)), Docs("sounds/theme.wav"));
    EXPECT_EQ(doc->fCameraZoom.CountKeys(), 2);
    ASSERT_EQ(doc->CountLayers(), 2);
    EXPECT_EQ(std::string(doc->Layer(0)->Name()), "back");
    EXPECT_EQ(doc->CurrentLayer(), doc->Layer(0)); // selected_layer 0, read before the layers
}

struct SelectionCase {
    const char* name;
    std::vector<bool> visible;
    int selected; // -2: no "selected_layer" line
    int expected;
};

TEST(DocumentReader, TheCurrentLayerIsChosenAtTheEnd)
{
    // With no selection, the topmost visible layer above the bottom one is chosen, and the bottom
    // layer when none of those is visible. A selection past the end picks the top layer, and a
    // negative one counts as absent. Whatever is chosen is made visible, even when it was hidden.
    const SelectionCase cases[] = {
        {"topmost visible", {true, true, false}, -2, 1},
        {"bottom visibility is ignored", {true, false, false}, -2, 0},
        {"nothing visible selects the bottom", {false, false, false}, -2, 0},
        {"top layer visible", {false, false, true}, -2, 2},
        {"selected index", {true, true, true}, 1, 1},
        {"selected past the end selects the top", {true, false, false}, 7, 2},
        {"negative selection counts as absent", {false, true, false}, -1, 1},
        {"a hidden selected layer", {true, false, true}, 1, 1},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = std::string(kHeader) + "version 14\n";
        if (c.selected != -2)
            text += "selected_layer " + std::to_string(c.selected) + "\n";
        for (bool visible : c.visible)
            text += std::string("layer_type 1\n{\n\tvisible ") + (visible ? "true" : "false") + "\n}\n";
        std::string error;
        auto doc = ReadText(text, &error);
        ASSERT_FALSE(doc->HasReadError()) << error;
        ASSERT_EQ(doc->CountLayers(), static_cast<int>(c.visible.size()));
        // LayerID counts from the bottom layer, starting at 0.
        EXPECT_EQ(doc->LayerID(doc->CurrentLayer()), c.expected);
        EXPECT_TRUE(doc->CurrentLayer()->IsVisible());
        // Every layer other than the chosen one keeps the flag it was read with.
        for (int i = 0; i < doc->CountLayers(); i++) {
            if (i != c.expected) {
                EXPECT_EQ(doc->Layer(i)->IsVisible(), c.visible[i]) << i;
            }
        }
    }
}

TEST(DocumentReader, ReadLayersBelongToTheDocumentAndStandAtItsFrame)
{
    auto doc = OpenDoc(Docs("roundtrip.tavu"));
    ASSERT_FALSE(doc->HasReadError());
    ASSERT_GT(doc->CountLayers(), 0);
    for (int i = 0; i < doc->CountLayers(); i++) {
        TavuLayer* layer = doc->Layer(i);
        // Top-level layers have the document and no parent. A group's children have the document
        // and the group as their parent.
        EXPECT_EQ(layer->Document(), doc.get());
        EXPECT_EQ(layer->Parent(), nullptr);
        EXPECT_EQ(doc->LayerByDepth(i) != nullptr, true);
        if (layer->IsGroupType()) {
            GroupLayer* group = static_cast<GroupLayer*>(layer);
            for (int j = 0; j < group->CountLayers(); j++) {
                EXPECT_EQ(group->Layer(j)->Document(), doc.get());
                EXPECT_EQ(group->Layer(j)->Parent(), group);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Older files

namespace {

// The path the fake converter last received, and the document text it writes out.
std::string gConvertedPath;
std::string gConvertedText;

// Records the path, writes the preset text into the stream it is given, and reports success.
bool FakeConverter(const char* path, KW_IoStream* out)
{
    gConvertedPath = path;
    out->WriteText(gConvertedText.c_str());
    return true;
}

// Reports failure without writing anything.
bool FailingConverter(const char*, KW_IoStream*)
{
    return false;
}

class LegacyHandOff : public ::testing::Test {
protected:
    // The converter is process-wide, so each test keeps the previous one and TearDown puts it
    // back.
    void SetUp() override { fOld = GetTavuLegacyConverter(); }
    void TearDown() override { SetTavuLegacyConverter(fOld); }

private:
    TavuLegacyConverter fOld = nullptr;
};

} // namespace

TEST_F(LegacyHandOff, AnOlderFileIsReadThroughTheConvertedText)
{
    SetTavuLegacyConverter(FakeConverter);
    gConvertedText = std::string(kHeader) +
                     "version 11\ndimensions 720 576\nfps 25\n"
                     "layer_type 1\n{\n\tname \"old\"\n}\n";
    for (const char* file : {"legacy_version.tavu", "legacy_v8.tavu", "legacy_v10.tavu"}) {
        SCOPED_TRACE(file);
        std::string path = Docs(std::string("errors/") + file);
        // legacy_version.tavu sits under errors/, and the other two files lie in the data root.
        if (std::string(file) != "legacy_version.tavu")
            path = Docs(file);
        std::string error;
        auto doc = OpenDoc(path, &error);
        ASSERT_FALSE(doc->HasReadError()) << error;
        // The converter receives exactly the path that was opened.
        EXPECT_EQ(gConvertedPath, path);
        EXPECT_EQ(doc->Version(), 11);
        EXPECT_EQ(doc->Width(), 720);
        EXPECT_EQ(doc->Fps(), 25.0f);
        // The rest of the file is not read: its own dimensions line is ignored.
        EXPECT_EQ(doc->Height(), 576);
        ASSERT_EQ(doc->CountLayers(), 1);
        // With no selected_layer line, the only layer, the bottom one, becomes current.
        EXPECT_EQ(doc->CurrentLayer(), doc->Layer(0));
    }
}

TEST_F(LegacyHandOff, AFailureInTheConvertedTextReachesTheFileStream)
{
    SetTavuLegacyConverter(FakeConverter);
    gConvertedText = std::string(kHeader) + "version 11\ndimensions 720\nwidth 576\n";
    std::string error;
    auto doc = OpenDoc(Docs("legacy_v8.tavu"), &error);
    EXPECT_TRUE(doc->HasReadError());
    EXPECT_EQ(error, "Read error at line 4. In code file lib_tavu/tavudoc, line 229.");
}

TEST_F(LegacyHandOff, AnOlderFileTheConverterCannotReadIsRefused)
{
    SetTavuLegacyConverter(FailingConverter);
    std::string error;
    auto doc = OpenDoc(Docs("legacy_v8.tavu"), &error);
    EXPECT_TRUE(doc->HasReadError());
    // When the converter fails, the document gets the same refusal message as a legacy file read
    // with no help.
    EXPECT_EQ(error, "This appears to be an older Tavu file, but it couldn't be opened.");
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// A layer kind that records the frames it is written at.
class FrameProbeLayer : public TavuLayer {
public:
    // Records the layer's frame and the document's frame at the moment of writing, then writes an
    // empty block.
    void Write(KW_IoStream* stream) override
    {
        writtenAt = CurrentFrame();
        docFrameAtWrite = Document()->CurrentFrame();
        stream->WriteText("{\n}\n");
    }
    // Both stay -1 until the layer is written.
    int writtenAt = -1;
    int docFrameAtWrite = -1;
};

} // namespace

TEST(DocumentWriter, ANewDocumentWritesTheStaticSectionExactly)
{
    TavuDoc doc;
    std::string text = WriteText(doc);
    // Without a comment there is no comment or date line. The sections come in a fixed order, and
    // the layers section of a new document is empty.
    const std::string expectedStart = std::string(kHeader) +
                                      "version 14\n"
                                      "\n"
                                      "### static values\n"
                                      "dimensions 320 240\n"
                                      "frame_range 1 72\n"
                                      "fps 24\n"
                                      "back_color 255 255 255 255\n"
                                      "noise_grain 0\n"
                                      "allow_3d true\n"
                                      "depth_sort false\n"
                                      "distance_sort false\n"
                                      "depth_of_field false 2 1 0.05\n"
                                      "stereo_separation -1\n"
                                      "extra_swf_frame false\n"
                                      "soundtrack \"\"\n"
                                      "\n"
                                      "### styles\n"
                                      "\n"
                                      "### animated values\n"
                                      "camera_track\n"
                                      "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0 0 1.7321\n]\n"
                                      "camera_zoom\n"
                                      "[\n\tkeys 1\n\t\t0 1 0.1 0.5 1\n]\n"
                                      "camera_roll\n"
                                      "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0\n]\n"
                                      "camera_pan_tilt\n"
                                      "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0 0\n]\n"
                                      "\n"
                                      "### layers\n";
    EXPECT_EQ(text, expectedStart);
}

TEST(DocumentWriter, ACommentAddsTheCommentAndTheDateLines)
{
    TavuDoc doc;
    std::string plain = WriteText(doc);
    std::string commented = WriteText(doc, "temp file - render animation");
    std::istringstream in(commented);
    std::string line1, line2, line3, line4;
    std::getline(in, line1);
    std::getline(in, line2);
    std::getline(in, line3);
    std::getline(in, line4);
    EXPECT_EQ(line3, "### temp file - render animation");
    // "### Created: " and the ctime form: weekday, month, day, time, year.
    ASSERT_EQ(line4.rfind("### Created: ", 0), 0u) << line4;
    std::string date = line4.substr(13);
    // The date is the 24-character ctime form without its line break. Index 3 is the space after
    // the weekday, and 13 and 16 are the colons of the time.
    EXPECT_EQ(date.size(), 24u) << date;
    EXPECT_EQ(date.front() != ' ' && date.back() != ' ', true);
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[13], ':');
    EXPECT_EQ(date[16], ':');
    // Apart from those two lines the texts are the same.
    std::string withoutComment = commented;
    // Removes the comment line with its line break. WithoutCreatedLine then removes the date line.
    withoutComment.erase(withoutComment.find("### temp"), line3.size() + 1);
    EXPECT_EQ(WithoutCreatedLine(withoutComment), plain);
}

TEST(DocumentWriter, ALineBreakInTheCommentDoesNotBreakTheFile)
{
    TavuDoc doc;
    std::string text = WriteText(doc, "first\nsecond");
    // The line break in the comment becomes a space, so the comment stays on one "###" line and
    // the text reads back.
    EXPECT_NE(text.find("### first second\n"), std::string::npos);
    std::string error;
    auto back = ReadText(text, &error);
    EXPECT_FALSE(back->HasReadError()) << error;
}

TEST(DocumentWriter, LayersAreWrittenAtFrameZeroAndTheFrameComesBack)
{
    TavuDoc doc;
    FrameProbeLayer* probe = new FrameProbeLayer();
    doc.AddLayer(probe);
    doc.SetCurrentFrame(40);
    std::string text = WriteText(doc);
    // During the write, both the layer and the document stand at frame 0. Afterwards both are back
    // at frame 40.
    EXPECT_EQ(probe->writtenAt, 0);
    EXPECT_EQ(probe->docFrameAtWrite, 0);
    EXPECT_EQ(doc.CurrentFrame(), 40);
    EXPECT_EQ(probe->CurrentFrame(), 40);
    // The layer's block comes straight after its type line, under the layers heading.
    EXPECT_NE(text.find("### layers\nlayer_type 0\n{\n}\n"), std::string::npos);
}

TEST(DocumentWriter, AMemoryCopyKeepsEveryValue)
{
    TavuDoc doc;
    doc.SetShape(1280, 720);
    doc.SetStartFrame(0);
    doc.SetEndFrame(250);
    doc.SetFps(29.97f);
    doc.SetBackColor(MakeColor(1, 2, 3, 4));
    doc.SetNoiseGrain(7);
    doc.SetAllow3D(false);
    doc.SetDepthSort(true);
    doc.SetDistanceSort(true);
    doc.SetDepthOfField(true, 4.5f, 0.75f, 0.1f);
    doc.SetStereoSeparation(0.2f);
    doc.SetExtraSwfFrame(true);
    doc.SetSoundtrack("/music/track.wav");
    T_Style* style = new T_Style(0);
    style->fName = "Ink";
    style->fLineWidth = 0.01f;
    doc.AddStyle(style);
    doc.fCameraZoom.SetValue(24, 2.0f);
    doc.fCameraTrack.SetValue(12, KW_Vector3(1, 2, 3));
    GroupLayer* group = new GroupLayer();
    group->SetName("group");
    group->AddLayer(NamedVectorLayer("inner"));
    doc.AddLayer(NamedVectorLayer("under"));
    doc.AddLayer(group);

    std::string text = WriteText(doc, "temp file - render animation");
    std::string error;
    auto copy = ReadText(text, &error);
    ASSERT_FALSE(copy->HasReadError()) << error;
    EXPECT_EQ(copy->Version(), 14);
    // Writing the copy with the same comment gives the same text apart from the date line.
    EXPECT_EQ(WithoutCreatedLine(WriteText(*copy, "temp file - render animation")), WithoutCreatedLine(text));
    EXPECT_EQ(copy->Width(), 1280);
    EXPECT_EQ(copy->StoredEndFrame(), 250);
    EXPECT_NEAR(copy->Fps(), 29.97f, 1e-5);
    EXPECT_EQ(std::string(copy->Soundtrack(false)), "/music/track.wav");
    ASSERT_EQ(copy->CountStyles(), 1);
    EXPECT_EQ(std::string(copy->Style(0)->fName.Text()), "Ink");
    // Each camera channel has its default key at frame 0 plus the one set here, giving 2 keys.
    EXPECT_EQ(copy->fCameraZoom.CountKeys(), 2);
    EXPECT_EQ(copy->fCameraTrack.CountKeys(), 2);
    ASSERT_EQ(copy->CountLayers(), 2);
    ASSERT_EQ(copy->Layer(1)->LayerType(), LT_GROUP);
    GroupLayer* copiedGroup = static_cast<GroupLayer*>(copy->Layer(1));
    ASSERT_EQ(copiedGroup->CountLayers(), 1);
    EXPECT_EQ(std::string(copiedGroup->Layer(0)->Name()), "inner");
}

// ---------------------------------------------------------------------------
// Round trip of a hand-written document

TEST(DocumentFile, AHandWrittenDocumentSavesAndSavesAgainByteForByte)
{
    TempFolder folder;
    auto doc = OpenDoc(Docs("roundtrip.tavu"));
    ASSERT_FALSE(doc->HasReadError());
    std::string first = folder.Path("first.tavu");
    // Save writes to the path set with SetPath and returns 0 on success.
    doc->SetPath(first.c_str());
    ASSERT_EQ(doc->Save("saved by the document file test"), 0);

    std::string error;
    auto again = OpenDoc(first, &error);
    ASSERT_FALSE(again->HasReadError()) << error;
    std::string second = folder.Path("second.tavu");
    again->SetPath(second.c_str());
    ASSERT_EQ(again->Save("saved by the document file test"), 0);

    std::string firstText = ReadWholeFile(first);
    // The two saves give the same text apart from the date line. Because Save was given a comment,
    // the date line is written.
    EXPECT_EQ(WithoutCreatedLine(firstText), WithoutCreatedLine(ReadWholeFile(second)));
    EXPECT_NE(firstText.find("\n### Created: "), std::string::npos);

    // The re-read document holds what the hand-written one said.
    EXPECT_EQ(again->Width(), 640);
    EXPECT_EQ(again->NoiseGrain(), 2);
    ASSERT_EQ(again->CountStyles(), 1);
    T_Style* ink = again->Style(0);
    EXPECT_EQ(ink->fLineCol.CountKeys(), 2);
    EXPECT_EQ(again->fCameraZoom.CountKeys(), 2);
    ASSERT_EQ(again->CountLayers(), 3);
    EXPECT_EQ(again->CurrentLayer(), again->Layer(2)); // "selected_layer 2"

    ASSERT_EQ(again->Layer(0)->LayerType(), LT_VECTOR);
    T_Mesh* square = static_cast<MeshLayer*>(again->Layer(0))->Mesh();
    ASSERT_EQ(square->GetNumShapes(), 1);
    // The shape's line style points at the document's own style object, not at a copy.
    EXPECT_EQ(square->GetShape(0)->fLineStyle, ink); // linked to the document style
    EXPECT_EQ(square->GetShape(0)->fFillStyle, nullptr);

    ASSERT_EQ(again->Layer(1)->LayerType(), LT_GROUP);
    GroupLayer* props = static_cast<GroupLayer*>(again->Layer(1));
    ASSERT_EQ(props->CountLayers(), 2);
    EXPECT_EQ(std::string(props->Layer(0)->Name()), "Ball");
    TavuLayer* shadow = props->Layer(1);
    EXPECT_FALSE(shadow->IsVisible());
    EXPECT_EQ(shadow->fAlpha.value, 0.5f);

    ASSERT_EQ(again->Layer(2)->LayerType(), LT_BONE);
    BoneLayer* rig = static_cast<BoneLayer*>(again->Layer(2));
    EXPECT_EQ(rig->Skeleton()->GetNumBones(), 2);
    ASSERT_EQ(rig->CountLayers(), 1);
    MeshLayer* arm = static_cast<MeshLayer*>(rig->Layer(0));
    EXPECT_EQ(arm->Parent(), rig);
    ASSERT_EQ(arm->Mesh()->GetNumPoints(), 2);
    // Each point of the arm is bound to a different bone, 0 and 1.
    EXPECT_EQ(arm->Mesh()->GetPoint(0)->fParent, 0);
    EXPECT_EQ(arm->Mesh()->GetPoint(1)->fParent, 1);
    // The bound arm follows its bones away from the rest pose.
    KW_Vector2 rest = arm->Mesh()->GetPoint(1)->fPos;
    // Setting the document's frame re-poses the bones, and the bound points move with them.
    again->SetCurrentFrame(24);
    KW_Vector2 moved = arm->Mesh()->GetPoint(1)->fPos;
    EXPECT_GT(std::fabs(moved.x - rest.x) + std::fabs(moved.y - rest.y), 0.01f);
}

// ---------------------------------------------------------------------------
// Saving

TEST(DocumentSave, SavingWritesTheFileAndClearsTheDirtyFlag)
{
    TempFolder folder;
    std::string error;
    auto doc = ReadText(std::string(kHeader) + "version 12\nlayer_type 1\n{\n}\n", &error);
    ASSERT_FALSE(doc->HasReadError()) << error;
    EXPECT_EQ(doc->Version(), 12);
    doc->SetDirty();
    std::string path = folder.Path("scene.tavu");
    doc->SetPath(path.c_str());
    ASSERT_EQ(doc->Save(nullptr), 0);
    EXPECT_FALSE(doc->IsDirty());
    // Saving raises the document version to 14, the version that was written.
    EXPECT_EQ(doc->Version(), 14);
    // Only the saved file remains, with no temporary or backup file beside it.
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"scene.tavu"});
    EXPECT_EQ(ReadWholeFile(path).rfind(std::string(kHeader) + "version 14\n\n", 0), 0u);
}

TEST(DocumentSave, PathsBelowTheFolderAreStoredRelative)
{
    TempFolder folder;
    TavuDoc doc;
    std::string sound = folder.Path("audio/theme.wav");
    doc.SetSoundtrack(sound.c_str());
    std::string path = folder.Path("scene.tavu");
    doc.SetPath(path.c_str());
    ASSERT_EQ(doc.Save(nullptr), 0);
    // A soundtrack inside the document's folder is stored relative to it, and reading turns it
    // back into the full path. The sound file itself need not exist.
    EXPECT_NE(ReadWholeFile(path).find("soundtrack \"audio/theme.wav\"\n"), std::string::npos);
    auto back = OpenDoc(path);
    EXPECT_EQ(std::string(back->Soundtrack(false)), sound);
}

TEST(DocumentSave, SavingReplacesAnOlderFileAndKeepsItsPermissions)
{
    TempFolder folder;
    std::string path = folder.Path("scene.tavu");
    WriteWholeFile(path,
                   "an older version of the scene, much longer than the new one will be ........"
                   "..............................................................................."
                   "..............................................................................."
                   "..............................................................................."
                   "..............................................................................."
                   "..............................................................................."
                   "..............................................................................."
                   "..............................................................................."
                   "..............................................................................."
                   "..............................................................................."
                   "..............................................................................."
                   "..............................................................................."
                   "...............................................................................");
    // The old file is longer than the new text and has its own mode. After the save the file must
    // hold exactly the new text, with no old tail left, and the mode must still be 0640.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    TavuDoc doc;
    doc.SetPath(path.c_str());
    ASSERT_EQ(doc.Save(nullptr), 0);
    EXPECT_EQ(ReadWholeFile(path), WriteText(doc));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"scene.tavu"});
}

TEST(DocumentSave, AFailedSaveLeavesTheOldFileAndTheDocumentAsTheyWere)
{
    TempFolder folder;
    std::string path = folder.Path("scene.tavu");
    const std::string old = std::string(kHeader) + "version 14\ndimensions 10 10\n";
    WriteWholeFile(path, old);

    TavuDoc doc;
    // Forty layers make the text far longer than the 512-byte limit set below.
    for (int i = 0; i < 40; i++)
        doc.AddLayer(NamedVectorLayer("a layer with a long name to make the file large"));
    doc.SetPath(path.c_str());
    doc.SetDirty();

    // Writes past 512 bytes fail, as on a full disk.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 512;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = doc.Save(nullptr);
    // The limit and the handler are restored before any check that could stop the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    // Save answers -7, the old file is unchanged, the document stays dirty, and no other file is
    // left behind.
    EXPECT_EQ(result, -7);
    EXPECT_EQ(ReadWholeFile(path), old);
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"scene.tavu"});
}

TEST(DocumentSave, PathsThatCannotBeWrittenAnswerMinusSeven)
{
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.Path("taken").c_str(), 0755), 0);
    // An empty path, a path in a folder that does not exist, and a path that names a folder.
    const std::string cases[] = {
        "",                                // no path
        folder.Path("missing/scene.tavu"), // no such folder
        folder.Path("taken"),              // a folder of that name
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        auto doc = ReadText(std::string(kHeader) + "version 12\n");
        doc->SetPath(path.c_str());
        doc->SetDirty();
        EXPECT_EQ(doc->Save(nullptr), -7);
        EXPECT_TRUE(doc->IsDirty());
        // On failure the version is not raised to 14, unlike a successful save.
        EXPECT_EQ(doc->Version(), 12);
    }
    // Nothing was left behind.
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"taken"});
    EXPECT_TRUE(fs::is_empty(folder.Path("taken")));
}
