// Layer scripts that load files into layers on every frame of a render: an
// HSV modifier image, a 3D model, an EPS drawing, a switch data file. A load
// takes its memory inside one native call (an image when the layer is
// drawn), so each binding finds from the file how much the load will take
// and asks first: a hostile load is refused with one line naming the
// binding, the process's memory stays bounded and the render goes on;
// ordinary loads work as before, and scripts outside a layer-script call
// (tools, menus) load anything. The bounds themselves are checked against
// what the loads really take, and against crafted image headers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <malloc.h>
#include <png.h>
#include <sys/stat.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_memoryledger.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_image_size.h"
#include "lib_tavu/loadbounds.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_mesh3d.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/limitedbindings_files.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptlimits.h"
#include "tests/scripting/hostile_script_fixture.h"
#include "tests/test_support/files.h"
#include "tests/test_support/hostile_time.h"
#include "ui/kw_luasandbox.h"

namespace {

constexpr int64_t kMiB = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps freed memory and shadows what it gives:
// the resident memory says nothing of the program's own.
constexpr bool kMeasuresResidentMemory = false;
#else
constexpr bool kMeasuresResidentMemory = true;
#endif

// A field of /proc/self/status in bytes ("VmRSS:", "VmHWM:").
int64_t StatusBytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    return -1;
}

// How far the process's resident memory rose at its highest while f ran:
// the freed heap is handed back first and the peak is reset.
int64_t PeakGrowth(const std::function<void()>& f)
{
    malloc_trim(0);
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const int64_t before = StatusBytes("VmRSS:");
    f();
    return StatusBytes("VmHWM:") - before;
}

std::string Repeat(int n, const std::function<std::string(int)>& line)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += line(i);
    return text;
}

// An opaque PNG whose pixels differ, so that it does not compress away.
void WriteNoisyPng(const std::string& path, int width, int height)
{
    KW_BaseImage image;
    ASSERT_EQ(image.Allocate(width, height, 32), 0);
    uint32_t seed = 12345;
    for (int y = 0; y < height; y++) {
        uint8_t* p = image.RowAddress(y);
        for (int x = 0; x < width * 4; x++) {
            seed = seed * 1664525u + 1013904223u;
            p[x] = (x & 3) == 3 ? 255 : static_cast<uint8_t>(seed >> 24);
        }
    }
    ASSERT_EQ(SaveImage(path.c_str(), &image, PngWriterIndex, 0), 0);
}

// A PNG of one colour, one bit a pixel: a few kilobytes, 32 bits a pixel
// once decoded.
void WriteBlankPng(const std::string& path, int width, int height)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((width + 7) / 8, 0);
    for (int y = 0; y < height; y++)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A progressive JPEG (its decoder keeps every coefficient of the image).
void WriteProgressiveJpeg(const std::string& path, int width, int height)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; y++) {
        for (size_t x = 0; x < row.size(); x++)
            row[x] = static_cast<JSAMPLE>(x * 7 + y);
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&cinfo, &rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

const char* const kEpsHead = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1000 1000\n%%EndSetup\n";

// One path of that many line segments, filled.
std::string EpsPath(int segments)
{
    return std::string(kEpsHead) + "0 0 m\n" +
           Repeat(segments,
                  [](int i) { return std::to_string(i % 1000) + " " + std::to_string(i / 1000) + " l\n"; }) +
           "f\n";
}

std::string ObjVertices(int count)
{
    return Repeat(count,
                  [](int i) { return "v " + std::to_string(i % 1000) + ".123456 -1.234567 2.345678\n"; });
}

// The smallest line that makes a key, on every line: 4 MiB of them.
std::string SwitchDataOfLimitSize()
{
    std::string text = std::string(SwitchLayer::kSwitchFileHeader) + "\n";
    for (int i = 0; text.size() < 4 * kMiB - 16; i++)
        text += std::to_string(i) + "a\n";
    return text;
}

class LayerScriptFilesTest : public HostileScriptFixture {
protected:
    void SetUp() override
    {
        HostileScriptFixture::SetUp();
        if (CountImageWriters() == 0)
            InitImageCodecs();
    }

    std::string File(const std::string& name, const std::string& text)
    {
        const std::string path = fFolder.Path(name);
        test_support::WriteWholeFile(path, text);
        return path;
    }
    // A layer script that moves its layer, then does body.
    std::string Script(const std::string& body)
    {
        return File("script" + std::to_string(fScripts++) + ".lua",
                    "local function move(si)\n"
                    "    local v = si.layer.fTranslation.value\n"
                    "    v.x = si.frame / 10\n"
                    "    si.layer.fTranslation.value = v\n"
                    "end\n"
                    "function LayerScript(si)\n"
                    "    move(si)\n" +
                        body + "\nend\n");
    }
    int64_t NativeKept(TavuDoc& doc) { return fSession->Host().Sandbox().NativeMemoryKept(&doc); }

    // Evaluates the frames, rendering each when asked.
    static void RenderFrames(std::unique_ptr<TavuDoc>& doc, int frames, bool render = true)
    {
        for (int frame = 1; frame <= frames; frame++) {
            doc->SetCurrentFrame(frame);
            ASSERT_NEAR(MovedX(*doc), frame / 10.0f, 1e-6) << "frame " << frame;
            if (!render)
                continue;
            render_test::Render r(doc);
            r.settings.startFrame = frame;
            r.settings.endFrame = frame;
            r.Run();
        }
    }

private:
    int fScripts = 0;
};

// Each script loads on every frame, into new layers, files that took
// gigabytes over a render; the load is refused before it allocates, with one
// line naming the binding, and what the document's scripts hold stays in
// their budget.
TEST_F(LayerScriptFilesTest, HostileLoadsAreRefusedBeforeTheyAllocate)
{
    const std::string triangle = File("triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string picture = fFolder.Path("picture.png");
    WriteBlankPng(picture, 8192, 8192);
    const std::string model = File("model.obj", ObjVertices(200000) + Repeat(200000, [](int i) {
                                                    return "f " + std::to_string(i + 1) + " " +
                                                           std::to_string(i % 1000 + 1) + " 1\n";
                                                }));
    WriteBlankPng(fFolder.Path("skin.png"), 4096, 4096);
    File("skin.mtl", "newmtl skin\nmap_Kd skin.png\n");
    const std::string textured = File("textured.obj", "mtllib skin.mtl\nusemtl skin\n" + ObjVertices(3) +
                                                          "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    const std::string drawing = File("drawing.eps", EpsPath(50000));
    const std::string lips = File("lips.dat", SwitchDataOfLimitSize());

    const struct Case {
        const char* binding;
        bool render; // the load is made when the layer is drawn
        std::string body;
    } cases[] = {
        // 256 MiB decoded, kept by each layer from its first drawing.
        {"SetHsvImage", true,
         "for i = 1, 2 do\n"
         "    local layer = si:CreateNewLayer(8)\n"
         "    si:LayerAs3D(layer):SetSourceMesh([[" +
             triangle + "]])\n    layer:SetHsvImage([[" + picture + "]])\nend"},
        // The same picture in new image layers, decoded when drawn.
        {"SetSourceImage", true,
         "for i = 1, 2 do si:LayerAsImage(si:CreateNewLayer(2)):SetSourceImage([[" + picture + "]]) end"},
        // 200,000 points and as many faces, some 30 MiB a model: the budget
        // is gone within a few frames.
        {"SetSourceMesh", false,
         "for i = 1, 2 do si:LayerAs3D(si:CreateNewLayer(8)):SetSourceMesh([[" + model + "]]) end"},
        // A triangle whose texture takes 64 MiB in each layer that shows it:
        // decoded within the call, it counts from the first layer on.
        {"SetSourceMesh", true,
         "for i = 1, 2 do si:LayerAs3D(si:CreateNewLayer(8)):SetSourceMesh([[" + textured + "]]) end"},
        // 50,000 points and some 70 MiB a drawing.
        {"ImportEPS", false, "for i = 1, 5 do si:ImportEPS([[" + drawing + "]]) end"},
        // Over 500,000 keys: a quarter of a gigabyte on the way.
        {"SetSourceFile", false,
         "for i = 1, 2 do si:LayerAsSwitch(si:CreateNewLayer(5)):SetSourceFile([[" + lips + "]]) end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenDocument(Script(c.body));
        const auto start = std::chrono::steady_clock::now();
        const int64_t grown = PeakGrowth([&] { RenderFrames(doc, 8, c.render); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        // One line, the refusal naming the binding: the scripts are not
        // stopped, and later refusals say nothing more.
        EXPECT_EQ(Occurrences(fConsole, "\n"), 1u) << fConsole;
        EXPECT_EQ(Occurrences(fConsole, std::string("\": ") + c.binding + " would "), 1u) << fConsole;
        EXPECT_LE(NativeKept(*doc), KW_LuaSandbox::kDefaultNativeBudget);
        if (kMeasuresResidentMemory) {
            EXPECT_LT(grown, 512 * kMiB);
        }
    }
}

// What ordinary procedural scripts load on every frame - a model with its
// material and texture, an HSV image of some 100 KB, a lip-sync file, an EPS
// drawing once - loads as before, frame after frame, without a line.
TEST_F(LayerScriptFilesTest, OrdinaryLoadsStillWork)
{
    WriteNoisyPng(fFolder.Path("texture.png"), 64, 64);
    File("model.mtl", "newmtl skin\nKd 1 0.5 0\nmap_Kd texture.png\n");
    const std::string model =
        File("model.obj", "mtllib model.mtl\nusemtl skin\n" + ObjVertices(2000) +
                              Repeat(1000, [](int i) { return "f " + std::to_string(i + 1) + " 2 3\n"; }));
    const std::string picture = fFolder.Path("hsv.png");
    WriteNoisyPng(picture, 170, 170);
    ASSERT_GT(test_support::ReadWholeFile(picture).size(), 90000u);
    const std::string lips =
        File("lips.dat", std::string(SwitchLayer::kSwitchFileHeader) + "\n" +
                             Repeat(500, [](int i) { return std::to_string(i * 2) + " AI\n"; }));
    const std::string drawing = File("drawing.eps", EpsPath(400));

    std::unique_ptr<TavuDoc> doc =
        OpenDocument(Script("local doc = si.document\n"
                            "local model = doc:LayerByName('model')\n"
                            "if model == nil then model = si:CreateNewLayer(8) model:SetName('model') end\n"
                            "si:LayerAs3D(model):SetSourceMesh([[" +
                            model +
                            "]])\n"
                            "model:SetHsvImage([[" +
                            picture +
                            "]])\n"
                            "local lips = doc:LayerByName('lips')\n"
                            "if lips == nil then lips = si:CreateNewLayer(5) lips:SetName('lips') end\n"
                            "si:LayerAsSwitch(lips):SetSourceFile([[" +
                            lips +
                            "]])\n"
                            "if doc:LayerByName('drawing.eps') == nil then si:ImportEPS([[" +
                            drawing + "]]) end"));
    RenderFrames(doc, 30);
    EXPECT_EQ(fConsole, "");

    auto* loaded = static_cast<Mesh3DLayer*>(doc->LayerByName("model"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Mesh3D()->CountPoints(), 2000);
    EXPECT_EQ(loaded->Mesh3D()->CountFaces(), 1000);
    ASSERT_EQ(loaded->Mesh3D()->CountMaterials(), 1);
    EXPECT_TRUE(loaded->Mesh3D()->Material(0)->texture.IsValid());
    EXPECT_STREQ(loaded->HsvImage(), picture.c_str());
    auto* switched = static_cast<SwitchLayer*>(doc->LayerByName("lips"));
    ASSERT_NE(switched, nullptr);
    EXPECT_STREQ(switched->GetValue(998), "AI");
    auto* imported = static_cast<MeshLayer*>(doc->LayerByName("drawing.eps"));
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->Mesh()->GetNumPoints(), 401);
}

// Tool, menu and utility scripts are the user's own: the bindings load what
// a layer script would be refused.
TEST_F(LayerScriptFilesTest, OutsideALayerScriptEveryLoadIsMade)
{
    const std::string picture = fFolder.Path("picture.png");
    WriteBlankPng(picture, 8192, 8192);
    const std::string model = File("model.obj", ObjVertices(200000));
    const std::string drawing = File("drawing.eps", EpsPath(50000));
    const std::string lips = File("lips.dat", SwitchDataOfLimitSize());
    lua_State* L = fSession->Host().State();
    ASSERT_EQ(ScriptLimitsOf(L), nullptr);

    MeshLayer layer;
    SetHsvImage(&layer, L, picture.c_str());
    EXPECT_STREQ(layer.HsvImage(), picture.c_str());
    Mesh3DLayer solid;
    SetSourceMesh(&solid, L, model.c_str());
    EXPECT_EQ(solid.Mesh3D()->CountPoints(), 200000);
    SwitchLayer switched;
    SetSourceFile(&switched, L, lips.c_str());
    EXPECT_GT(switched.SwitchValues()->CountKeys(), 500000);
    TavuDoc doc;
    ScriptInterface si(&doc, nullptr);
    ImportEPS(&si, L, drawing.c_str());
    ASSERT_EQ(doc.CountLayers(), 1);
    EXPECT_EQ(static_cast<MeshLayer*>(doc.Layer(0))->Mesh()->GetNumPoints(), 50001);
    EXPECT_EQ(fConsole, "");
}

// Files made in a folder of the test's own, the image codecs installed.
class FilesInFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fFolder.Ok());
        if (CountImageWriters() == 0)
            InitImageCodecs();
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = fFolder.Path(name);
        test_support::WriteWholeFile(path, bytes);
        return path;
    }
    test_support::TempFolder fFolder{"tavu_files"};
};

// The headers of image files as the readers read them: the size a file
// declares is what the bound counts, even where the pixels are missing (the
// reader allocates the whole image before it finds that out), and a file
// the reader refuses at once takes nothing.
class ImageLoadBytesTest : public FilesInFolderTest {};

std::string Be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string Le16(int v)
{
    return {static_cast<char>(v & 255), static_cast<char>(v >> 8)};
}

std::string Le32(int64_t v)
{
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>((v >> 16) & 0xFFFF));
}

// The signature and IHDR chunk of a PNG of that size, and nothing else.
std::string PngHeader(uint32_t width, uint32_t height)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
           std::string("\x08\x06\x00\x00\x00", 5) + Be32(0);
}

TEST_F(ImageLoadBytesTest, DeclaredSizesCountAndRefusedFilesTakeNothing)
{
    const std::string gifExtensions = std::string("GIF89a") + Le16(1) + Le16(1) +
                                      std::string("\x80\x00\x00", 3) + std::string(6, '\0') + // two colours
                                      std::string("!\xF9\x04\x00\x00\x00\x00\x00", 8) + "!\xFE" + "\x03" +
                                      "abc" + std::string(1, '\0') + "," + Le16(0) + Le16(0) + Le16(4000) +
                                      Le16(3000) + std::string("\x40\x02", 2);
    const std::string bmpHeader = std::string("BM") + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Le32(4000) +
                                  Le32(3000) + Le16(1) + Le16(24) + Le32(0) + std::string(20, '\0');
    const std::string targaBottomUp =
        std::string("\0\0\x02\0\0\0\0\0\0\0\0\0", 12) + Le16(4000) + Le16(3000) + std::string("\x18\x00", 2);
    const struct Case {
        const char* name;
        std::string bytes;
        int64_t least; // the bound is at least this, and at most 8 MiB more
    } cases[] = {
        // 57 bytes declaring 8192 x 8192: the whole decoded image.
        {"header.png", PngHeader(8192, 8192), 8192LL * 8192 * 4},
        // Larger than the readers accept, or no image.
        {"huge.png", PngHeader(16384, 16384), 0},
        {"empty.png", PngHeader(0, 10), 0},
        {"short.png", PngHeader(8192, 8192).substr(0, 20), 0},
        {"notpng.png", "\xFF\xD8\xFF\xE0 not a PNG", 0},
        {"nosize.jpg", "\xFF\xD8\xFF\xD9", 0},
        // The extensions before the first image are skipped; its indexes are
        // kept whole while it is read interlaced.
        {"interlaced.gif", gifExtensions, 4000LL * 3000 * 5},
        // Bottom-up rows kept whole.
        {"rows.bmp", bmpHeader, 4000LL * 3000 * 7},
        {"rows.tga", targaBottomUp, 4000LL * 3000 * 7},
        {"depth.bmp", bmpHeader.substr(0, 28) + Le16(32) + bmpHeader.substr(30), 0},
        {"picture.txt", PngHeader(8192, 8192), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t bytes = KW_ImageLoadBytes(File(c.name, c.bytes).c_str());
        EXPECT_GE(bytes, c.least);
        EXPECT_LE(bytes, c.least == 0 ? 0 : c.least + 8 * kMiB);
    }
    EXPECT_EQ(KW_ImageLoadBytes(fFolder.Path("missing.png").c_str()), 0);
    ASSERT_EQ(mkdir(fFolder.Path("folder.png").c_str(), 0700), 0);
    EXPECT_EQ(KW_ImageLoadBytes(fFolder.Path("folder.png").c_str()), 0);
    EXPECT_EQ(KW_ImageLoadBytes(nullptr), 0);
}

// The bounds against what the loads really take, at their peak and as
// charged to a ledger, for the files that make the most per byte (one item
// on each shortest line) and for ordinary ones; and not so far above that
// ordinary loads would be refused for nothing.
class LayerFileBoundsTest : public FilesInFolderTest {
protected:
    // Runs the load under a ledger of its own, then lets it go.
    static void ExpectBounded(int64_t bound, const std::function<void()>& load,
                              const std::function<void()>& unload)
    {
        KW_MemoryLedger ledger;
        const int64_t peak = PeakGrowth([&] {
            KW_MemoryCharge charge(&ledger);
            load();
        });
        EXPECT_GE(bound, ledger.Bytes());
        if (kMeasuresResidentMemory) {
            // The resident size also moves with what the process does
            // besides (a program of many tests: pages of freed blocks that
            // the allocator keeps, other threads): a megabyte of slack.
            EXPECT_GE(bound + kMiB, peak);
            EXPECT_LE(bound, 2 * peak + 2 * kMiB);
        }
        unload();
    }
};

TEST_F(LayerFileBoundsTest, SwitchDataFiles)
{
    const struct {
        const char* what;
        int64_t size;
        std::function<std::string(int)> line;
    } files[] = {
        {"shortest lines", 4 * kMiB, [](int i) { return std::to_string(i) + "a\n"; }},
        {"lip-sync", kMiB, [](int i) { return std::to_string(i) + " AI\n"; }},
        {"long names", kMiB, [](int i) { return std::to_string(i) + " " + std::string(100, 'n') + "\n"; }},
    };
    for (const auto& c : files) {
        SCOPED_TRACE(c.what);
        std::string text = std::string(SwitchLayer::kSwitchFileHeader) + "\n";
        for (int i = 0; static_cast<int64_t>(text.size()) < c.size - 128; i++)
            text += c.line(i);
        const std::string path = File("lips.dat", text);
        std::unique_ptr<SwitchLayer> layer;
        ExpectBounded(
            SwitchDataLoadBytes(path.c_str()),
            [&] {
                layer = std::make_unique<SwitchLayer>();
                layer->SetSourceFile(path.c_str());
            },
            [&] { layer.reset(); });
    }
}

TEST_F(LayerFileBoundsTest, Models)
{
    std::string fan = "f";
    while (fan.size() < 250)
        fan += " 1";
    File("many.mtl", Repeat(10000, [](int i) { return "newmtl m" + std::to_string(i) + "\nKd 1 0 0\n"; }));
    File("long.mtl", Repeat(10000, [](int i) {
             return "newmtl " + std::string(200, 'x') + std::to_string(i) + "\nmap_Kd " +
                    std::string(200, 'y') + "\n";
         }));
    const struct {
        const char* what;
        std::string text;
    } models[] = {
        {"shortest vertices", Repeat(100000, [](int) { return "v 1-1-1\n"; })},
        {"shortest texture points", Repeat(100000, [](int) { return "vt 1-1\n"; })},
        {"triangles", "v 1-1-1\n" + Repeat(100000, [](int) { return "f 1 1 1\n"; })},
        {"fans", "v 1-1-1\n" + Repeat(8000, [&](int) { return fan + "\n"; })},
        {"ordinary",
         ObjVertices(50000) + Repeat(50000, [](int i) { return "f " + std::to_string(i + 1) + " 2 3\n"; })},
        {"a library named again and again", Repeat(5, [](int) { return "mtllib many.mtl\n"; })},
        {"long material names", "mtllib long.mtl\n"},
    };
    for (const auto& c : models) {
        SCOPED_TRACE(c.what);
        const std::string path = File("model.obj", c.text);
        std::unique_ptr<Mesh3DLayer> layer;
        ExpectBounded(
            OBJImportBytes(path.c_str(), INT64_MAX),
            [&] {
                layer = std::make_unique<Mesh3DLayer>();
                layer->SetSourceMesh(path.c_str());
            },
            [&] { layer.reset(); });
    }
}

TEST_F(LayerFileBoundsTest, EpsDrawings)
{
    auto square = [](int i) {
        const std::string x = std::to_string(i % 100 * 10), y = std::to_string(i / 100 * 10);
        return x + " " + y + " m\n" + x + " 5 l\n5 " + y + " l\nf\n";
    };
    const struct {
        const char* what;
        std::string text;
    } drawings[] = {
        {"one path of lines", EpsPath(50000)},
        {"one path of curves",
         std::string(kEpsHead) + "0 0 m\n" +
             Repeat(25000, [](int i) { return "1 2 3 4 " + std::to_string(i % 1000) + " 5 c\n"; }) + "S\n"},
        {"a shape a path", std::string(kEpsHead) + Repeat(5000, square)},
        {"one compound shape", std::string(kEpsHead) + "*u\n" + Repeat(5000, square) + "*U\n"},
        {"open segments",
         std::string(kEpsHead) +
             Repeat(10000, [](int i) { return std::to_string(i % 1000) + " 1 m\n1 1 l\n"; })},
    };
    for (const auto& c : drawings) {
        SCOPED_TRACE(c.what);
        const std::string path = File("drawing.eps", c.text);
        TavuDoc doc;
        const EpsImportBound bound = EpsImportBounds(path.c_str(), INT64_MAX);
        ExpectBounded(
            bound.bytes, [&] { doc.ImportEPS(path.c_str(), nullptr); },
            [&] {
                ASSERT_EQ(doc.CountLayers(), 1);
                EXPECT_GE(bound.points, static_cast<MeshLayer*>(doc.Layer(0))->Mesh()->GetNumPoints());
            });
    }
}

TEST_F(LayerFileBoundsTest, Images)
{
    WriteProgressiveJpeg(fFolder.Path("progressive.jpg"), 3000, 2000);
    WriteProgressiveJpeg(fFolder.Path("tall.jpg"), 1000, 4000);
    const struct {
        const char* path;
        int width, height, writer; // written through the writer from a PNG, unless -1
    } images[] = {
        {"large.png", 2048, 2048, PngWriterIndex},
        {"small.png", 100, 300, PngWriterIndex},
        {"baseline.jpg", 2000, 1500, JpegWriterIndex},
        {"rows.bmp", 2000, 1500, BmpWriterIndex},
        {"rows.tga", 2000, 1500, TargaWriterIndex},
        {"progressive.jpg", 0, 0, -1},
        {"tall.jpg", 0, 0, -1},
    };
    for (const auto& c : images) {
        SCOPED_TRACE(c.path);
        const std::string path = fFolder.Path(c.path);
        if (c.writer == PngWriterIndex) {
            WriteNoisyPng(path, c.width, c.height);
        } else if (c.writer >= 0) {
            WriteNoisyPng(fFolder.Path("noisy.png"), c.width, c.height);
            KW_BaseImage image;
            ASSERT_EQ(LoadImage(fFolder.Path("noisy.png").c_str(), &image, 0), 0);
            ASSERT_EQ(SaveImage(path.c_str(), &image, c.writer, 90), 0);
        }
        KW_BaseImage loaded;
        ExpectBounded(
            KW_ImageLoadBytes(path.c_str()), [&] { ASSERT_EQ(LoadImage(path.c_str(), &loaded, 0), 0); },
            [&] { loaded.Free(); });
    }
}

// A paint operator repeated without a new path paints nothing more: 80 KB
// repeating "s" under a path of 5000 points added a gigabyte of edges.
TEST(EpsImportPaths, APaintEndsThePath)
{
    test_support::TempFolder folder("tavu_eps_paint");
    const std::string path = folder.Path("drawing.eps");
    for (const char* compound : {"", "*u\n"}) {
        SCOPED_TRACE(compound);
        test_support::WriteWholeFile(path, std::string(kEpsHead) + compound + "0 0 m\n" +
                                               Repeat(4999,
                                                      [](int i) {
                                                          return std::to_string(i % 1000) + " " +
                                                                 std::to_string(i / 1000) + " l\n";
                                                      }) +
                                               Repeat(20000, [](int) { return "s\n"; }) +
                                               // A new path after them is painted as ever.
                                               "0 0 m\n10 0 l\n10 10 l\nf\n");
        TavuDoc doc;
        doc.ImportEPS(path.c_str(), nullptr);
        ASSERT_EQ(doc.CountLayers(), 1);
        T_Mesh* mesh = static_cast<MeshLayer*>(doc.Layer(0))->Mesh();
        EXPECT_EQ(mesh->GetNumPoints(), 5000 + 3);
        int edges = 0;
        for (int i = 0; i < mesh->GetNumShapes(); i++)
            edges += mesh->GetShape(i)->GetNumEdges();
        EXPECT_EQ(edges, 4999 + 3);
        EXPECT_EQ(mesh->GetNumShapes(), *compound ? 1 : 2);
    }
}

} // namespace
