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

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/kw_filereplace.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/legacy_seam.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavulayer.h"

namespace {

const char kCodeFile[] = "lib_tavu/tavudoc";
const char kDocumentType[] = "application/x-vnd.kw_tavudoc";

// Outcomes of the keyword loop besides the number of a failed case.
const int kReadToEnd = 0;     // the text ended: finish the document
const int kConverted = -1;    // an older file was converted and read
const int kOwnMessage = -2;   // failed; the message is already on the stream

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

// Pushes everything written so far out of the stream and closes it; false
// when any write failed.
bool FinishFile(KW_FileStream& stream)
{
    FILE* file = stream.File();
    bool ok = file != nullptr && fflush(file) == 0 && ferror(file) == 0;
    stream.Close();
    return ok;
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

TavuDoc::TavuDoc(KW_FileStream* stream)
    : TavuDoc()
{
    ReadDocument(stream);
}

int TavuDoc::WriteDocument(KW_IoStream* stream, const char* comment)
{
    int savedFrame = fCurrentFrame;
    SetCurrentFrame(0);

    stream->WriteText(kDocumentType);
    stream->WriteNewline();
    stream->WriteText("version ");
    stream->WriteInt(kFormatVersion);
    stream->WriteNewline();
    if (comment != nullptr) {
        stream->WriteText("### ");
        stream->WriteText(OneLine(comment).Text());
        stream->WriteNewline();
        stream->WriteText("### Created: ");
        stream->WriteText(CreationDate().Text());
        stream->WriteNewline();
    }

    stream->WriteNewline();
    stream->WriteText("### static values");
    stream->WriteNewline();
    stream->WriteText("dimensions ");
    stream->WriteInt(fWidth);
    stream->WriteSpace();
    stream->WriteInt(fHeight);
    stream->WriteNewline();
    stream->WriteText("frame_range ");
    stream->WriteInt(fStartFrame);
    stream->WriteSpace();
    stream->WriteInt(fEndFrame);
    stream->WriteNewline();
    stream->WriteText("fps ");
    stream->WriteFloat(fFps);
    stream->WriteNewline();
    stream->WriteText("back_color ");
    stream->WriteColor(fBackColor);
    stream->WriteNewline();
    stream->WriteText("noise_grain ");
    stream->WriteInt(fNoiseGrain);
    stream->WriteNewline();
    stream->WriteText("allow_3d ");
    stream->WriteBool(fAllow3D);
    stream->WriteNewline();
    stream->WriteText("depth_sort ");
    stream->WriteBool(fDepthSort);
    stream->WriteNewline();
    stream->WriteText("distance_sort ");
    stream->WriteBool(fDistanceSort);
    stream->WriteNewline();
    stream->WriteText("depth_of_field ");
    stream->WriteBool(fDofOn);
    stream->WriteSpace();
    stream->WriteFloat(fDofDistance);
    stream->WriteSpace();
    stream->WriteFloat(fDofRange);
    stream->WriteSpace();
    stream->WriteFloat(fDofBlur);
    stream->WriteNewline();
    stream->WriteText("stereo_separation ");
    stream->WriteFloat(fStereoSeparation);
    stream->WriteNewline();
    stream->WriteText("extra_swf_frame ");
    stream->WriteBool(fExtraSwfFrame);
    stream->WriteNewline();
    stream->WriteText("soundtrack ");
    stream->WritePath(fSoundtrack.Text());
    stream->WriteNewline();

    stream->WriteNewline();
    stream->WriteText("### styles");
    stream->WriteNewline();
    for (int i = 0; i < fStyles.CountItems(); i++) {
        stream->WriteText("style");
        stream->WriteNewline();
        static_cast<T_Style*>(fStyles.GetItem(i))->Write(stream);
    }

    stream->WriteNewline();
    stream->WriteText("### animated values");
    stream->WriteNewline();
    stream->WriteText("camera_track");
    stream->WriteNewline();
    fCameraTrack.Write(stream, true);
    stream->WriteText("camera_zoom");
    stream->WriteNewline();
    fCameraZoom.Write(stream, true);
    stream->WriteText("camera_roll");
    stream->WriteNewline();
    fCameraRoll.Write(stream, true);
    stream->WriteText("camera_pan_tilt");
    stream->WriteNewline();
    fCameraPanTilt.Write(stream, true);

    stream->WriteNewline();
    stream->WriteText("### layers");
    stream->WriteNewline();
    for (int i = 0; i < fLayers.CountItems(); i++) {
        TavuLayer* layer = static_cast<TavuLayer*>(fLayers.GetItem(i));
        stream->WriteText("layer_type ");
        stream->WriteInt(layer->LayerType());
        stream->WriteNewline();
        layer->Write(stream);
    }

    SetCurrentFrame(savedFrame);
    return 0;
}

int TavuDoc::Save(const char* comment)
{
    const char* path = fPath.Text();
    if (path[0] == 0)
        return -7;
    // A file that may not be written is not replaced either.
    if (access(path, F_OK) == 0 && access(path, W_OK) != 0)
        return -7;

    KW_FileReplacement file(path);
    if (!file.Begin())
        return -7;
    KW_FileStream stream;
    if (stream.Open(file.TemporaryPath(), false) != 0)
        return -7;
    WriteDocument(&stream, comment);
    if (!FinishFile(stream))
        file.Fail(EIO);
    if (!file.Commit())
        return -7;
    KW_Path(path).SetMimeType(kDocumentType);

    fVersion = kFormatVersion;
    fDirty = false;
    return 0;
}

void TavuDoc::ReadDocument(KW_IoStream* stream)
{
    KW_String token;
    int selected = -1;

    // The keyword loop: kReadToEnd, kConverted, kOwnMessage or the number
    // of the failed case.
    auto readKeywords = [&]() -> int {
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
            } else if (token == "version" && fVersion < 0) {
                int32_t version;
                if (!stream->ReadInt(version))
                    return 172;
                fVersion = version;
                if (version > kFormatVersion) {
                    stream->SetError("This file is from a newer version of Tavu, and cannot be "
                                     "opened by this version.");
                    return kOwnMessage;
                }
                if (version <= 7) {
                    stream->SetError("This file is from an old version of Tavu, and must be "
                                     "updated with the updater application.");
                    return kOwnMessage;
                }
                if (version <= 10 && stream->IsFile())
                    return ReadConverted(this, static_cast<KW_FileStream*>(stream)) ? kConverted
                                                                                   : kOwnMessage;
                stream->SetVersion(version);
            } else if (token == "dimensions") {
                if (!stream->ReadInt(fWidth))
                    return 228;
                if (!stream->ReadInt(fHeight))
                    return 229;
            } else if (token == "frame_range") {
                if (!stream->ReadInt(fStartFrame))
                    return 235;
                if (!stream->ReadInt(fEndFrame))
                    return 236;
            } else if (token == "fps") {
                if (!stream->ReadFloat(fFps))
                    return 249;
            } else if (token == "back_color") {
                if (!stream->ReadColor(fBackColor))
                    return 250;
            } else if (token == "noise_grain") {
                if (!stream->ReadInt(fNoiseGrain))
                    return 251;
            } else if (token == "allow_3d") {
                if (!stream->ReadBool(fAllow3D))
                    return 252;
            } else if (token == "depth_sort") {
                if (!stream->ReadBool(fDepthSort))
                    return 253;
            } else if (token == "distance_sort") {
                if (!stream->ReadBool(fDistanceSort))
                    return 254;
            } else if (token == "depth_of_field") {
                if (!stream->ReadBool(fDofOn))
                    return 258;
                if (!stream->ReadFloat(fDofDistance))
                    return 259;
                if (!stream->ReadFloat(fDofRange))
                    return 260;
                if (!stream->ReadFloat(fDofBlur))
                    return 261;
            } else if (token == "stereo_separation") {
                if (!stream->ReadFloat(fStereoSeparation))
                    return 267;
            } else if (token == "extra_swf_frame") {
                if (!stream->ReadBool(fExtraSwfFrame))
                    return 273;
            } else if (token == "soundtrack") {
                if (!stream->ReadPath(fSoundtrack))
                    return 279;
            } else if (token == "style") {
                T_Style* style = new T_Style(0);
                if (!style->Read(stream)) {
                    delete style;
                    return 288;
                }
                fStyles.AddItem(style);
            } else if (token == "camera_track") {
                if (!fCameraTrack.Read(stream, false))
                    return 305;
            } else if (token == "camera_zoom") {
                if (!fCameraZoom.Read(stream, false))
                    return 306;
            } else if (token == "camera_roll") {
                if (!fCameraRoll.Read(stream, false))
                    return 307;
            } else if (token == "camera_pan_tilt") {
                if (!fCameraPanTilt.Read(stream, false))
                    return 308;
            } else if (token == "layer_type") {
                int32_t type;
                if (!stream->ReadInt(type))
                    return 312;
                TavuLayer* layer = TavuLayer::CreateLayer(type);
                if (!layer->Read(stream)) {
                    delete layer;
                    return kOwnMessage;
                }
                AddLayer(layer);
            } else if (token == "selected_layer") {
                if (!stream->ReadInt(selected))
                    return 329;
            } else {
                stream->SetUnknownKeyword(token.Text());
                return kOwnMessage;
            }
        }
    };

    int outcome = readKeywords();
    if (outcome == kConverted)
        return;
    if (outcome != kReadToEnd) {
        if (outcome == kOwnMessage)
            SetReadErrorWithoutNumber(stream);
        else
            stream->SetReadError(kCodeFile, outcome);
        fReadError = true;
        return;
    }

    int count = fLayers.CountItems();
    if (count == 0) {
        fCurrentLayer = nullptr;
    } else {
        int index = 0;
        if (selected >= 0) {
            index = selected < count ? selected : count - 1;
        } else {
            for (int i = count - 1; i >= 1; i--) {
                if (static_cast<TavuLayer*>(fLayers.GetItem(i))->IsVisible()) {
                    index = i;
                    break;
                }
            }
        }
        fCurrentLayer = static_cast<TavuLayer*>(fLayers.GetItem(index));
        fCurrentLayer->SetVisible(true);
    }
    ResolveStyles(nullptr);
    fDirty = false;
}
