/*
 * Loads an older document from a path, token by token, into its settings, its four camera channels
 * and its layers, then writes all of it out as a current-format document. The constructor does the
 * whole load and records whether it failed, and ConvertLegacyDocument writes only after a load
 * that did not fail. A version line changes how later tokens are read, through the stream's
 * version and the 2D camera path, so where it sits among the tokens matters.
 * InstallLegacyConverter hands ConvertLegacyDocument to the shared converter hook.
 */
#include "legacy_format/legacy_doc.h"

#include <algorithm>
#include <cstring>

#include "foundation/kw_filestream.h"
#include "foundation/kw_iostream.h"
#include "lib_tavu/legacy_seam.h"

namespace tavu_v4 {

namespace {

const char* const kHeader = "application/x-vnd.kw_tavudoc";
const int32_t kTokenBufferSize = 256;
const int kNewestOldVersion = 10;
const int kLastVersionWith2DCamera = 8;
const int kCurrentVersion = 11;
// The camera's distance: 1.7321 as the old documents store it.
const float kCameraDistance = 1.7321f;

// The keyword carries its own trailing space.
void WriteFlagLine(KW_IoStream* stream, const char* keyword, bool value)
{
    stream->Write(keyword);
    stream->WriteBool(value);
    stream->WriteNewline();
}

} // namespace

TavuDoc::TavuDoc(const char* path)
    : fPath(path ? path : ""),
      fCameraTrack(KW_Vector3(0.0f, 0.0f, kCameraDistance)),
      fCameraZoom(1.0f)
{
    KW_FileStream stream;
    // An empty or missing path and a file that will not open both count as a failed load.
    if (fPath.empty() || stream.Open(fPath.c_str(), true) != 0) {
        fLoadFailed = true;
        return;
    }
    fLoadFailed = !ReadOld(&stream);
    stream.Close();
}

bool TavuDoc::ReadOld(KW_FileStream* stream)
{
    char token[kTokenBufferSize];
    // The header must be the very first token; anything else fails the load.
    if (!stream->ScanToken(kTokenBufferSize, token) || strcmp(token, kHeader) != 0)
        return false;
    // Reading ends at the first token that cannot be scanned, normally the end of the file.
    while (stream->ScanToken(kTokenBufferSize, token)) {
        bool ok = true;
        if (IsCommentToken(token)) {
            ok = SkipComment(stream);
        } else if (strcmp(token, "version") == 0) {
            int32_t version = 0;
            // Versions above 10 fail the load.
            ok = stream->ScanInt(&version) && version <= kNewestOldVersion;
            if (ok) {
                fVersion = version;
                // Version 8 or lower turns 3D and depth sorting off; allow_3d or depth_sort lines
                // that come later can turn them back on.
                if (version <= kLastVersionWith2DCamera) {
                    fAllow3D = false;
                    fDepthSort = false;
                }
                // The stream reads the later blocks according to this version.
                stream->SetVersion(version);
            }
        } else if (strcmp(token, "dimensions") == 0) {
            ok = stream->ScanInt(&fWidth) && stream->ScanInt(&fHeight);
        } else if (strcmp(token, "fps") == 0) {
            ok = stream->ScanFloat(&fFps);
        } else if (strcmp(token, "back_color") == 0) {
            ok = stream->ReadColor(fBackColor);
        } else if (strcmp(token, "noise_grain") == 0) {
            ok = stream->ScanInt(&fNoiseGrain);
        } else if (strcmp(token, "allow_3d") == 0) {
            ok = stream->ScanBool(&fAllow3D);
        } else if (strcmp(token, "depth_sort") == 0) {
            ok = stream->ScanBool(&fDepthSort);
        } else if (strcmp(token, "distance_sort") == 0) {
            ok = stream->ScanBool(&fDistanceSort);
        } else if (strcmp(token, "depth_of_field") == 0) {
            ok = stream->ScanBool(&fDepthOfField) && stream->ScanFloat(&fFocusDistance) &&
                 stream->ScanFloat(&fFocusRange) && stream->ScanFloat(&fMaxBlur);
        } else if (strcmp(token, "soundtrack") == 0) {
            KW_String path;
            ok = stream->ReadQuoted(path);
            // A stored path is resolved against the stream before it is kept.
            if (ok)
                fSoundtrack = ResolveBareName(stream, path.Text());
        } else if (strcmp(token, "camera_translation") == 0) {
            ok = ReadCameraTranslation(stream);
        } else if (strcmp(token, "camera_position") == 0) {
            ok = fCameraTrack.ReadOld(stream);
        } else if (strcmp(token, "camera_scale") == 0) {
            ok = fCameraZoom.ReadOld(stream);
        } else if (strcmp(token, "camera_rotation") == 0) {
            ok = fCameraRoll.ReadOld(stream);
        } else if (strcmp(token, "camera_pitch_yaw") == 0) {
            ok = fCameraPanTilt.ReadOld(stream);
        } else if (strcmp(token, "selected_layer") == 0) {
            ok = stream->ScanInt(&fSelection);
        } else if (strcmp(token, "layer") == 0) {
            ok = ReadLayer(stream);
        }
        // Any other token is passed over by itself.
        if (!ok)
            return false;
    }
    ChooseCurrentLayer();
    return true;
}

bool TavuDoc::ReadCameraTranslation(KW_FileStream* stream)
{
    // Up to version 8 the camera moves in 2D, so its keys are read as 2D vectors and lifted to 3D.
    if (fVersion <= kLastVersionWith2DCamera) {
        AnimVec2 flat;
        if (!flat.ReadOld(stream))
            return false;
        for (int i = 0; i < flat.CountKeys(); i++) {
            int frame = 0, kind = 0;
            KW_Vector2 v;
            flat.GetKey(i, &frame, &kind, &v);
            // Each key gets the fixed camera distance as z and merges into the track, which
            // already holds its default key at frame 0.
            fCameraTrack.SetValue(frame, KW_Vector3(v.x, v.y, kCameraDistance));
            fCameraTrack.SetKeyInterp(frame, kind);
        }
    } else if (!fCameraTrack.ReadOld(stream)) {
        return false;
    }
    // x and y are negated on both paths.
    fCameraTrack.NegateXY();
    return true;
}

bool TavuDoc::ReadLayer(KW_FileStream* stream)
{
    int32_t kind = 0;
    if (!stream->ScanInt(&kind))
        return false;
    std::unique_ptr<TavuLayer> layer = TavuLayer::Create(kind);
    // The layer limit is checked only after the layer is read, and exceeding it fails the whole
    // load.
    if (!layer || !layer->ReadOld(stream) || CountLayers() >= kMaxLayers)
        return false;
    fLayers.push_back(std::move(layer));
    return true;
}

void TavuDoc::ChooseCurrentLayer()
{
    const int n = CountLayers();
    if (n == 0)
        return;
    int chosen = 0;
    // A selection past the end picks the last layer, for example 7 with 3 layers gives 2. With no
    // selection the highest-indexed visible layer above 0 is chosen, and layer 0 otherwise.
    if (fSelection >= 0) {
        chosen = std::min(fSelection, n - 1);
    } else {
        for (int i = n - 1; i >= 1; i--) {
            if (fLayers[i]->IsVisible()) {
                chosen = i;
                break;
            }
        }
    }
    fCurrentLayer = fLayers[chosen].get();
    // Whichever layer is chosen is made visible.
    fCurrentLayer->SetVisible(true);
}

int TavuDoc::AnimDuration() const
{
    // The latest key frame of any camera channel or layer, never below 0.
    int duration = std::max({0, fCameraTrack.Duration(), fCameraZoom.Duration(), fCameraRoll.Duration(),
                             fCameraPanTilt.Duration()});
    for (const auto& layer : fLayers)
        duration = std::max(duration, layer->AnimDuration());
    return duration;
}

int TavuDoc::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->Write(kHeader);
    stream->WriteNewline();
    stream->Write("version ");
    stream->Write(kCurrentVersion);
    stream->WriteNewline();
    stream->Write("dimensions ");
    stream->Write(fWidth);
    stream->WriteSpace();
    stream->Write(fHeight);
    stream->WriteNewline();
    stream->Write("frame_range 1 ");
    // The duration is computed here, before any channel writes its block and adds loop keys.
    stream->Write(AnimDuration());
    stream->WriteNewline();
    stream->Write("fps ");
    stream->WriteFloat(fFps);
    stream->WriteNewline();
    stream->Write("back_color ");
    stream->WriteColor(fBackColor);
    stream->WriteNewline();
    stream->Write("noise_grain ");
    stream->Write(fNoiseGrain);
    stream->WriteNewline();
    WriteFlagLine(stream, "allow_3d ", fAllow3D);
    WriteFlagLine(stream, "depth_sort ", fDepthSort);
    WriteFlagLine(stream, "distance_sort ", fDistanceSort);
    stream->Write("depth_of_field ");
    stream->WriteNewline();
    stream->WriteBool(fDepthOfField);
    const float focus[] = {fFocusDistance, fFocusRange, fMaxBlur};
    for (float v : focus) {
        stream->WriteSpace();
        stream->WriteFloat(v);
    }
    stream->WriteNewline();
    stream->Write("soundtrack ");
    stream->WriteQuoted(fSoundtrack.c_str());
    stream->WriteNewline();
    stream->Write("camera_track ");
    // Old camera channels are written under their current names.
    fCameraTrack.WriteCurrentFormat(stream);
    stream->Write("camera_zoom ");
    fCameraZoom.WriteCurrentFormat(stream);
    stream->Write("camera_roll ");
    fCameraRoll.WriteCurrentFormat(stream);
    stream->Write("camera_pan_tilt ");
    fCameraPanTilt.WriteCurrentFormat(stream);
    for (auto& layer : fLayers) {
        stream->Write("layer_type ");
        stream->Write(layer->LayerType());
        stream->WriteNewline();
        layer->WriteCurrentFormat(stream);
    }
    // Always reports success.
    return 0;
}

} // namespace tavu_v4

bool ConvertLegacyDocument(const char* path, KW_IoStream* out)
{
    // The constructor loads the file; false only when that load failed.
    tavu_v4::TavuDoc doc(path);
    if (doc.LoadFailed())
        return false;
    doc.WriteCurrentFormat(out);
    return true;
}

void InstallLegacyConverter()
{
    // Registers the converter with the shared hook.
    SetTavuLegacyConverter(ConvertLegacyDocument);
}
