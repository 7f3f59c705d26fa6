// FreshGlobals: the process-wide services of KW_InitGlobals (fonts, image
// codecs, cursors, sound) made afresh for one test, and left as the test
// found them: made again when they were there before (other tests of the
// same program made them once and keep using them), freed when they were not.
#ifndef TAVU_TESTS_TEST_SUPPORT_GLOBALS_H
#define TAVU_TESTS_TEST_SUPPORT_GLOBALS_H

#include "ui/kw_app.h"

namespace test_support {

class FreshGlobals {
public:
    FreshGlobals() : fWereMade(KW_InterfaceFontSlot(0) != nullptr)
    {
        if (fWereMade)
            KW_FreeGlobals();
        fMade = KW_InitGlobals();
    }
    ~FreshGlobals()
    {
        KW_FreeGlobals();
        if (fWereMade)
            KW_InitGlobals();
    }
    FreshGlobals(const FreshGlobals&) = delete;
    FreshGlobals& operator=(const FreshGlobals&) = delete;

    // Whether KW_InitGlobals succeeded.
    bool Made() const { return fMade; }

private:
    bool fWereMade;
    bool fMade = false;
};

} // namespace test_support

#endif
