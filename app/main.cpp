// Program entry of Tavu.
//
// Without a display the program can still render from the command line
// ("tavu -r <document> ..."); everything else needs one.
#include <cstdio>

#include <malloc.h>

#include "app/tavu.h"
#include "ui/core/kw_cmdline.h"
#include "ui/core/kw_settings_services.h"
#include "ui/kw_app.h"

namespace {

// Freed memory the allocator keeps for reuse before it hands the top of a
// heap back to the system. The default (128 KiB) hands back the working
// memory of every image file written (the writer threads' compression
// state, a quarter of a megabyte), to fault it in again for the next file.
const int kKeptFreeMemory = 64 << 20;

} // namespace

int main(int argc, char** argv)
{
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    // The command-line text is built before GTK removes its own arguments.
    KW_SetCommandLine(argc, argv);
    KW_String arguments(KW_CommandLine());
    const bool rendering = KW_TakeCommandLineToken(arguments) == "-r";

    if (KW_InitToolkit(&argc, &argv, rendering) < 0) {
        std::fputs(kNoDisplayMessage, stderr);
        return 1;
    }
    KW_RecordMainThread();

    // Rendering plays no sound.
    if (!KW_InitGlobals(!rendering)) {
        std::fprintf(stderr, "Tavu: the font engine (FreeType) could not be initialised.\n");
        KW_FreeGlobals();
        return 1;
    }
    const int status = RunApplication();
    KW_FreeGlobals();
    return status;
}
