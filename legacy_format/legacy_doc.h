// The document of an older file (format versions 8 to 10), read whole into
// the legacy objects and written out again as current document text, which
// the current document reader then reads (see lib_tavu/legacy_seam.h).
//
// Created, read, written and deleted within one call of the current reader,
// on the thread that opens the document; it touches no shared state.
#ifndef TAVU_LEGACY_FORMAT_LEGACY_DOC_H
#define TAVU_LEGACY_FORMAT_LEGACY_DOC_H

#include <memory>
#include <string>
#include <vector>

#include "foundation/kw_color.h"
#include "legacy_format/legacy_channels.h"
#include "legacy_format/legacy_layers.h"

namespace tavu_v4 {

class TavuDoc {
public:
    // Opens the file at path and reads it; LoadFailed tells whether that
    // worked (an empty path or a file that cannot be opened fails too).
    explicit TavuDoc(const char* path);
    TavuDoc(const TavuDoc&) = delete;
    TavuDoc& operator=(const TavuDoc&) = delete;

    bool LoadFailed() const { return fLoadFailed; }
    // The whole document as current text ("version 11"); 0.
    int WriteCurrentFormat(KW_IoStream* stream);
    int AnimDuration() const;
    int CountLayers() const { return (int)fLayers.size(); }
    TavuLayer* CurrentLayer() const { return fCurrentLayer; }

private:
    bool ReadOld(KW_FileStream* stream);
    bool ReadLayer(KW_FileStream* stream);
    bool ReadCameraTranslation(KW_FileStream* stream);
    void ChooseCurrentLayer();

    bool fLoadFailed = false;
    int fVersion = 10;
    std::string fPath;
    int fWidth = 320;
    int fHeight = 240;
    float fFps = 24.0f;
    rgb_color fBackColor = {255, 255, 255, 255};
    int fNoiseGrain = 0;
    bool fAllow3D = true;
    bool fDepthSort = false;
    bool fDistanceSort = false;
    bool fDepthOfField = false;
    float fFocusDistance = 2.0f;
    float fFocusRange = 1.0f;
    float fMaxBlur = 0.05f;
    std::string fSoundtrack;
    AnimVec3 fCameraTrack;
    AnimVal fCameraZoom;
    AnimVal fCameraRoll;
    AnimVec2 fCameraPanTilt;
    std::vector<std::unique_ptr<TavuLayer>> fLayers;
    int fSelection = -1;
    TavuLayer* fCurrentLayer = nullptr;
};

} // namespace tavu_v4

// The converter of lib_tavu/legacy_seam.h: reads the older file at path and
// writes it into out as current document text; false when it cannot be read.
bool ConvertLegacyDocument(const char* path, KW_IoStream* out);
// Installs ConvertLegacyDocument as the document reader's converter; called
// once at start-up, before documents are opened.
void InstallLegacyConverter();

#endif
