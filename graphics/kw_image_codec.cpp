// The image codec registry, LoadImage and SaveImage.
#include "graphics/kw_image_codec.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_namedfile.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_path.h"
#include "foundation/kw_result.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_jpeg.h"
#include "graphics/kw_png.h"

// Zero-initialised, so moduleCount is 0 and every lookup finds nothing until InitImageCodecs runs.
ImageCodecTable ImageCodecRegistry = {};
// The four writer indexes are set only by RegisterModule, for writers whose extension matches
// exactly; FreeImageCodecs leaves them as they were.
int JpegWriterIndex = -1;
int BmpWriterIndex = -1;
int TargaWriterIndex = -1;
int PngWriterIndex = -1;
int PsdFormatIndex = 4096;
KW_String ImageFilePatterns;

namespace {

// Larger image files are not read (a document may name any path).
const int64_t kMaxImageFileBytes = 512 * 1024 * 1024;

// Copies text into a fixed field: null becomes "", and anything longer than size - 1 characters is
// cut there and still terminated.
void CopyText(char* out, size_t size, const char* text)
{
    if (!text)
        text = "";
    strncpy(out, text, size - 1);
    out[size - 1] = 0;
}

// memset runs before setOperations, so any operation the module does not set, such as writeStream,
// stays null for the callers that test it. When the table is full, the module is dropped and
// globalWriter does not advance.
void RegisterModule(void (*setOperations)(ImageCodecModule*), int* globalWriter)
{
    if (ImageCodecRegistry.moduleCount >= kImageCodecMaxModules)
        return;
    ImageCodecModule& m = ImageCodecRegistry.modules[ImageCodecRegistry.moduleCount];
    memset(&m, 0, sizeof m);
    setOperations(&m);

    // Counts are clamped to 0..kImageCodecMaxReaders, and the writer count below to its own
    // maximum, so the fixed name arrays are never indexed past their end.
    int readers = m.countReaders();
    if (readers < 0)
        readers = 0;
    if (readers > kImageCodecMaxReaders)
        readers = kImageCodecMaxReaders;
    m.readerCount = readers;
    for (int r = 0; r < readers; r++)
        CopyText(m.readerTypes[r], sizeof m.readerTypes[r], m.readerType(r));

    int writers = m.countWriters();
    if (writers < 0)
        writers = 0;
    if (writers > kImageCodecMaxWriters)
        writers = kImageCodecMaxWriters;
    m.writerCount = writers;
    // globalWriter rises once per registered writer across all modules, giving the numbering that
    // FindWriter walks back down.
    for (int w = 0; w < writers; w++, (*globalWriter)++) {
        CopyText(m.writerNames[w], sizeof m.writerNames[w], m.writerName(w));
        CopyText(m.writerExtensions[w], sizeof m.writerExtensions[w], m.writerExtension(w));
        const char* ext = m.writerExtensions[w];
        if (strcmp(ext, "jpg") == 0)
            JpegWriterIndex = *globalWriter;
        else if (strcmp(ext, "bmp") == 0)
            BmpWriterIndex = *globalWriter;
        else if (strcmp(ext, "tga") == 0)
            TargaWriterIndex = *globalWriter;
        else if (strcmp(ext, "png") == 0)
            PngWriterIndex = *globalWriter;
    }
    ImageCodecRegistry.moduleCount++;
}

// The module and local index of a global writer index; false when none.
bool FindWriter(int writer, ImageCodecModule** module, int* local)
{
    // Subtracts each module's writerCount until the index falls inside one. With three writers in
    // the first module and one in the second, writer 3 becomes local 0 of the second; writer 4
    // runs past both and returns false.
    if (writer < 0)
        return false;
    for (int i = 0; i < ImageCodecRegistry.moduleCount; i++) {
        ImageCodecModule& m = ImageCodecRegistry.modules[i];
        if (writer < m.writerCount) {
            *module = &m;
            *local = writer;
            return true;
        }
        writer -= m.writerCount;
    }
    return false;
}

// The lower-cased text after the last '.' of the path, or "" without one.
void ExtensionOf(const char* path, char* out, size_t size)
{
    // For "photo.JPG" this yields "jpg"; a path without a '.' leaves out as "". Text beyond size -
    // 1 characters is cut.
    out[0] = 0;
    const char* dot = path ? strrchr(path, '.') : nullptr;
    if (!dot)
        return;
    size_t i = 0;
    for (const char* p = dot + 1; *p && i + 1 < size; p++, i++)
        out[i] = (char)tolower((unsigned char)*p);
    out[i] = 0;
}

// Rounds half away from zero and clamps to lo..hi.
int RoundClamp(float v, int lo, int hi)
{
    const int r = KW_RoundHalfAway(v);
    return r < lo ? lo : (r > hi ? hi : r);
}

// The longer side becomes maxSize and the other keeps the ratio. For 4000x3000 and maxSize 1000
// the result is 1000x750. A square takes the else branch and gives maxSize by maxSize. The clamp
// to 1 keeps 10000x1 at 100x1 instead of 100x0.
void ShrunkSize(int width, int height, int maxSize, int* newWidth, int* newHeight)
{
    if (width > height) {
        *newWidth = maxSize;
        *newHeight = RoundClamp((float)height / (float)width * (float)maxSize, 1, maxSize);
    } else {
        *newHeight = maxSize;
        *newWidth = RoundClamp((float)width / (float)height * (float)maxSize, 1, maxSize);
    }
}

// Finds the reader, opens the file and decodes it into the image at the
// size the reader delivers.
int ReadImageFile(const char* path, KW_BaseImage* image, int maxSize)
{
    if (!image)
        return KW_BAD_ARGUMENT;
    // The reader is chosen by the MIME type KW_Path reports for the path, not by its extension.
    // The first module and reader whose type matches exactly wins, and the outer loop stops once
    // one is found.
    KW_Path filePath(path ? path : "");
    const KW_String mime = filePath.MimeType();
    ImageCodecModule* module = nullptr;
    int reader = -1;
    for (int i = 0; i < ImageCodecRegistry.moduleCount && !module; i++) {
        ImageCodecModule& m = ImageCodecRegistry.modules[i];
        for (int r = 0; r < m.readerCount; r++) {
            if (strcmp(m.readerTypes[r], mime.Text()) == 0) {
                module = &m;
                reader = r;
                break;
            }
        }
    }
    if (!module)
        return KW_NO_CODEC;

    // The readers open the file by name; only an ordinary file of a
    // sensible size gets that far.
    const KW_NamedFileStatus status = KW_CheckNamedFile(path, kMaxImageFileBytes);
    if (status != KW_NamedFileStatus::kOpened) {
        KW_ReportRefusedFile("Image", path, status);
        return KW_CANNOT_OPEN;
    }
    void* handle = nullptr;
    int width = 0, height = 0;
    bool hasAlpha = false;
    if (!module->open(reader, path, maxSize, &handle, &width, &height, &hasAlpha))
        return KW_CANNOT_OPEN;
    // An image that is already 32-bit at the delivered size is reused as it is and not cleared.
    if (!(image->IsValid() && image->Depth() == 32 && image->Width() == width && image->Height() == height)) {
        image->Allocate(width, height, 32);
        if (!image->IsValid()) {
            // readRows will not be called on this path, so abort is the call that releases the
            // handle.
            module->abort(reader, handle);
            return -1;
        }
        // A reader that stops early (a truncated PNG) leaves the rest of a
        // new image transparent black rather than stale memory.
        memset(image->Bits(), 0, (size_t)image->BytesPerRow() * image->Height());
    }
    // readRows releases the handle whether it succeeds or fails, so nothing is left to free here.
    if (!module->readRows(reader, handle, image->BitmapInfo()))
        return -5;
    return 0;
}

} // namespace

// Zeroing each entry clears its counts, copied texts and operation pointers.
void FreeImageCodecs()
{
    for (int i = 0; i < ImageCodecRegistry.moduleCount; i++)
        memset(&ImageCodecRegistry.modules[i], 0, sizeof(ImageCodecModule));
    ImageCodecRegistry.moduleCount = 0;
}

void InitImageCodecs()
{
    // Rebuilding starts from an empty table, so calling InitImageCodecs twice does not register
    // the modules twice.
    FreeImageCodecs();
    int globalWriter = 0;
    RegisterModule(JpegCodecSetOperations, &globalWriter);
    RegisterModule(PngCodecSetOperations, &globalWriter);
    PsdFormatIndex = 4096;

    // The pattern list holds each reader's extension in registration order, and "*.jpeg" is always
    // appended last.
    ImageFilePatterns.Set("");
    for (int i = 0; i < ImageCodecRegistry.moduleCount; i++) {
        ImageCodecModule& m = ImageCodecRegistry.modules[i];
        for (int r = 0; r < m.readerCount; r++) {
            if (!ImageFilePatterns.IsEmpty())
                ImageFilePatterns.Append(";");
            ImageFilePatterns.Append("*.");
            ImageFilePatterns.Append(m.readerExtension(r));
        }
    }
    if (!ImageFilePatterns.IsEmpty())
        ImageFilePatterns.Append(";");
    ImageFilePatterns.Append("*.jpeg");
}

int LoadImage(const char* path, KW_BaseImage* image, int maxSize)
{
    const int result = ReadImageFile(path, image, maxSize);
    if (result != 0)
        return result;
    const int width = image->Width();
    const int height = image->Height();
    // maxSize also goes to the reader's open, which may already deliver a smaller size; shrinking
    // runs only when a side is still larger than maxSize. The smooth scaled blit needs a separate
    // destination, so the result goes into temp, then image is reallocated at the new size and
    // temp is copied back.
    if (maxSize >= 1 && (width > maxSize || height > maxSize)) {
        int newWidth = 0, newHeight = 0;
        ShrunkSize(width, height, maxSize, &newWidth, &newHeight);
        KW_BaseImage temp;
        if (temp.Allocate(newWidth, newHeight, 32) != 0) {
            image->Free();
            return -1;
        }
        BitmapBlitScaled(image->BitmapInfo(), temp.BitmapInfo(), 0, 0, newWidth, newHeight, true);
        if (image->Allocate(newWidth, newHeight, 32) != 0)
            return -1;
        BitmapBlit(temp.BitmapInfo(), image->BitmapInfo(), 0, 0);
    }
    return 0;
}

int LoadImageInto(const char* path, KW_BaseImage* target, int maxSize)
{
    if (!target)
        return KW_BAD_ARGUMENT;
    // Reading into temp leaves target untouched whenever the read fails.
    KW_BaseImage temp;
    const int result = ReadImageFile(path, &temp, maxSize);
    if (result != 0)
        return result;
    const int width = temp.Width();
    const int height = temp.Height();
    if (maxSize >= 1 && (width > maxSize || height > maxSize)) {
        int newWidth = 0, newHeight = 0;
        ShrunkSize(width, height, maxSize, &newWidth, &newHeight);
        if (target->Allocate(newWidth, newHeight, 32) != 0)
            return -1;
        // Unlike LoadImage, this scaled blit passes false, the plain variant.
        BitmapBlitScaled(temp.BitmapInfo(), target->BitmapInfo(), 0, 0, newWidth, newHeight, false);
    } else {
        if (target->Allocate(width, height, 32) != 0)
            return -1;
        BitmapBlit(temp.BitmapInfo(), target->BitmapInfo(), 0, 0);
    }
    return 0;
}

int SaveImage(const char* path, KW_BaseImage* image, int writer, int quality)
{
    ImageCodecModule* module = nullptr;
    int local = -1;
    // The writer is resolved before the image is checked, so an unknown writer answers -8 even
    // when image is null.
    if (!FindWriter(writer, &module, &local))
        return KW_NO_CODEC;
    if (!image)
        return KW_BAD_ARGUMENT;
    KW_BitmapInfo info = *image->BitmapInfo();
    // The writers replace the file whole (errno keeps their reason).
    if (!module->write(local, path, &info, false, quality))
        return KW_WRITE_FAILED;

    // Only after a successful write is the file tagged with a MIME type taken from the writer's
    // name; any other name leaves the file untagged.
    const char* name = module->writerNames[local];
    const char* mime = nullptr;
    if (strcmp(name, "JPEG") == 0)
        mime = "image/jpeg";
    else if (strcmp(name, "BMP") == 0)
        mime = "image/x-bmp";
    else if (strcmp(name, "Targa") == 0)
        mime = "image/x-targa";
    else if (strcmp(name, "PNG") == 0)
        mime = "image/png";
    else if (strcmp(name, "GIF") == 0)
        mime = "image/gif";
    if (mime) {
        KW_Path filePath(path);
        filePath.SetMimeType(mime);
    }
    return 0;
}

int SaveImageToStream(FILE* file, KW_BaseImage* image, int writer, int quality)
{
    ImageCodecModule* module = nullptr;
    int local = -1;
    // A module that leaves writeStream null counts as having no codec for streams.
    if (!FindWriter(writer, &module, &local) || !module->writeStream)
        return KW_NO_CODEC;
    if (!image || !file)
        return KW_BAD_ARGUMENT;
    KW_BitmapInfo info = *image->BitmapInfo();
    return module->writeStream(local, file, &info, quality) ? 0 : KW_WRITE_FAILED;
}

// The sum is one more than the largest global writer index that FindWriter accepts.
int CountImageWriters()
{
    int count = 0;
    for (int i = 0; i < ImageCodecRegistry.moduleCount; i++)
        count += ImageCodecRegistry.modules[i].writerCount;
    return count;
}

const char* ImageWriterName(int writer)
{
    ImageCodecModule* module = nullptr;
    int local = -1;
    return FindWriter(writer, &module, &local) ? module->writerNames[local] : "";
}

const char* ImageWriterExtension(int writer)
{
    ImageCodecModule* module = nullptr;
    int local = -1;
    return FindWriter(writer, &module, &local) ? module->writerExtensions[local] : "";
}

// Matches by extension, while the load picks its reader by MIME type. Readers whose extension is
// null are skipped, and a path without an extension compares "".
bool CanReadImageFile(const char* path)
{
    char ext[64];
    ExtensionOf(path, ext, sizeof ext);
    for (int i = 0; i < ImageCodecRegistry.moduleCount; i++) {
        ImageCodecModule& m = ImageCodecRegistry.modules[i];
        for (int r = 0; r < m.readerCount; r++) {
            const char* readerExt = m.readerExtension(r);
            if (readerExt && strcmp(readerExt, ext) == 0)
                return true;
        }
    }
    return false;
}

bool CanWriteImageFile(const char* path)
{
    char ext[64];
    ExtensionOf(path, ext, sizeof ext);
    for (int i = 0; i < ImageCodecRegistry.moduleCount; i++) {
        ImageCodecModule& m = ImageCodecRegistry.modules[i];
        for (int w = 0; w < m.writerCount; w++)
            if (strcmp(m.writerExtensions[w], ext) == 0)
                return true;
    }
    return false;
}

// The caller's buffer must hold the fixed texts plus "*.ext;" for every reader.
void ImageOpenFilter(char* buffer)
{
    if (!buffer)
        return;
    strcpy(buffer, "Image Files|");
    bool first = true;
    for (int i = 0; i < ImageCodecRegistry.moduleCount; i++) {
        ImageCodecModule& m = ImageCodecRegistry.modules[i];
        for (int r = 0; r < m.readerCount; r++) {
            if (!first)
                strcat(buffer, ";");
            first = false;
            strcat(buffer, "*.");
            strcat(buffer, m.readerExtension(r));
        }
    }
    strcat(buffer, "|All Files (*.*)|*.*||");
}

void ImageSaveFilter(char* buffer)
{
    if (!buffer)
        return;
    buffer[0] = 0;
    for (int i = 0; i < ImageCodecRegistry.moduleCount; i++) {
        ImageCodecModule& m = ImageCodecRegistry.modules[i];
        for (int w = 0; w < m.writerCount; w++) {
            // The label is the extension upper-cased and cut to seven characters.
            char upper[8];
            const char* ext = m.writerExtensions[w];
            size_t k = 0;
            for (; ext[k] && k + 1 < sizeof upper; k++)
                upper[k] = (char)toupper((unsigned char)ext[k]);
            upper[k] = 0;
            strcat(buffer, upper);
            strcat(buffer, "|*.");
            strcat(buffer, ext);
            strcat(buffer, "|");
        }
    }
    // Each entry ends in "|", so this final one closes the list with "||".
    strcat(buffer, "|");
}
