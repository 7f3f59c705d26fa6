#include "scripting/limitedbindings_files.h"

#include "graphics/kw_image_size.h"
#include "lib_tavu/loadbounds.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptlimits.h"
#include "ui/kw_luahost.h"
#include "ui/kw_luasandbox.h"

#include <cstdint>

namespace {

// Where counting a file may stop: past all the native memory the scripts
// of a document may hold, a load is refused whatever else they hold.
int64_t MostWorthCounting(lua_State* L)
{
    KW_LuaHost* host = KW_LuaHost::ArmedHost(L);
    const int64_t limit = host != nullptr ? host->NativeLimit() : 0;
    return limit > 0 ? limit : KW_LuaSandbox::kDefaultNativeBudget;
}

} // namespace

void SetHsvImage(TavuLayer* self, lua_State* L, const char* path)
{
    if (ScriptLimitsOf(L) == nullptr) {
        self->SetHsvImage(path);
        return;
    }
    if (!ScriptMayAllocate(L, KW_ImageLoadBytes(path), "SetHsvImage"))
        return;
    // Decoded within the call, so that the picture counts as what the
    // document's scripts made for as long as the layer keeps it.
    self->SetHsvImage(path);
    self->LoadHsvImage();
}

void SetSourceImage(ImageLayer* self, lua_State* L, const char* path)
{
    if (ScriptLimitsOf(L) != nullptr && !ScriptMayAllocate(L, KW_ImageLoadBytes(path), "SetSourceImage"))
        return;
    self->SetSourceImage(path);
}

void SetSourceFile(SwitchLayer* self, lua_State* L, const char* path)
{
    if (ScriptLimitsOf(L) != nullptr && !ScriptMayAllocate(L, SwitchDataLoadBytes(path), "SetSourceFile"))
        return;
    self->SetSourceFile(path);
}

void SetSourceMesh(Mesh3DLayer* self, lua_State* L, const char* path)
{
    if (ScriptLimitsOf(L) != nullptr &&
        !ScriptMayAllocate(L, OBJImportBytes(path, MostWorthCounting(L)), "SetSourceMesh"))
        return;
    self->SetSourceMesh(path);
    // The textures too within the call (a render's depth), so that they are
    // charged as the model is.
    if (ScriptLimitsOf(L) != nullptr)
        self->LoadTextures(32);
}

void ImportEPS(ScriptInterface* self, lua_State* L, const char* path)
{
    ScriptLimits* limits = ScriptLimitsOf(L);
    if (limits == nullptr || path == nullptr || self->fDoc == nullptr) {
        self->ImportEPS(path);
        return;
    }
    // The memory first: when it is refused the points may not all have been
    // counted. The layer is asked for by the import itself.
    const EpsImportBound bound = EpsImportBounds(path, MostWorthCounting(L));
    if (!limits->MayAllocate(bound.bytes, "ImportEPS") || !limits->MayAddPoints(bound.points, "ImportEPS"))
        return;
    TavuLayer* current = self->fDoc->CurrentLayer();
    self->ImportEPS(path);
    TavuLayer* added = self->fDoc->CurrentLayer();
    if (added != current && added != nullptr && added->LayerType() == LT_VECTOR)
        limits->ChargePoints(static_cast<MeshLayer*>(added)->Mesh()->GetNumPoints());
}
