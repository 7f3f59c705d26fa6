// Shared helpers of the tool window tests: an owner window that logs what
// reaches it, and documents with a small layer tree.
#ifndef TAVU_TESTS_APP_WINDOWS_APP_WINDOW_TEST_SUPPORT_H
#define TAVU_TESTS_APP_WINDOWS_APP_WINDOW_TEST_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/kw_wnd.h"

namespace apptest {

// A plain window that stands in for the main window: it records the codes
// of the messages that reach it.
class LoggingOwner : public KW_Wnd {
public:
    LoggingOwner() : KW_Wnd("owner", KW_Rect(0, 0, 99, 59), false, WINDOW_PLAIN, nullptr) {}
    void HandleMessage(KW_Message* message) override { messages.push_back(message->fWhat); }
    bool Received(int what) const
    {
        for (int m : messages) {
            if (m == what)
                return true;
        }
        return false;
    }
    std::vector<int> messages;
};

inline std::unique_ptr<TavuDoc> NewDoc(int width = 320, int height = 240)
{
    auto doc = std::make_unique<TavuDoc>();
    doc->SetShape(width, height);
    return doc;
}

// A layer of the type, named, given to its parent (or the document's top
// level) as the last child.
inline TavuLayer* AddLayer(TavuDoc* doc, GroupLayer* parent, int type, const char* name)
{
    TavuLayer* layer = TavuLayer::CreateLayer(type);
    layer->SetName(name);
    if (parent != nullptr)
        parent->AddLayer(layer);
    else
        doc->AddLayer(layer);
    return layer;
}

// The names of the top-level layers or a group's children, index 0 first.
inline std::string Children(TavuDoc* doc, GroupLayer* group)
{
    std::string out;
    const int n = group != nullptr ? group->CountLayers() : doc->CountLayers();
    for (int i = 0; i < n; i++) {
        TavuLayer* l = group != nullptr ? group->Layer(i) : doc->Layer(i);
        out += (i > 0 ? " " : "") + std::string(l->Name());
    }
    return out;
}

} // namespace apptest

#endif
