// Pattern matching of the string library (find, match, gmatch and gsub) with
// its work counted: the versions that layer scripts get.
//
// They answer as the interpreter's own functions do, but the matcher counts
// its steps (each pattern item tried at a subject position, each character a
// repetition or a plain search looks at) against the budget of the restricted
// chunk that is running (KW_LuaHost::ChargeWork): a pattern that backtracks
// for ever stops with the budget's error instead of holding the thread for
// minutes. Nesting deeper than kMaxMatchDepth (each optional, repeated or
// captured item nests once) is refused as too complex.
#ifndef TAVU_UI_KW_LUAPATTERN_H
#define TAVU_UI_KW_LUAPATTERN_H

struct lua_State;

namespace kw_luapattern {

constexpr int kMaxMatchDepth = 200;

int Find(lua_State* L);
int Match(lua_State* L);
int GMatch(lua_State* L);
int GSub(lua_State* L);

} // namespace kw_luapattern

#endif
