// SwitchLayer: a bone layer that shows one child at a time, chosen by an
// animated switch key (layer type 5): at each key, the name of the child to
// show. The first child of that name is shown; when no child has it, the
// last child. In the editing view a child that is, or contains, the current
// layer is shown instead, so that the user sees the layer being edited.
//
// Keys can also come from a switch data file: a text file whose first line
// is "TavuSwitch1" and whose further lines are a frame number and a child
// name. With interpolation on, the points of the shown vector child are
// blended toward those of the vector child named by the next key.
//
// Sources: switchlayer.cpp (keys, data files, the layer block, channel
// groups, evaluation), switchlayer_render.cpp (editing-view drawing and the
// render item).
#ifndef TAVU_LIB_TAVU_SWITCHLAYER_H
#define TAVU_LIB_TAVU_SWITCHLAYER_H

#include "foundation/kw_path.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/bonelayer.h"

class SwitchLayer : public BoneLayer {
public:
    // The first line of a switch data file.
    static constexpr const char* kSwitchFileHeader = "TavuSwitch1";

    // The bone layer part, no data file, one empty key at frame 0,
    // interpolation off.
    SwitchLayer();
    ~SwitchLayer() override;

    int LayerType() const override;
    // The layer block: the generic values, "expanded", the data file, the
    // interpolation flag, the switch keys, the skeleton and the children.
    // The data file named in the block is loaded while it is read; the
    // stored keys, read after it, replace what it gave.
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    // The switch keys, then the bone layer (bones, the layer, the children),
    // then, with interpolation on and the frame above 0, the blend of the two
    // vector children around the frame.
    void SetCurFrame(int frame) override;
    // Editing view (switchlayer_render.cpp): only the shown child is drawn.
    void Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
              RenderSettings* settings) override;
    // One item: the child chosen by the keys alone.
    int CountRenderItems() override;
    void RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* work, int item,
                    RenderSettings* settings) override;
    // The switch keys' group first, then the bone layer's groups.
    int CountChannelGroups() override;
    void DescribeChannelGroup(int group, ChannelGroupInfo* out) override;
    AnimChannel* Channel(int group, int sub, TavuDoc* doc) override;

    // The child name keyed at the frame.
    const char* GetValue(int frame);
    // Keys the name at the frame and re-evaluates the layer at its frame.
    void SetValue(int frame, const char* name);
    AnimString* SwitchValues() { return &fSwitchValues; }
    bool InterpMode() const { return fSwitchInterpolation; }
    void SetInterpMode(bool on) { fSwitchInterpolation = on; }
    // Sets the data file and loads it (LoadSwitchData).
    void SetSourceFile(const char* path);
    const char* SourceFile() const { return fSwitchData.Text(); }

    // The child the keys name at the current frame: the first of that name,
    // else the last child; null without children. With an editing-view
    // current layer, a child that is it or contains it wins.
    TavuLayer* ShownChild(TavuLayer* currentLayer = nullptr);

private:
    // Loads the data file: with a path, every key but frame 0's is removed;
    // a file that cannot be opened or does not start with the header line
    // leaves it so. Otherwise each "frame name" line keys the name, and the
    // layer is re-evaluated at its frame.
    void LoadSwitchData();
    // Moves the points of the last vector child named by the key before the
    // frame toward those of the last one named by the key after it.
    void BlendVectorChildren(int frame);

    KW_Path fSwitchData;
    bool fSwitchInterpolation = false;
    AnimString fSwitchValues;
};

#endif
