/*
 * Sets up, saves and frees the SWF movie of an export. SetUpSwfMovie reads the document's rate,
 * frame range and background, runs FitDocumentForSWF, then creates the movie into
 * settings->swfMovie with the fitted stage size and optionally an MP3 sound stream. Between these
 * two calls the render job adds frames to the movie. SaveSwfMovie writes the movie, then frees the
 * movie and the stream. FitDocumentForSWF changes the document, the frame image and particle
 * layers in place, so whatever reads the document's size afterwards sees the fitted size.
 */
#include "lib_tavu/swfsetup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_namedfile.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_path.h"
#include "foundation/kw_services.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_sound.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "swf/swf_api.h"

bool IsSwfFormat(int32_t format)
{
    // Format numbers below the image writer count are image writers; every number from the count
    // upward means SWF except the PSD index. With 5 writers, 5, 6 and so on are SWF unless one of
    // them is PsdFormatIndex.
    return format >= CountImageWriters() && format != PsdFormatIndex;
}

void FitDocumentForSWF(RenderSettings* settings, TavuLayer* layer)
{
    if (!settings || !settings->document)
        return;
    TavuDoc* doc = settings->document;

    // The call without a layer is the top-level one: it resizes once, then walks the top-level
    // layers, and each layer call walks into groups.
    if (!layer) {
        if (doc->Width() > kSwfMaxStageSide || doc->Height() > kSwfMaxStageSide) {
            int w = 0;
            int h = 0;
            doc->GetShape(&w, &h);
            // The divisor is the longer side, above 1024, so never 0.
            int newW, newH;
            // A 2048 x 1536 document takes this branch: newW = 1024 and newH = 1536 * 1024 / 2048
            // = 768. A square one takes the else branch and becomes 1024 x 1024.
            if (h < w) {
                newW = kSwfMaxStageSide;
                newH = KW_RoundHalfAway(static_cast<double>(h) * kSwfMaxStageSide / w);
            } else {
                newH = kSwfMaxStageSide;
                newW = KW_RoundHalfAway(static_cast<double>(w) * kSwfMaxStageSide / h);
            }
            // A very thin frame keeps a side of one pixel, never none.
            newW = std::max(1, newW);
            newH = std::max(1, newH);
            doc->SetShape(newW, newH);
            if (settings->frameImage && settings->frameImage->Allocate(newW, newH, 32) == 0)
                settings->frameImage->Fill(doc->BackColor());
        }
        for (int i = 0; i < doc->CountLayers(); i++)
            FitDocumentForSWF(settings, doc->Layer(i));
        return;
    }

    // The first count from GetNumParticles is passed as both values of SetNumParticles.
    if (layer->LayerType() == LT_PARTICLE && !settings->reducedParticles) {
        ParticleLayer* particles = static_cast<ParticleLayer*>(layer);
        int count = 0;
        particles->GetNumParticles(&count, nullptr);
        particles->SetNumParticles(count, count);
        layer->SetCurFrame(0);
    }
    if (layer->IsGroupType()) {
        GroupLayer* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); i++)
            FitDocumentForSWF(settings, group->Layer(i));
    }
}

SWF_SoundStream* SetUpSwfMovie(RenderSettings* settings)
{
    if (!settings || !settings->document)
        return nullptr;
    TavuDoc* doc = settings->document;

    float rate = doc->Fps();
    // In 64 bits: the range may span every int.
    int64_t span = (int64_t)settings->endFrame - settings->startFrame + 1;
    if (settings->halfFrameRate) {
        rate *= 0.5f;
        // Integer division drops the odd frame: frames 0 to 24 make a span of 25, and halving
        // gives 12.
        span /= 2;
    }
    // Clamped so the 64-bit span fits the int the movie takes.
    const int frames = (int)std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, span));
    const rgb_color back = doc->BackColor();

    // Runs before the stage size is read, so the width and height below are the fitted ones.
    FitDocumentForSWF(settings, nullptr);

    if (settings->swfMovie)
        destroySWFMovie(settings->swfMovie);
    SWF_Movie* movie = newSWFMovie();
    settings->swfMovie = movie;
    SWFMovie_setRate(movie, rate);
    // The stage is the frame image; without a usable one the document's size.
    float width = static_cast<float>(doc->Width());
    float height = static_cast<float>(doc->Height());
    // The frame image was re-allocated at the fitted size while fitting, so it wins when it is
    // valid.
    if (settings->frameImage && settings->frameImage->IsValid()) {
        width = static_cast<float>(settings->frameImage->Width());
        height = static_cast<float>(settings->frameImage->Height());
    }
    SWFMovie_setDimension(movie, width, height);
    SWFMovie_setNumberOfFrames(movie, frames);
    SWFMovie_setBackground(movie, back.r, back.g, back.b);

    SWF_SoundStream* stream = nullptr;
    const char* soundtrack = doc->Soundtrack(true);
    // Sound is attached only when the export starts at the document's first frame and the
    // soundtrack path's MIME type is audio/mpeg.
    if (settings->startFrame == doc->StartFrame() && soundtrack && soundtrack[0] &&
        strcmp(KW_Path(soundtrack).MimeType().Text(), "audio/mpeg") == 0) {
        // Only an ordinary file of a sensible size is read, once; what cannot
        // be streamed is left out of the movie with a line that says why.
        std::string bytes;
        // The reason text starts from the file status and is replaced by SWF_LastError when the
        // bytes were read but no stream could be made from them.
        const KW_NamedFileStatus status = KW_ReadNamedFile(soundtrack, KW_SoundData::kMaxFileBytes, &bytes);
        std::string why = KW_NamedFileReason(status);
        if (status == KW_NamedFileStatus::kOpened) {
            stream = newSWFSoundStreamFromData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            if (!stream)
                why = SWF_LastError();
        }
        if (stream) {
            SWFMovie_setSoundStream(movie, stream);
        } else {
            const std::string line =
                std::string("Soundtrack \"") + soundtrack + "\" left out of the movie: " + why + ".";
            KW_GetServices().ConsolePrintError(line.c_str());
        }
    }
    // Null when no stream was attached; otherwise the caller passes it to SaveSwfMovie.
    return stream;
}

long SaveSwfMovie(RenderSettings* settings, SWF_SoundStream* stream)
{
    long written = -1;
    if (settings && settings->swfMovie) {
        // On failure the value from SWFMovie_save is returned as it is; -1 stays only when there
        // was no movie.
        written = SWFMovie_save(settings->swfMovie, settings->outputPath.Text(), 9);
        destroySWFMovie(settings->swfMovie);
        settings->swfMovie = nullptr;
    }
    // The stream is freed after the movie it was attached to.
    if (stream)
        destroySWFSoundStream(stream);
    return written;
}
