// The view tree, driven through a pane without a window: routing to the
// deepest view (lowest index first), capture, focus and Tab order, follow
// flags, preferred sizes, drawing through a partly hidden view, and that a
// pane never keeps a pointer to a view that is gone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/kw_graphics.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/kw_layer.h"
#include "ui/kw_view.h"

using namespace kwtest;

namespace {

// A view that records what reaches it and paints itself in one colour.
class Node : public KW_View {
public:
    Node(std::vector<std::string>* log, const char* name, KW_Rect frame, bool focusable = false,
         int follow = 0)
        : KW_View(follow),
          fLog(log),
          fName(name),
          fFocusable(focusable)
    {
        MoveTo(frame.left, frame.top);
        ResizeTo(frame.Width(), frame.Height());
    }

    void Note(const std::string& what, KW_Point p)
    {
        if (fLog != nullptr)
            fLog->push_back(fName + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void MouseDown(KW_Point p, int, int, KW_Message*) override { Note("down", p); }
    void MouseUp(KW_Point p, int, int, KW_Message*) override { Note("up", p); }
    void MouseMoved(KW_Point p, int, KW_Message*) override { Note("move", p); }
    void MouseWheel(float, KW_Point p, int, KW_Message*) override { Note("wheel", p); }
    // Containers pass drops on (the view's own behaviour); leaves take them.
    void FileDropped(const char* path, KW_Point p, int m) override
    {
        if (CountChildren() > 0)
            KW_View::FileDropped(path, p, m);
        else
            Note("drop", p);
    }
    void KeyDown(int key, int) override { keys.push_back(key); }
    bool TakesFocus() override { return fFocusable; }
    void FocusChanged(bool focused) override { focusChanges.push_back(focused); }
    void EnabledChanged(bool enabled) override { enabledChanges.push_back(enabled); }
    void FrameResized(KW_Point oldSize, KW_Point newSize) override
    {
        resizes++;
        KW_View::FrameResized(oldSize, newSize);
    }
    void Draw() override
    {
        KW_Graphics* g = GetGraphics();
        if (g != nullptr) {
            g->SetColor(colour);
            KW_Rect r = Bounds();
            g->FillRect(r);
        }
        KW_View::Draw();
    }

    std::vector<std::string>* fLog;
    std::string fName;
    bool fFocusable;
    std::vector<int> keys;
    std::vector<bool> focusChanges;
    std::vector<bool> enabledChanges;
    int resizes = 0;
    rgb_color colour = MakeColor(0, 0, 0, 255);
};

class TabPane : public KW_Layer {
public:
    TabPane() : KW_Layer(0) {}
    bool UsesTabNavigation() override { return true; }
};

KW_Point PixelOf(KW_Layer& pane, int x, int y)
{
    const uint8_t* p = pane.Image()->PixelAddress(x, y);
    return KW_Point(p[0], p[1]);
}

TEST(ViewTree, PressGoesToTheDeepestViewAndTheLowestIndexButHigherIndicesPaintOnTop)
{
    std::vector<std::string> log;
    KW_Layer pane(0);
    pane.ResizeTo(120, 120);
    Node* root = new Node(&log, "root", KW_Rect(0, 0, 119, 119));
    Node* a = new Node(&log, "a", KW_Rect(10, 10, 59, 59));
    Node* b = new Node(&log, "b", KW_Rect(30, 30, 89, 89));
    Node* deep = new Node(&log, "deep", KW_Rect(5, 5, 24, 24));
    a->colour = MakeColor(10, 0, 0, 255);
    b->colour = MakeColor(20, 0, 0, 255);
    deep->colour = MakeColor(30, 0, 0, 255);
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(deep);
    pane.AddView(root);

    pane.Draw();
    EXPECT_EQ(PixelOf(pane, 40, 40).x, 20); // b painted over a
    EXPECT_EQ(PixelOf(pane, 20, 20).x, 30); // deep inside a

    PaneDown(&pane, 40, 40); // inside both a and b: a, the lower index
    PaneUp(&pane, 40, 40);
    PaneDown(&pane, 20, 20); // a's child
    PaneUp(&pane, 20, 20);
    PaneDown(&pane, 100, 100); // no child there: the root itself
    PaneUp(&pane, 100, 100);
    const std::vector<std::string> expected = {"a down 30,30", "a up 30,30",        "deep down 5,5",
                                               "deep up 5,5",  "root down 100,100", "root up 100,100"};
    EXPECT_EQ(log, expected);

    // Drops and the wheel take the same route.
    log.clear();
    pane.FileDropped("/x", KW_Point(20, 20), 0);
    pane.FileDropped("/x", KW_Point(100, 100), 0); // over no child: nobody
    KW_Message m;
    pane.MouseWheel(1.0f, KW_Point(40, 40), 0, &m);
    EXPECT_EQ(log, (std::vector<std::string>{"deep drop 5,5", "a wheel 30,30"}));
}

TEST(ViewTree, CaptureHoldsUntilTheLastButtonComesUp)
{
    std::vector<std::string> log;
    KW_Layer pane(0);
    pane.ResizeTo(200, 100);
    Node* root = new Node(&log, "root", KW_Rect(0, 0, 199, 99));
    Node* left = new Node(&log, "left", KW_Rect(10, 10, 49, 49));
    Node* right = new Node(&log, "right", KW_Rect(100, 10, 149, 49));
    root->AddChild(left);
    root->AddChild(right);
    pane.AddView(root);
    KW_Message m;

    root->DispatchMouseDown(KW_Point(20, 20), MOUSE_LEFT, 0, &m);
    root->DispatchMouseMoved(KW_Point(5, 0), 0, &m);                // outside left: still left's
    root->DispatchMouseMoved(KW_Point(120, 20), 0, &m);             // over right: still left's
    root->DispatchMouseDown(KW_Point(120, 20), MOUSE_RIGHT, 0, &m); // keeps the first target
    root->DispatchMouseUp(KW_Point(120, 20), MOUSE_LEFT, 0, &m);
    EXPECT_TRUE(root->IsMouseDown(MOUSE_RIGHT));
    EXPECT_TRUE(left->IsMouseDown(0));
    root->DispatchMouseUp(KW_Point(120, 20), MOUSE_RIGHT, 0, &m); // the last one: target forgotten
    EXPECT_FALSE(root->IsMouseDown(0));
    root->DispatchMouseMoved(KW_Point(120, 20), 0, &m); // now right's
    const std::vector<std::string> expected = {"left down 10,10",  "left move -5,-10", "left move 110,10",
                                               "left down 110,10", "left up 110,10",   "left up 110,10",
                                               "right move 20,10"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(pane.HoverView(), right);
}

TEST(ViewTree, FocusFollowsPressesOnViewsThatTakeIt)
{
    KW_Layer pane(0);
    pane.ResizeTo(200, 100);
    Node* root = new Node(nullptr, "root", KW_Rect(0, 0, 199, 99));
    Node* field = new Node(nullptr, "field", KW_Rect(0, 0, 49, 19), true);
    Node* label = new Node(nullptr, "label", KW_Rect(0, 30, 49, 49), false);
    Node* disabled = new Node(nullptr, "disabled", KW_Rect(60, 0, 99, 19), true);
    for (Node* n : {field, label, disabled})
        root->AddChild(n);
    pane.AddView(root);
    disabled->Enable(false);

    PaneDown(&pane, 5, 5);
    PaneUp(&pane, 5, 5);
    EXPECT_EQ(pane.FocusView(), field);
    EXPECT_EQ(KW_Layer::ProcessFocusView(), field);
    EXPECT_EQ(field->focusChanges, std::vector<bool>{true});

    PaneDown(&pane, 5, 35); // a label leaves the focus where it was
    PaneUp(&pane, 5, 35);
    EXPECT_EQ(pane.FocusView(), field);

    PaneDown(&pane, 70, 5); // a disabled field takes the focus away and keeps none
    PaneUp(&pane, 70, 5);
    EXPECT_EQ(pane.FocusView(), nullptr);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(disabled->IsFocused());
    EXPECT_EQ(KW_Layer::ProcessFocusView(), nullptr);
    EXPECT_EQ(field->focusChanges, (std::vector<bool>{true, false}));

    // Keys go to the focus view only; neither parents nor children see them.
    pane.SetFocus(field);
    pane.KeyDown('k', 0);
    EXPECT_EQ(field->keys, std::vector<int>{'k'});
    EXPECT_TRUE(root->keys.empty());
}

TEST(ViewTree, TabOrderWalksTheTreeAndWraps)
{
    TabPane pane;
    pane.ResizeTo(200, 200);
    // first: [f1, group: [f2, (not focusable), f3]], second: [f4]
    Node* first = new Node(nullptr, "first", KW_Rect(0, 0, 99, 99));
    Node* f1 = new Node(nullptr, "f1", KW_Rect(0, 0, 9, 9), true);
    Node* group = new Node(nullptr, "group", KW_Rect(0, 20, 99, 79));
    Node* f2 = new Node(nullptr, "f2", KW_Rect(0, 0, 9, 9), true);
    Node* plain = new Node(nullptr, "plain", KW_Rect(0, 10, 9, 19));
    Node* f3 = new Node(nullptr, "f3", KW_Rect(0, 20, 9, 29), true);
    Node* second = new Node(nullptr, "second", KW_Rect(100, 0, 199, 99));
    Node* f4 = new Node(nullptr, "f4", KW_Rect(0, 0, 9, 9), true);
    first->AddChild(f1);
    first->AddChild(group);
    group->AddChild(f2);
    group->AddChild(plain);
    group->AddChild(f3);
    second->AddChild(f4);
    pane.AddView(first);
    pane.AddView(second);

    // NextFocusable on its own: no focus inside starts at the first child
    // (backward: the last); a focused child starts one further.
    EXPECT_EQ(group->NextFocusable(false), f2);
    EXPECT_EQ(group->NextFocusable(true), f3);

    std::vector<KW_View*> order;
    for (int i = 0; i < 5; i++) {
        pane.KeyDown(KEY_TAB, 0);
        order.push_back(pane.FocusView());
    }
    EXPECT_EQ(order, (std::vector<KW_View*>{f1, f2, f3, f4, f1}));
    order.clear();
    for (int i = 0; i < 3; i++) {
        pane.KeyDown(KEY_TAB, MOD_SHIFT);
        order.push_back(pane.FocusView());
    }
    EXPECT_EQ(order, (std::vector<KW_View*>{f4, f3, f2}));
    EXPECT_TRUE(f2->IsFocused());
    EXPECT_FALSE(f3->IsFocused());
    EXPECT_EQ(group->NextFocusable(false), f3);

    // A disabled field is skipped.
    f3->Enable(false);
    pane.KeyDown(KEY_TAB, 0);
    EXPECT_EQ(pane.FocusView(), f4);
    EXPECT_TRUE(f2->keys.empty() && f4->keys.empty()); // Tab itself reached no view
}

TEST(ViewTree, DisablingASubtreeTakesTheFocusAndTellsEveryView)
{
    KW_Layer pane(0);
    Node* root = new Node(nullptr, "root", KW_Rect(0, 0, 31, 31));
    Node* mid = new Node(nullptr, "mid", KW_Rect(0, 0, 19, 19));
    Node* leaf = new Node(nullptr, "leaf", KW_Rect(0, 0, 9, 9), true);
    Node* other = new Node(nullptr, "other", KW_Rect(20, 20, 29, 29));
    root->AddChild(mid);
    root->AddChild(other);
    mid->AddChild(leaf);
    pane.AddView(root);
    pane.SetFocus(leaf);
    ASSERT_TRUE(root->HasFocusInside());

    root->Enable(false);
    EXPECT_FALSE(leaf->IsFocused());
    EXPECT_EQ(pane.FocusView(), nullptr);
    for (Node* n : {root, mid, leaf, other})
        EXPECT_EQ(n->enabledChanges, std::vector<bool>{false}) << n->fName;
    EXPECT_FALSE(leaf->IsEnabled());
    root->Enable(false); // told again even without a change
    EXPECT_EQ(other->enabledChanges.size(), 2u);
}

TEST(ViewTree, ChildrenFollowTheirParentsSize)
{
    struct Case {
        int flags;
        KW_Rect expected; // from 10, 10, 29, 29 when the parent grows by 10 x 10
    };
    const Case cases[] = {
        {0, KW_Rect(10, 10, 29, 29)},
        {FOLLOW_LEFT, KW_Rect(10, 10, 29, 29)},
        {FOLLOW_RIGHT, KW_Rect(20, 10, 39, 29)},
        {FOLLOW_LEFT | FOLLOW_RIGHT, KW_Rect(10, 10, 39, 29)},
        {FOLLOW_BOTTOM, KW_Rect(10, 20, 29, 39)},
        {FOLLOW_TOP | FOLLOW_BOTTOM, KW_Rect(10, 10, 29, 39)},
        {15, KW_Rect(10, 10, 39, 39)},
    };
    for (const Case& c : cases) {
        Node parent(nullptr, "parent", KW_Rect(0, 0, 99, 99));
        Node* child = new Node(nullptr, "child", KW_Rect(10, 10, 29, 29), false, c.flags);
        Node* grandchild = new Node(nullptr, "grandchild", KW_Rect(0, 0, 4, 4));
        parent.AddChild(child);
        child->AddChild(grandchild);
        child->resizes = grandchild->resizes = 0;
        parent.ResizeTo(110, 110);
        EXPECT_EQ(Str(child->Frame()), Str(c.expected)) << "flags " << c.flags;
        // Resizing travels down the whole subtree, also without a change.
        EXPECT_EQ(child->resizes, 1);
        EXPECT_EQ(grandchild->resizes, 1);
        parent.ResizeTo(110, 110);
        EXPECT_EQ(grandchild->resizes, 2);
    }
}

TEST(ViewTree, PreferredSizesAndSizingToThem)
{
    KW_View view(0);
    EXPECT_EQ(Str(view.Frame()), Str(KW_Rect(0, 0, 31, 31)));
    EXPECT_EQ(Str(view.PreferredSize()), Str(KW_Point(-1, -1)));
    view.ResizeTo(40, 20); // the first size is the preferred one
    view.ResizeTo(50, 30);
    EXPECT_EQ(Str(view.PreferredSize()), Str(KW_Point(40, 20)));
    view.ResetPreferredSize(60, 10);
    EXPECT_EQ(Str(view.PreferredSize()), Str(KW_Point(60, 10)));
    EXPECT_EQ(Str(view.Size()), Str(KW_Point(60, 10)));

    // One child: moved to 0, 0 and both take its preferred size.
    KW_View one(0);
    KW_View* only = new KW_View(0);
    only->MoveTo(5, 5);
    only->ResizeTo(30, 12);
    only->ResizeTo(3, 3);
    one.AddChild(only);
    one.SizeToPreferred();
    EXPECT_EQ(Str(only->Frame()), Str(KW_Rect(0, 0, 29, 11)));
    EXPECT_EQ(Str(one.Size()), Str(KW_Point(30, 12)));

    // Two children are sized, the view itself is not.
    KW_View two(0);
    two.ResizeTo(77, 66);
    KW_View* a = new KW_View(0);
    KW_View* b = new KW_View(0);
    a->ResizeTo(10, 10);
    a->ResizeTo(4, 4);
    b->SetPreferredSize(8, 9);
    two.AddChild(a);
    two.AddChild(b);
    two.SizeToPreferred();
    EXPECT_EQ(Str(a->Size()), Str(KW_Point(10, 10)));
    EXPECT_EQ(Str(b->Size()), Str(KW_Point(8, 9)));
    EXPECT_EQ(Str(two.Size()), Str(KW_Point(77, 66)));
}

TEST(ViewTree, APartlyHiddenViewDrawsAtItsOwnCoordinates)
{
    KW_Layer pane(0);
    pane.ResizeTo(60, 60);
    pane.Image()->Fill(MakeColor(0, 0, 0, 255));
    Node* parent = new Node(nullptr, "parent", KW_Rect(0, 10, 39, 49));
    Node* child = new Node(nullptr, "child", KW_Rect(5, -10, 24, 9)); // top half above the parent
    parent->AddChild(child);
    pane.AddView(parent);

    KW_Rect visible = child->Bounds();
    ASSERT_TRUE(child->ClipToVisible(visible));
    EXPECT_EQ(Str(visible), Str(KW_Rect(5, 10, 24, 19))); // pane coordinates
    EXPECT_EQ(Str(child->FrameInLayer()), Str(KW_Rect(5, 0, 24, 19)));
    KW_BitmapInfo* bits = child->Bitmap();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->height, 10);

    KW_Graphics* g = child->GetGraphics();
    ASSERT_NE(g, nullptr);
    g->SetColor(200, 0, 0, 255);
    KW_Rect lowerRows(0, 12, 19, 13); // own rows 12, 13: pane rows 12, 13
    g->FillRect(lowerRows);
    EXPECT_EQ(PixelOf(pane, 10, 12).x, 200);
    EXPECT_EQ(PixelOf(pane, 10, 13).x, 200);
    EXPECT_EQ(PixelOf(pane, 10, 11).x, 0);
    EXPECT_EQ(PixelOf(pane, 10, 14).x, 0);

    // Wholly hidden: nothing to draw into.
    child->MoveTo(5, -30);
    EXPECT_EQ(child->Bitmap(), nullptr);
    EXPECT_EQ(child->GetGraphics(), nullptr);

    // Conversions.
    child->MoveTo(5, 5);
    KW_Point p(1, 2);
    child->ConvertToLayer(p);
    EXPECT_EQ(Str(p), Str(KW_Point(6, 17)));
    child->ConvertFromLayer(p);
    EXPECT_EQ(Str(p), Str(KW_Point(1, 2)));
    KW_View loose(0);
    loose.ConvertToLayer(p); // in no pane: unchanged
    EXPECT_EQ(Str(p), Str(KW_Point(1, 2)));
    EXPECT_EQ(loose.Layer(), nullptr);
    EXPECT_FALSE(loose.Lock(0));
}

TEST(ViewTree, MessagesClimbTheTreeToThePane)
{
    class Catcher : public KW_Layer {
    public:
        Catcher() : KW_Layer(0) {}
        void HandleMessage(KW_Message* m) override { codes.push_back(m->fWhat); }
        std::vector<int> codes;
    };
    Catcher pane;
    KW_View* top = new KW_View(0);
    KW_View* mid = new KW_View(0);
    KW_View* leaf = new KW_View(0);
    top->AddChild(mid);
    mid->AddChild(leaf);
    pane.AddView(top);
    leaf->PostMessage(42);
    EXPECT_EQ(pane.codes, std::vector<int>{42});
    KW_View alone(0);
    alone.PostMessage(7); // dropped
    EXPECT_EQ(pane.codes.size(), 1u);
}

// Deleting parts of the tree in the middle of a drag: the pane must not keep
// a capture, hover or focus pointer to a view that is gone (AddressSanitizer
// builds turn any later use into a failure).
TEST(ViewTree, SubtreesDeletedMidDragLeaveNoPointersBehind)
{
    TabPane pane;
    pane.ResizeTo(200, 200);
    Node* root = new Node(nullptr, "root", KW_Rect(0, 0, 199, 199));
    Node* box = new Node(nullptr, "box", KW_Rect(10, 10, 109, 109));
    Node* field = new Node(nullptr, "field", KW_Rect(10, 10, 49, 29), true);
    Node* keep = new Node(nullptr, "keep", KW_Rect(150, 150, 179, 179), true);
    box->AddChild(field);
    root->AddChild(box);
    root->AddChild(keep);
    pane.AddView(root);

    PaneDown(&pane, 30, 25); // field: focus and the press
    PaneMove(&pane, 35, 27); // dragging over it: hover
    ASSERT_EQ(pane.FocusView(), field);
    ASSERT_EQ(pane.HoverView(), field);
    ASSERT_EQ(pane.CaptureView(), root);

    // The box goes while the button is still down.
    root->RemoveChild(box);
    delete box;
    EXPECT_EQ(pane.FocusView(), nullptr);
    EXPECT_EQ(pane.HoverView(), nullptr);
    EXPECT_EQ(KW_Layer::ProcessFocusView(), nullptr);

    // The rest of the drag, keys, Tab and a new press all still work.
    PaneMove(&pane, 40, 30);
    PaneMove(&pane, 160, 160);
    PaneUp(&pane, 160, 160);
    pane.KeyDown('x', 0);
    pane.KeyDown(KEY_TAB, 0);
    EXPECT_EQ(pane.FocusView(), keep);
    PaneMove(&pane, 20, 20);
    PaneDown(&pane, 160, 160);

    // A whole top-level tree removed from the pane mid-drag, while a view
    // deep inside it is the hover view.
    Node* second = new Node(nullptr, "second", KW_Rect(0, 0, 59, 59));
    Node* inner = new Node(nullptr, "inner", KW_Rect(0, 0, 29, 29));
    Node* innermost = new Node(nullptr, "innermost", KW_Rect(0, 0, 9, 9), true);
    inner->AddChild(innermost);
    second->AddChild(inner);
    TabPane other;
    other.ResizeTo(100, 100);
    other.AddView(second);
    PaneDown(&other, 5, 5);
    PaneMove(&other, 6, 6);
    ASSERT_EQ(other.HoverView(), innermost);
    other.RemoveView(second);
    delete second;
    EXPECT_EQ(other.HoverView(), nullptr);
    EXPECT_EQ(other.FocusView(), nullptr);
    EXPECT_EQ(other.CaptureView(), nullptr);
    PaneMove(&other, 7, 7);
    PaneUp(&other, 7, 7);
    other.KeyDown(KEY_TAB, 0);
    other.SetHoverView(nullptr);
}

} // namespace
