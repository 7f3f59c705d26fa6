// KW_RadioButton: a round mark with a label beside it (sizes and mouse in
// KW_LabelledMark); one button of a group is set. A group is the radio
// buttons that share a parent view: setting one posts kClearMessage to every
// other child of that parent, on which radio buttons clear themselves (other
// children pass it up like any message they do not take). Sibling radio
// buttons take it directly, also when their messages go to a target.
//
// A release over the button sets it and posts its message (again when it was
// already set); SetValue posts only the clearing message. A button without a
// parent clears nobody. Main thread, under the window lock.
#ifndef TAVU_UI_KW_RADIOBUTTON_H
#define TAVU_UI_KW_RADIOBUTTON_H

#include <cstdint>

#include "ui/kw_labelledmark.h"

class KW_RadioButton : public KW_LabelledMark {
public:
    static constexpr int32_t kClearMessage = -1012;

    KW_RadioButton(const char* label, int message, int followFlags);
    ~KW_RadioButton() override;

    // kClearMessage clears the value and stops; others go up the tree.
    void HandleMessage(KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // Redraws; when set, clears the rest of the group.
    void SetValue(bool value);
    int MarkSize() const { return fMarkSide; }

protected:
    // Sets the button and clears the rest of the group.
    void Released() override;

private:
    void ClearOthers();
};

#endif
