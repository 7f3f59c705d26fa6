// The document's undo history: up to 32 steps, each a text snapshot of one
// layer and the four camera channels taken just before an edit. Undoing
// reads a snapshot back into the same layer object and keeps the state it
// replaces in the slot, so that the step can be redone; redoing does the
// same the other way. The 32 slot streams and the scratch stream are made
// once and reused.
#include <utility>

#include "foundation/kw_memstream.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"

void TavuDoc::WriteUndoSnapshot(KW_MemStream* stream, TavuLayer* layer)
{
    stream->Rewind();
    stream->SetVersion(kFormatVersion);
    layer->Write(stream);
    fCameraTrack.Write(stream, true);
    fCameraZoom.Write(stream, true);
    fCameraRoll.Write(stream, true);
    fCameraPanTilt.Write(stream, true);
}

void TavuDoc::DropOldestUndoStep(TavuLayer* newLast)
{
    std::unique_ptr<KW_MemStream> oldest = std::move(fUndoStreams[0]);
    for (int i = 1; i < kUndoSlots; i++) {
        fUndoLayers[i - 1] = fUndoLayers[i];
        fUndoStreams[i - 1] = std::move(fUndoStreams[i]);
    }
    fUndoLayers[kUndoSlots - 1] = newLast;
    fUndoStreams[kUndoSlots - 1] = std::move(oldest);
}

void TavuDoc::PrepUndo(TavuLayer* layer)
{
    if (!layer) {
        fUndoIndex = 0;
        for (int i = 0; i < kUndoSlots; i++)
            fUndoLayers[i] = nullptr;
        return;
    }
    if (fUndoIndex >= kUndoSlots) {
        DropOldestUndoStep(layer);
        fUndoIndex = kUndoSlots - 1;
    } else {
        fUndoLayers[fUndoIndex] = layer;
        for (int i = fUndoIndex + 1; i < kUndoSlots; i++)
            fUndoLayers[i] = nullptr;
    }
    std::unique_ptr<KW_MemStream>& slot = fUndoStreams[fUndoIndex];
    if (!slot) {
        slot = std::make_unique<KW_MemStream>();
        slot->OpenWrite(KW_MemStream::kDefaultCapacity);
    }
    WriteUndoSnapshot(slot.get(), layer);
    fUndoIndex++;
}

bool TavuDoc::CanUndo() const
{
    return fUndoIndex > 0;
}

bool TavuDoc::CanRedo() const
{
    return fUndoIndex >= 0 && fUndoIndex < kUndoSlots && fUndoStreams[fUndoIndex] && fUndoLayers[fUndoIndex];
}

void TavuDoc::RestoreUndoSlot(int i)
{
    TavuLayer* layer = fUndoLayers[i];
    KW_MemStream* snapshot = fUndoStreams[i].get();
    if (!layer || !snapshot)
        return;
    // The present state goes to the scratch stream, which becomes the
    // slot's stream afterwards.
    WriteUndoSnapshot(fScratchStream.get(), layer);
    const KW_String action(layer->CurrentPose());

    snapshot->Rewind();
    layer->SetCurFrame(0);
    layer->Read(snapshot);
    fCameraTrack.Read(snapshot, false);
    fCameraZoom.Read(snapshot, false);
    fCameraRoll.Read(snapshot, false);
    fCameraPanTilt.Read(snapshot, false);
    if (!action.IsEmpty())
        layer->ActivatePose(action.Text(), false);
    layer->SetCurFrame(fCurrentFrame);

    std::swap(fScratchStream, fUndoStreams[i]);
    fCurrentLayer = layer;
    fDirty = true;
    DepthSort();
}

void TavuDoc::Redo()
{
    if (!CanRedo())
        return;
    const int i = fUndoIndex;
    fUndoIndex = i + 1;
    RestoreUndoSlot(i);
    ResolveStyles(nullptr);
}

void TavuDoc::Undo()
{
    if (!CanUndo())
        return;
    const int n = fUndoIndex;
    TavuLayer* restored = fUndoLayers[n - 1];
    // Steps of layers inside the restored one name objects that the restore
    // replaces: the last older one and the first newer one are found.
    int older = -1;
    int newer = -1;
    if (restored) {
        for (int i = n - 2; i >= 0 && older < 0; i--) {
            if (fUndoLayers[i] && restored->ContainsLayer(fUndoLayers[i]))
                older = i;
        }
        for (int i = n; i < kUndoSlots && newer < 0; i++) {
            if (fUndoLayers[i] && restored->ContainsLayer(fUndoLayers[i]))
                newer = i;
        }
    }
    fUndoIndex = n - 1;
    RestoreUndoSlot(n - 1);
    if (newer >= 0) {
        for (int i = newer; i < kUndoSlots; i++)
            fUndoLayers[i] = nullptr;
    }
    if (older >= 0) {
        for (int k = 0; k <= older; k++) {
            DropOldestUndoStep(nullptr);
            fUndoIndex--;
        }
    }
    ResolveStyles(nullptr);
}
