// TavuDoc: the document. It holds the project settings (frame size, range
// and rate, background colour, rendering switches), the four animated
// camera channels, the named styles, the top-level layers in stacking order
// and in depth order, the current frame and layer, the dirty flag, the file
// and soundtrack paths, the 3D outside views of up to four editing views,
// and the undo history's slots.
//
// The document owns its styles and its top-level layers; group layers own
// their children. The depth list holds the same top-level layers as the
// stacking list, in drawing order after depth sorting (index 0 is the
// farthest layer); it is rebuilt whenever a top-level layer is added,
// inserted or removed and whenever depth sorting is switched.
//
// A document and everything in it is used by one thread at a time; render
// workers use their own copy of it.
#ifndef TAVU_LIB_TAVU_TAVUDOC_H
#define TAVU_LIB_TAVU_TAVUDOC_H

#include <array>
#include <memory>

#include "foundation/kw_typedlist.h"
#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_path.h"
#include "foundation/kw_string.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/animvec3.h"
#include "lib_tavu/imagecache.h"

class KW_FileStream;
class KW_IoStream;
class KW_MemStream;
class KW_View;
class T_Style;
class TavuLayer;

// Progress of an EPS import: (0, fraction read) after every token, (1, 1.0)
// at the end, (1, 0.0) when the file cannot be opened.
typedef void (*EpsProgressFunc)(int done, float fraction);

class TavuDoc {
public:
    static constexpr int kUndoSlots = 32;
    static constexpr int kOutsideViewSlots = 4;
    static constexpr int kFormatVersion = 14;

    // The members, then InitDefaults.
    TavuDoc();
    // Deletes the undo streams, the scratch stream, every style and every
    // top-level layer (last first).
    ~TavuDoc();

    TavuDoc(const TavuDoc&) = delete;
    TavuDoc& operator=(const TavuDoc&) = delete;

    // Sets every default: 320 x 240, frames 1-72 at 24 per second, white
    // background, camera at (0, 0, 1.7321) with zoom 1, roll 0 and pan and
    // tilt (0, 0), name "Untitled.tavu", no current layer, empty undo
    // history, outside views off.
    void InitDefaults();

    // ---- accessors ----------------------------------------------------------
    bool HasReadError() const { return fReadError; }
    int Version() const { return fVersion; }
    int CurrentFrame() const { return fCurrentFrame; }
    TavuLayer* CurrentLayer() const { return fCurrentLayer; }
    void SetDirty() { fDirty = true; }
    bool IsDirty() const { return fDirty; }
    const char* Name() const { return fName.Text(); }
    void SetName(const char* name) { fName.Set(name); }
    const char* Path() const { return fPath.Text(); }
    // Also sets the display name: the text after the last '/' (empty when
    // the path has none).
    void SetPath(const char* path);
    bool HasPath() const { return !fPath.IsEmpty(); }
    // The image files its image layers show, each decoded once. Owned with
    // the copies of the document that render workers read (ShareImages),
    // which load from their own threads.
    const std::shared_ptr<ImageCache>& Images() const { return fImages; }
    void ShareImages(const std::shared_ptr<ImageCache>& images)
    {
        if (images)
            fImages = images;
    }
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    void GetShape(int* width, int* height) const;
    void SetShape(int width, int height);
    float AspectRatio() const;
    int StartFrame() const { return fStartFrame; }
    void SetStartFrame(int frame)
    {
        if (!fRangeAndShapeHeld)
            fStartFrame = frame;
    }
    // The stored end frame when above 0, else AnimDuration.
    int EndFrame();
    int StoredEndFrame() const { return fEndFrame; }
    void SetEndFrame(int frame)
    {
        if (!fRangeAndShapeHeld)
            fEndFrame = frame;
    }
    // While held, SetShape, SetStartFrame and SetEndFrame change nothing (a
    // file read into the document still sets them): a command-line render
    // holds the range and size it renders against the document's layer
    // scripts, and its workers' copies are read held.
    void HoldRangeAndShape(bool hold) { fRangeAndShapeHeld = hold; }
    bool RangeAndShapeHeld() const { return fRangeAndShapeHeld; }
    float Fps() const { return fFps; }
    void SetFps(float fps) { fFps = fps; }
    rgb_color BackColor() const { return fBackColor; }
    void SetBackColor(rgb_color color) { fBackColor = color; }
    int NoiseGrain() const { return fNoiseGrain; }
    void SetNoiseGrain(int grain) { fNoiseGrain = grain; }
    bool Is3DAllowed() const { return fAllow3D; }
    void SetAllow3D(bool on) { fAllow3D = on; }
    bool DoesDepthSort() const { return fDepthSort; }
    // Stores the flag, then RebuildDepthList.
    void SetDepthSort(bool on);
    bool DoesDistanceSort() const { return fDistanceSort; }
    void SetDistanceSort(bool on) { fDistanceSort = on; }
    bool GetDepthOfField(float* focusDistance, float* focusRange, float* blurLimit) const;
    void SetDepthOfField(bool on, float focusDistance, float focusRange, float blurLimit);
    float StereoSeparation() const { return fStereoSeparation; }
    void SetStereoSeparation(float separation) { fStereoSeparation = separation; }
    bool HasExtraSwfFrame() const { return fExtraSwfFrame; }
    void SetExtraSwfFrame(bool on) { fExtraSwfFrame = on; }
    void SetSoundtrack(const char* path) { fSoundtrack = path; }
    // Without the flag the soundtrack path. With it, an existing companion
    // file of the soundtrack with the extension ".mp3" (else ".MP3"), else
    // the soundtrack path.
    const char* Soundtrack(bool preferMp3);

    // The script name of the editing tool the main window last chose; empty
    // when none. Not stored in files.
    const char* CurrentToolName() const { return fCurrentTool.Text(); }
    void SetCurrentToolName(const char* name) { fCurrentTool.Set(name); }

    // ---- layers ---------------------------------------------------------------
    int CountLayers() const { return fLayers.CountItems(); }
    // Top-level layer i in stacking order; out of range a console line and null.
    TavuLayer* Layer(int i) const;
    // Layer i of the depth list; out of range a console line and null.
    TavuLayer* LayerByDepth(int i) const;
    // The first top-level layer of that name; null when none.
    TavuLayer* LayerByName(const char* name) const;
    // Stacking index; -1 when absent.
    int LayerID(TavuLayer* layer) const;
    // Takes ownership, appends on top and sets the layer to the current frame.
    bool AddLayer(TavuLayer* layer);
    // Inserts at other's index, plus 1 with after; appends when that index
    // is outside the list. The layer is not set to the current frame.
    void InsertLayer(TavuLayer* layer, TavuLayer* other, bool after);
    // Takes the layer out of the list (not deleted).
    void RemoveLayer(TavuLayer* layer);
    // Selects a layer of the tree; null is ignored.
    void SetCurrentLayer(TavuLayer* layer);

    // Imports an Illustrator/EPS drawing into a new vector layer above the
    // current layer, which becomes the current layer (tavudoc_eps.cpp). A
    // file without path points adds nothing. progress may be null.
    void ImportEPS(const char* path, EpsProgressFunc progress);

    // ---- time -------------------------------------------------------------------
    // Camera, styles and top-level layers to the frame, then DepthSort.
    void SetCurrentFrame(int frame);
    void UpdateCurFrame();
    // The last key frame over every layer and the camera; 0 without keys.
    int AnimDuration();
    // Every channel of the layers and the camera keeps only its frame-0 key.
    void ClearAnimation();

    // ---- depth order --------------------------------------------------------------
    // The depth list := the stacking order, then DepthSort.
    void RebuildDepthList();
    // Computes every top-level layer's depth (groups and bone layers sort
    // their children) and, with depth sorting on, re-orders the depth list
    // farthest first; camera-immune layers keep their places.
    void DepthSort();
    // The viewer and view direction of depth sorting: the current slot's
    // outside view when on, else the camera.
    void DepthViewer(KW_Vector3* eye, KW_Vector3* direction) const;

    // ---- styles -------------------------------------------------------------------
    int CountStyles() const { return fStyles.CountItems(); }
    // Null outside the list.
    T_Style* Style(int i) const;
    T_Style* StyleByName(const char* name) const;
    // Takes ownership.
    void AddStyle(T_Style* style);
    // The four walks visit every top-level layer with a null layer argument,
    // else the given layer's tree.
    bool IsStyleUsed(T_Style* style, TavuLayer* layer = nullptr);
    void ResolveStyles(TavuLayer* layer = nullptr);
    void RenameStyle(const char* oldName, const char* newName, TavuLayer* layer = nullptr);
    // With a null layer the style also leaves the list (the caller owns it
    // again).
    void DeleteStyle(T_Style* style, TavuLayer* layer = nullptr);

    // ---- outside views -------------------------------------------------------------
    void SelectOutsideView(KW_View* view);
    bool IsOutsideViewEnabled() const;
    void EnableOutsideView(bool on);
    void SetOutsideView(float angleX, float angleY, float distance);
    // The current slot's orbit (null outputs are skipped) and whether it is on.
    bool GetOutsideView(float* angleX, float* angleY, float* distance, KW_Vector3* target) const;
    void GetOutsideViewMatrix(KW_Matrix* m) const;
    int CurrentViewSlot() const { return fViewSlot; }

    // ---- undo and redo: defined in tavudoc_undo.cpp -------------------------
    // Records a step for the layer before it is edited: a snapshot of the
    // layer block and the four camera channels. With all 32 slots used the
    // oldest step is dropped; a new step discards the steps that could have
    // been redone. Null empties the history (after deleting layers or
    // moving them into another parent).
    void PrepUndo(TavuLayer* layer);
    bool CanUndo() const;
    bool CanRedo() const;
    // Both restore the slot's layer and the camera from its snapshot and
    // keep the state they replace in the slot, make the layer current and
    // the document dirty. Nothing when CanUndo or CanRedo is false.
    void Undo();
    void Redo();

    // ---- reading and writing: defined in tavudoc_io.cpp -----------------------
    // The members, then ReadDocument on the stream; the caller asks
    // HasReadError and shows the stream's error text when it is set.
    explicit TavuDoc(KW_FileStream* stream);
    // Reads a document text from a file or memory stream into this document
    // (normally a new one): values left out keep their defaults, styles and
    // layers are appended. The outcome is HasReadError and the stream's
    // first error text.
    void ReadDocument(KW_IoStream* stream);
    // Writes the whole document at frame 0 (the current frame comes back
    // afterwards); comment may be null, else a comment and a date line
    // follow the version line. Always 0.
    int WriteDocument(KW_IoStream* stream, const char* comment);
    // Writes the document to its path through a temporary file in the same
    // folder that replaces the old file only when it was written completely
    // (KW_FileReplacement: links followed, owner, group and permissions
    // kept, a file that may not be written refused). 0, or -7 when the file
    // cannot be written, with errno the system's reason (the old file, the
    // dirty flag and the version are then unchanged).
    int Save(const char* comment);

    // ---- the camera (script-visible under these names) -------------------------
    AnimVec3 fCameraTrack;
    AnimVal fCameraZoom;
    AnimVal fCameraRoll;
    AnimVec2 fCameraPanTilt; // x turns the view about the x axis, y about the y axis

private:
    template <class F> void ForEachShape(TavuLayer* layer, F f);

    // ---- the steps of WriteDocument and ReadDocument (tavudoc_io.cpp) ---------
    // A camera channel with its keyword and the case number of a failed read.
    struct CameraChannel {
        const char* keyword;
        AnimChannel* channel;
        int failure;
    };
    // Track, zoom, roll, pan and tilt: the order in which they are written.
    std::array<CameraChannel, 4> CameraChannels();

    void WriteHeaderLines(KW_IoStream* stream, const char* comment) const;
    void WriteStaticValues(KW_IoStream* stream) const;
    void WriteStyles(KW_IoStream* stream) const;
    void WriteCameraChannels(KW_IoStream* stream);
    void WriteLayers(KW_IoStream* stream) const;

    // Each answers an outcome of tavudoc_io.cpp or the number of the
    // failed case of the read-error message.
    // The header, then the keyword loop up to the end of the text.
    int ReadDocumentText(KW_IoStream* stream, int* selected);
    // One keyword of the loop and its values.
    int ReadKeyword(KW_IoStream* stream, const KW_String& token, int* selected);
    int ReadVersion(KW_IoStream* stream);
    int ReadStaticValue(KW_IoStream* stream, const KW_String& token);
    int ReadStyle(KW_IoStream* stream);
    // Appends the layer as AddLayer does, but leaves the depth list
    // unsorted until the whole text is read: ReadDocument sorts it once
    // (re-sorting on every layer made reading n layers cost n squared).
    int ReadLayer(KW_IoStream* stream);
    // The read-error message of the failed case and the read-error flag.
    void FailReading(KW_IoStream* stream, int outcome);
    // The end of the text: the current layer and the styles' links.
    void FinishReading(int selected);
    // Writes the layer block and the four camera channel blocks from the
    // start of the stream.
    void WriteUndoSnapshot(KW_MemStream* stream, TavuLayer* layer);
    // The common core of undo and redo for slot i.
    void RestoreUndoSlot(int i);
    // Slots 1 to 31 move down by one; slot 31 gets the old slot 0's stream
    // and the layer given.
    void DropOldestUndoStep(TavuLayer* newLast);

    KW_String fCurrentTool;
    int fWidth;
    int fHeight;
    int fStartFrame;
    int fEndFrame;
    bool fRangeAndShapeHeld = false;
    float fFps;
    rgb_color fBackColor;
    int fNoiseGrain;
    bool fAllow3D;
    bool fDepthSort;
    bool fDistanceSort;
    bool fDofOn;
    float fDofDistance;
    float fDofRange;
    float fDofBlur;
    float fStereoSeparation;
    bool fExtraSwfFrame;
    KW_Path fSoundtrack;
    KW_Path fSoundtrackAnswer;
    KW_OwnedList<T_Style> fStyles;
    KW_OwnedList<TavuLayer> fLayers; // stacking order
    bool fReadError;
    int fVersion;
    bool fDirty;
    int fCurrentFrame;
    KW_Path fPath;
    KW_String fName;
    TavuLayer* fCurrentLayer;           // not owned
    KW_TypedList<TavuLayer> fDepthList; // drawing order
    bool fLayersUnsorted = false;       // ReadLayer appended layers since the last sort
    std::shared_ptr<ImageCache> fImages = std::make_shared<ImageCache>();
    int fUndoIndex;
    TavuLayer* fUndoLayers[kUndoSlots] = {};
    std::unique_ptr<KW_MemStream> fUndoStreams[kUndoSlots];
    std::unique_ptr<KW_MemStream> fScratchStream;
    KW_View* fCurrentView; // not owned
    int fViewSlot;
    KW_View* fSlotViews[kOutsideViewSlots]; // not owned
    bool fOutsideOn[kOutsideViewSlots];
    float fOrbitAngleX[kOutsideViewSlots];
    float fOrbitAngleY[kOutsideViewSlots];
    float fOrbitDistance[kOutsideViewSlots];
    KW_Vector3 fOrbitTarget[kOutsideViewSlots];
};

#endif
