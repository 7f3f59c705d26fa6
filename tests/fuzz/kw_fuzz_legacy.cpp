// Fuzz target: an older document (format versions 8 to 10) converted to
// current document text, and that text read by the document reader, as
// opening an older file does.
#include <cstddef>
#include <cstdint>

#include "foundation/kw_memstream.h"
#include "kw_fuzz_file.h"
#include "legacy_format/legacy_doc.h"
#include "lib_tavu/tavudoc.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwfuzz::InitTempFile("tavu");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kwfuzz::WriteTempFile(data, size);
    KW_MemStream text;
    if (text.OpenWrite(0) != 0 || !ConvertLegacyDocument(kwfuzz::TempPath().c_str(), &text))
        return 0;
    text.Rewind();
    TavuDoc doc;
    doc.ReadDocument(&text);
    return 0;
}
