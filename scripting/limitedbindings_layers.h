// The script forms of the TAVU bindings that make, copy or move layers and
// size particle swarms. Each takes the object, the script's state and the
// script's arguments (the packages bind them with tolua_outside under the
// script name) and asks the limits of the running layer script
// (scriptlimits.h) before it makes anything; outside a layer script each is
// the native operation alone. A refused request changes nothing, and the
// first refusal of its kind prints one line on the Lua console.
//
// Nested swarms: every particle of a particle layer sets its child to the
// particle's own time, so a swarm inside a swarm costs the product of their
// counts times the longest lifetime in particle steps a frame. The reader
// refuses a document whose swarms nest beyond ParticleLayer::kMaxStartSteps;
// these forms refuse the change that would make a document's swarms do so
// (a count, a lifetime, a new particle layer or a layer moved).
#ifndef TAVU_SCRIPTING_LIMITEDBINDINGS_LAYERS_H
#define TAVU_SCRIPTING_LIMITEDBINDINGS_LAYERS_H

struct lua_State;
class ParticleLayer;
class ScriptInterface;
class TavuLayer;

// Particle layers: a count or a lifetime only while nested swarms stay
// within the reader's bound; a larger pool only while the native memory of
// the document's scripts has room for it.
void SetNumParticles(ParticleLayer* self, lua_State* L, int count, int preview);
void SetLifetime(ParticleLayer* self, lua_State* L, int frames);

// A new particle layer, or a layer moved into a group, only where nested
// swarms stay within the reader's bound.
TavuLayer* CreateNewLayer(ScriptInterface* self, lua_State* L, int type);
void PlaceLayerInGroup(ScriptInterface* self, lua_State* L, TavuLayer* layer, TavuLayer* group, bool atTop);
void PlaceLayerBehindAnother(ScriptInterface* self, lua_State* L, TavuLayer* layer, TavuLayer* other);

// A copy only when the document's scripts may still add its layers, points
// and key bytes, the native memory has room for it, and the call's
// instruction budget for the work of copying it (decided before it is
// made).
TavuLayer* DuplicateLayer(ScriptInterface* self, lua_State* L, TavuLayer* layer);

#endif
