// Shared helpers of the export window tests: the toolkit, fonts and codecs
// once per process, a small moving-square document, running the main loop
// with the GDK lock let go while it waits (so that render workers can post
// progress), and reading the files of a folder.
#ifndef TAVU_TESTS_APP_DISPLAY_EXPORT_TEST_SUPPORT_H
#define TAVU_TESTS_APP_DISPLAY_EXPORT_TEST_SUPPORT_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "app/dialogs/animdlog.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"

namespace export_test {

using test_support::FolderEntries;
using test_support::TempFolder;

// The toolkit, the interface fonts and the image codecs, and the export
// dialog's remembered state as at program start.
class ExportTest : public ::testing::Test {
protected:
    // It shows windows (see DisplayLock).
    const kwtest::DisplayLock shown{kwtest::DisplayLock::kShared};

    void SetUp() override
    {
        if (!kwtest::EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        kwtest::EnsureInterfaceFonts();
        if (CountImageWriters() == 0)
            InitImageCodecs();
        gLastExportSettings = RenderSettings();
        gLastExportDocument = nullptr;
        gExportEndFollowsDocument = false;
        gLastExportFormatItem = 0;
    }
};

// A render window (export or batch) whose question before a running render
// is stopped is answered by the test.
template <class Window> class AnsweringWindow : public Window {
public:
    using Window::Window;
    bool answer = false;
    int asked = 0;

protected:
    bool AskToStop() override
    {
        asked++;
        return answer;
    }
};

// A document of the size with one red square that moves right by 2 pixels
// a frame over frames 1..end, so that every frame differs.
inline std::unique_ptr<TavuDoc> MovingSquareDoc(int width, int height, int end)
{
    auto doc = render_test::NewDoc(width, height);
    doc->SetStartFrame(1);
    doc->SetEndFrame(end);
    MeshLayer* layer = render_test::AddSquareLayer(doc.get(), nullptr, 0.0f, 0.0f, 0.2f,
                                                   render_test::Rgba(200, 30, 30, 255));
    layer->fTranslation.SetValue(1, KW_Vector3(-0.5f, 0.0f, 0.0f));
    layer->fTranslation.SetValue(end, KW_Vector3(0.5f, 0.1f, 0.0f));
    return doc;
}

// Runs the main loop until pred holds or the time is up, letting go of the
// GDK lock while it sleeps; true when it holds.
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        kwtest::GdkReleased released;
        g_usleep(2000);
    }
}

inline void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back((uint8_t)c);
        std::fclose(f);
    }
    return bytes;
}

} // namespace export_test

#endif
