// The render job's numbered image files in an output folder that someone
// else prepared: links standing under the names the frames' temporary files
// once took lead nowhere, and a frame that replaces a file keeps its
// permissions.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "lib_tavu/renderjob.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/test_support/files.h"

using namespace render_test;

namespace {

class HostileRenderOutputTest : public RenderTest {};

std::unique_ptr<TavuDoc> SquareDoc()
{
    std::unique_ptr<TavuDoc> doc = NewDoc(48, 32);
    doc->SetBackColor(Rgba(40, 90, 160, 255));
    MeshLayer* square =
        AddSquareLayer(doc.get(), nullptr, 0.0f, 0.0f, 0.3f, Rgba(250, 200, 30, 255), "square");
    square->fRotationZ.SetValue(0, 0.0f);
    square->fRotationZ.SetValue(3, 1.0f);
    doc->SetCurrentFrame(0);
    return doc;
}

std::string FrameName(int frame, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "scene%04d.%s", frame, extension);
    return name;
}

// Renders frames 1 to 3 into "scene<frame>.<extension>" of the folder; the
// job's write error.
int RenderFrames(const TempFolder& folder, int writer, const char* extension, int threads)
{
    std::unique_ptr<TavuDoc> doc = SquareDoc();
    Render r(doc.get());
    r.settings.format = writer;
    r.settings.startFrame = 1;
    r.settings.endFrame = 3;
    r.settings.outputPath = folder.Path(std::string("scene.") + extension).c_str();
    RenderJob job;
    job.SetOutputThreads(threads);
    job.SetSettings(&r.settings);
    while (job.RenderStep()) {}
    return job.WriteError();
}

std::string LinkTarget(const std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n < 0 ? std::string() : std::string(buffer, (size_t)n);
}

// Links under "<frame file>.part" to a file elsewhere and to a name where
// nothing is yet: the frames are written, the links stay as they were, the
// file they lead to keeps its bytes and nothing appears at the other.
TEST_F(HostileRenderOutputTest, LinksUnderFrameTemporaryNamesLeadNowhere)
{
    const struct {
        int writer;
        const char* extension;
    } formats[] = {{PngWriterIndex, "png"}, {JpegWriterIndex, "jpg"}};
    for (const auto& format : formats) {
        for (int threads : {1, 3}) {
            SCOPED_TRACE(std::string(format.extension) + ", threads " + std::to_string(threads));
            TempFolder out;
            TempFolder elsewhere;
            ASSERT_TRUE(out.Ok() && elsewhere.Ok());
            const std::string victim = elsewhere.Path("victim");
            test_support::WriteWholeFile(victim, "precious");
            const std::string absent = elsewhere.Path("absent");
            std::vector<std::pair<std::string, std::string>> links; // link, where it leads
            for (int f = 1; f <= 3; f++) {
                const std::string part = out.Path(FrameName(f, format.extension) + ".part");
                links.emplace_back(part, f == 2 ? absent : victim);
                ASSERT_EQ(symlink(links.back().second.c_str(), part.c_str()), 0);
            }

            EXPECT_EQ(RenderFrames(out, format.writer, format.extension, threads), 0);

            EXPECT_TRUE(test_support::ReadWholeFile(victim) == "precious") << "the linked file was written";
            EXPECT_EQ(elsewhere.Files(), std::vector<std::string>{"victim"});
            for (const auto& link : links) {
                struct stat st;
                ASSERT_EQ(lstat(link.first.c_str(), &st), 0) << link.first;
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first;
                EXPECT_EQ(LinkTarget(link.first), link.second);
            }
            for (int f = 1; f <= 3; f++) {
                const std::string frame = out.Path(FrameName(f, format.extension));
                struct stat st;
                ASSERT_EQ(lstat(frame.c_str(), &st), 0) << frame;
                EXPECT_TRUE(S_ISREG(st.st_mode)) << frame;
                KW_BaseImage image;
                EXPECT_EQ(LoadImage(frame.c_str(), &image, 0), 0) << frame;
                EXPECT_EQ(image.Width(), 48);
            }
            // The three frames and the three links; no temporary file stayed.
            EXPECT_EQ(out.Files().size(), 6u);
        }
    }
}

// A frame that replaces a file of its name gives the new file that file's
// permissions, as every other replaced file.
TEST_F(HostileRenderOutputTest, AReplacedFrameKeepsThePermissionsOfTheOldOne)
{
    TempFolder out;
    ASSERT_TRUE(out.Ok());
    const std::string second = out.Path(FrameName(2, "png"));
    test_support::WriteWholeFile(second, "old frame");
    ASSERT_EQ(chmod(second.c_str(), 0604), 0);
    ASSERT_EQ(RenderFrames(out, PngWriterIndex, "png", 2), 0);
    struct stat st;
    ASSERT_EQ(stat(second.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    KW_BaseImage image;
    EXPECT_EQ(LoadImage(second.c_str(), &image, 0), 0);
    EXPECT_EQ(out.Files(),
              std::vector<std::string>({FrameName(1, "png"), FrameName(2, "png"), FrameName(3, "png")}));
}

} // namespace
