// The document file: TavuDoc's text reader and writer, and saving to the
// document's own path.
//
// A document file is a header line, a "version" line, optional comment and
// date lines, the static values, the named styles, the four camera channels
// and the top-level layer blocks. The reader is keyword driven and accepts
// the keywords in any order; lines beginning with "#" are comments. Files of
// format versions 8 to 10 are converted by the older-format reader (see
// legacy_seam.h) and the converted text is read instead.
//
// Saving writes a temporary file next to the document and renames it over
// the old one only when every byte reached the disk, so a failed save leaves
// the previous file as it was.
#include "lib_tavu/tavudoc.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/kw_filereplace.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_result.h"
#include "lib_tavu/block_lines.h"
#include "lib_tavu/legacy_seam.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavulayer.h"

using block_lines::BeginLine;
using block_lines::WriteBoolLine;
using block_lines::WriteFloatLine;
using block_lines::WriteIntLine;
using block_lines::WriteLine;
using block_lines::WritePathLine;

namespace {

const char kCodeFile[] = "lib_tavu/tavudoc";
const char kDocumentType[] = "application/x-vnd.kw_tavudoc";

// Outcomes of the reading steps besides the number of a failed case (the
// numbers of the failed cases are 148 and above).
const int kReadToEnd = 0;      // the text ended: finish the document
const int kKeywordRead = 1;    // a keyword and its values were read: go on
const int kNotThisKeyword = 2; // the token is not one this step reads
const int kConverted = -1;     // an older file was converted and read
const int kOwnMessage = -2;    // failed; the message is already on the stream

std::atomic<TavuLegacyConverter> gLegacyConverter{nullptr};

// The comment goes on one "###" line: line breaks inside it would turn its
// remainder into keywords and make the file unreadable.
KW_String OneLine(const char* text)
{
    KW_String line(text);
    for (int32_t i = 0; i < line.Length(); i++) {
        char ch = line.CharAt(i);
        if (ch == '\n' || ch == '\r')
            line.SetCharAt(i, ' ');
    }
    return line;
}

// The local time in the ctime form without the surrounding white space.
KW_String CreationDate()
{
    time_t now = time(nullptr);
    char buffer[64];
    KW_String date;
    if (ctime_r(&now, buffer) != nullptr) {
        date.Set(buffer);
        date.TrimLeft();
        date.TrimRight();
    }
    return date;
}

// The failure text of a case whose message is already set: it only shows
// when no reader below set one.
void SetReadErrorWithoutNumber(KW_IoStream* stream)
{
    if (!stream->Error().IsEmpty())
        return;
    KW_String text("Read error at line ");
    text.Append((int)stream->LineNumber());
    text.Append(". In code file ");
    text.Append(kCodeFile);
    text.Append(", line .");
    stream->SetError(text.Text());
}

// Pushes everything written so far out of the stream and closes it; 0, or
// the errno of the write that failed (EIO when none is known).
int FinishFile(KW_FileStream& stream)
{
    FILE* file = stream.File();
    int error = 0;
    if (file == nullptr)
        error = EIO;
    else if (fflush(file) != 0 || ferror(file) != 0)
        error = errno != 0 ? errno : EIO;
    stream.Close();
    return error;
}

// Reads a file of format version 8 to 10 into doc through the older-format
// reader: it converts the file into the current text form, which doc then
// reads. The rest of the file stream is not read. False, with the message
// on the file stream, when the older file cannot be read; a failure while
// reading the converted text is passed on to the file stream.
bool ReadConverted(TavuDoc* doc, KW_FileStream* file)
{
    TavuLegacyConverter convert = GetTavuLegacyConverter();
    KW_MemStream text;
    if (convert == nullptr || text.OpenWrite(KW_MemStream::kDefaultCapacity) != 0 ||
        !convert(file->Path(), &text)) {
        file->SetError("This appears to be an older Tavu file, but it couldn't be opened.");
        return false;
    }
    text.Rewind();
    doc->ReadDocument(&text);
    if (doc->HasReadError())
        file->SetError(text.Error().Text());
    return true;
}

} // namespace

void SetTavuLegacyConverter(TavuLegacyConverter converter)
{
    gLegacyConverter.store(converter);
}

TavuLegacyConverter GetTavuLegacyConverter()
{
    return gLegacyConverter.load();
}

TavuDoc::TavuDoc(KW_FileStream* stream) : TavuDoc()
{
    ReadDocument(stream);
}

int TavuDoc::WriteDocument(KW_IoStream* stream, const char* comment)
{
    // Every channel and layer is written as it stands at frame 0.
    int savedFrame = fCurrentFrame;
    SetCurrentFrame(0);
    WriteHeaderLines(stream, comment);
    WriteStaticValues(stream);
    WriteStyles(stream);
    WriteCameraChannels(stream);
    WriteLayers(stream);
    SetCurrentFrame(savedFrame);
    return 0;
}

void TavuDoc::WriteHeaderLines(KW_IoStream* stream, const char* comment) const
{
    WriteLine(stream, kDocumentType);
    WriteIntLine(stream, "version", kFormatVersion);
    if (comment != nullptr) {
        BeginLine(stream, "###");
        stream->WriteText(OneLine(comment).Text());
        stream->WriteNewline();
        BeginLine(stream, "### Created:");
        stream->WriteText(CreationDate().Text());
        stream->WriteNewline();
    }
}

void TavuDoc::WriteStaticValues(KW_IoStream* stream) const
{
    stream->WriteNewline();
    WriteLine(stream, "### static values");
    BeginLine(stream, "dimensions");
    stream->WriteInt(fWidth);
    stream->WriteSpace();
    stream->WriteInt(fHeight);
    stream->WriteNewline();
    BeginLine(stream, "frame_range");
    stream->WriteInt(fStartFrame);
    stream->WriteSpace();
    stream->WriteInt(fEndFrame);
    stream->WriteNewline();
    WriteFloatLine(stream, "fps", fFps);
    BeginLine(stream, "back_color");
    stream->WriteColor(fBackColor);
    stream->WriteNewline();
    WriteIntLine(stream, "noise_grain", fNoiseGrain);
    WriteBoolLine(stream, "allow_3d", fAllow3D);
    WriteBoolLine(stream, "depth_sort", fDepthSort);
    WriteBoolLine(stream, "distance_sort", fDistanceSort);
    BeginLine(stream, "depth_of_field");
    stream->WriteBool(fDofOn);
    stream->WriteSpace();
    stream->WriteFloat(fDofDistance);
    stream->WriteSpace();
    stream->WriteFloat(fDofRange);
    stream->WriteSpace();
    stream->WriteFloat(fDofBlur);
    stream->WriteNewline();
    WriteFloatLine(stream, "stereo_separation", fStereoSeparation);
    WriteBoolLine(stream, "extra_swf_frame", fExtraSwfFrame);
    WritePathLine(stream, "soundtrack", fSoundtrack.Text());
}

void TavuDoc::WriteStyles(KW_IoStream* stream) const
{
    stream->WriteNewline();
    WriteLine(stream, "### styles");
    for (T_Style* style : fStyles) {
        WriteLine(stream, "style");
        style->Write(stream);
    }
}

void TavuDoc::WriteCameraChannels(KW_IoStream* stream)
{
    stream->WriteNewline();
    WriteLine(stream, "### animated values");
    for (const CameraChannel& camera : CameraChannels()) {
        WriteLine(stream, camera.keyword);
        camera.channel->Write(stream, true);
    }
}

void TavuDoc::WriteLayers(KW_IoStream* stream) const
{
    stream->WriteNewline();
    WriteLine(stream, "### layers");
    for (TavuLayer* layer : fLayers) {
        WriteIntLine(stream, "layer_type", layer->LayerType());
        layer->Write(stream);
    }
}

std::array<TavuDoc::CameraChannel, 4> TavuDoc::CameraChannels()
{
    return {{{"camera_track", &fCameraTrack, 305},
             {"camera_zoom", &fCameraZoom, 306},
             {"camera_roll", &fCameraRoll, 307},
             {"camera_pan_tilt", &fCameraPanTilt, 308}}};
}

int TavuDoc::Save(const char* comment)
{
    const char* path = fPath.Text();
    if (path[0] == 0) {
        errno = ENOENT;
        return KW_WRITE_FAILED;
    }
    // The replacement refuses a file that may not be written.
    KW_FileReplacement file(path);
    if (!file.Begin()) {
        errno = file.Error();
        return KW_WRITE_FAILED;
    }
    KW_FileStream stream;
    if (stream.OpenDescriptor(file.Descriptor(), path) != 0) {
        errno = EIO;
        return KW_WRITE_FAILED;
    }
    errno = 0;
    WriteDocument(&stream, comment);
    const int error = FinishFile(stream);
    if (error != 0)
        file.Fail(error);
    if (!file.Commit()) {
        errno = file.Error();
        return KW_WRITE_FAILED;
    }
    KW_Path(path).SetMimeType(kDocumentType);

    fVersion = kFormatVersion;
    fDirty = false;
    return 0;
}

void TavuDoc::ReadDocument(KW_IoStream* stream)
{
    int selected = -1;
    const int outcome = ReadDocumentText(stream, &selected);
    if (fLayersUnsorted) {
        fLayersUnsorted = false;
        RebuildDepthList();
    }
    if (outcome == kConverted)
        return;
    if (outcome != kReadToEnd) {
        FailReading(stream, outcome);
        return;
    }
    FinishReading(selected);
}

int TavuDoc::ReadDocumentText(KW_IoStream* stream, int* selected)
{
    KW_String token;
    if (!stream->ReadToken(token) || token.IsEmpty())
        return 148;
    if (token != kDocumentType) {
        KW_String text("Bad file header: ");
        text.Append(token);
        stream->SetError(text.Text());
        return kOwnMessage;
    }
    fVersion = -1;
    for (;;) {
        if (!stream->ReadToken(token) || token.IsEmpty())
            return kReadToEnd;
        if (token.CharAt(0) == '#') {
            stream->SkipLine();
            continue;
        }
        const int outcome = ReadKeyword(stream, token, selected);
        if (outcome != kKeywordRead)
            return outcome;
    }
}

int TavuDoc::ReadKeyword(KW_IoStream* stream, const KW_String& token, int* selected)
{
    if (token == "version" && fVersion < 0)
        return ReadVersion(stream);
    const int outcome = ReadStaticValue(stream, token);
    if (outcome != kNotThisKeyword)
        return outcome;
    if (token == "style")
        return ReadStyle(stream);
    for (const CameraChannel& camera : CameraChannels()) {
        if (token == camera.keyword)
            return camera.channel->Read(stream, false) ? kKeywordRead : camera.failure;
    }
    if (token == "layer_type")
        return ReadLayer(stream);
    if (token == "selected_layer")
        return stream->ReadInt(*selected) ? kKeywordRead : 329;
    stream->SetUnknownKeyword(token.Text());
    return kOwnMessage;
}

int TavuDoc::ReadVersion(KW_IoStream* stream)
{
    int32_t version;
    if (!stream->ReadInt(version))
        return 172;
    fVersion = version;
    if (version > kFormatVersion) {
        stream->SetError(
            "This file is from a newer version of Tavu, and cannot be "
            "opened by this version.");
        return kOwnMessage;
    }
    if (version <= 7) {
        stream->SetError(
            "This file is from an old version of Tavu, and must be "
            "updated with the updater application.");
        return kOwnMessage;
    }
    if (version <= 10 && stream->IsFile())
        return ReadConverted(this, static_cast<KW_FileStream*>(stream)) ? kConverted : kOwnMessage;
    stream->SetVersion(version);
    return kKeywordRead;
}

int TavuDoc::ReadStaticValue(KW_IoStream* stream, const KW_String& token)
{
    if (token == "dimensions") {
        if (!stream->ReadInt(fWidth))
            return 228;
        return stream->ReadInt(fHeight) ? kKeywordRead : 229;
    }
    if (token == "frame_range") {
        if (!stream->ReadInt(fStartFrame))
            return 235;
        return stream->ReadInt(fEndFrame) ? kKeywordRead : 236;
    }
    if (token == "fps")
        return block_lines::ReadFiniteFloat(stream, fFps) ? kKeywordRead : 249;
    if (token == "back_color")
        return stream->ReadColor(fBackColor) ? kKeywordRead : 250;
    if (token == "noise_grain")
        return stream->ReadInt(fNoiseGrain) ? kKeywordRead : 251;
    if (token == "allow_3d")
        return stream->ReadBool(fAllow3D) ? kKeywordRead : 252;
    if (token == "depth_sort")
        return stream->ReadBool(fDepthSort) ? kKeywordRead : 253;
    if (token == "distance_sort")
        return stream->ReadBool(fDistanceSort) ? kKeywordRead : 254;
    if (token == "depth_of_field") {
        if (!stream->ReadBool(fDofOn))
            return 258;
        if (!block_lines::ReadFiniteFloat(stream, fDofDistance))
            return 259;
        if (!block_lines::ReadFiniteFloat(stream, fDofRange))
            return 260;
        return block_lines::ReadFiniteFloat(stream, fDofBlur) ? kKeywordRead : 261;
    }
    if (token == "stereo_separation")
        return block_lines::ReadFiniteFloat(stream, fStereoSeparation) ? kKeywordRead : 267;
    if (token == "extra_swf_frame")
        return stream->ReadBool(fExtraSwfFrame) ? kKeywordRead : 273;
    if (token == "soundtrack")
        return stream->ReadPath(fSoundtrack) ? kKeywordRead : 279;
    return kNotThisKeyword;
}

int TavuDoc::ReadStyle(KW_IoStream* stream)
{
    auto style = std::make_unique<T_Style>(0);
    if (!style->Read(stream))
        return 288;
    fStyles.AddItem(std::move(style));
    return kKeywordRead;
}

int TavuDoc::ReadLayer(KW_IoStream* stream)
{
    int32_t type;
    if (!stream->ReadInt(type))
        return 312;
    std::unique_ptr<TavuLayer> layer(TavuLayer::CreateLayer(type));
    // The layer's reader sets its own message.
    if (!layer->Read(stream))
        return kOwnMessage;
    TavuLayer* added = layer.release();
    added->SetDocument(this);
    fLayers.AddItem(added);
    fDepthList.AddItem(added);
    fLayersUnsorted = true;
    added->SetCurFrame(fCurrentFrame);
    return kKeywordRead;
}

void TavuDoc::FailReading(KW_IoStream* stream, int outcome)
{
    if (outcome == kOwnMessage)
        SetReadErrorWithoutNumber(stream);
    else
        stream->SetReadError(kCodeFile, outcome);
    fReadError = true;
}

void TavuDoc::FinishReading(int selected)
{
    const int count = fLayers.CountItems();
    if (count == 0) {
        fCurrentLayer = nullptr;
    } else {
        // The selected index, kept inside the list; without one the topmost
        // visible layer above the bottom one, else the bottom one.
        int index = 0;
        if (selected >= 0) {
            index = selected < count ? selected : count - 1;
        } else {
            for (int i = count - 1; i >= 1; i--) {
                if (fLayers.GetItem(i)->IsVisible()) {
                    index = i;
                    break;
                }
            }
        }
        fCurrentLayer = fLayers.GetItem(index);
        fCurrentLayer->SetVisible(true);
    }
    ResolveStyles(nullptr);
    fDirty = false;
}
