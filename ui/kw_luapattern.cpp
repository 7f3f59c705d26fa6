/*
 * Reimplements Lua's string pattern functions find, match, gmatch and gsub so that the matcher's
 * work is charged to the budget of a running restricted chunk. Each entry point fills a MatchState
 * with InitState and tries DoMatch at successive start positions. DoMatch bounds the recursion
 * depth and hands off to MatchItems, which walks the pattern and branches into the expansion,
 * capture and balance helpers, all sharing the captures in the MatchState. Step counts every item
 * and every character scanned, and charges them in batches through KW_LuaHost::ChargeWork. Pattern
 * errors and budget stops leave through luaL_error or RaiseStop.
 */
#include "ui/kw_luapattern.h"

#include "ui/kw_luahost.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cctype>
#include <cstddef>
#include <cstring>

// The functions below raise Lua errors (a longjmp) from inside the matcher:
// no frame between them and the entry points holds an object with a
// destructor.

namespace kw_luapattern {
namespace {

const char kEscape = '%';
const char* const kSpecials = "^$*+?.([%-";
const int kMaxCaptures = 32;
// Length of a capture that is open: its ')' has not been matched yet.
const ptrdiff_t kCapUnfinished = -1;
// Length of a position capture "()", which yields an index instead of text.
const ptrdiff_t kCapPosition = -2;
// Steps are handed to the budget in batches of this many.
const int64_t kChargeBatch = 4096;

// Matching state shared by one search; captures [0, level) are those opened so far, and depth
// counts the nesting of DoMatch.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    lua_State* L;
    KW_LuaHost* host; // the budget to charge; null when none is armed
    int64_t steps;    // not yet charged
    int depth;
    int level;
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

// Counts one step and charges the batch once 4096 have gathered. The counter is reset even when no
// host is armed, so it never overflows. RaiseStop raises a Lua error and does not return here.
void Step(MatchState* ms)
{
    if (++ms->steps < kChargeBatch)
        return;
    const int64_t steps = ms->steps;
    ms->steps = 0;
    if (ms->host != nullptr && !ms->host->ChargeWork(ms->L, steps))
        ms->host->RaiseStop(ms->L);
}

// The host is looked up once per entry call; with no budget armed it is null and steps are only
// counted.
void InitState(MatchState* ms, lua_State* L, const char* s, size_t length)
{
    ms->srcInit = s;
    ms->srcEnd = s + length;
    ms->L = L;
    ms->host = KW_LuaHost::ArmedHost(L);
    ms->steps = 0;
    ms->depth = 0;
    ms->level = 0;
}

unsigned char Byte(char c)
{
    return static_cast<unsigned char>(c);
}

// l arrives as the digit character, so '1' becomes index 0. For example, "%2" with only one
// capture opened raises an error, as does a reference to a capture that is still open.
int CheckCapture(MatchState* ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

// Closes the innermost capture still open, searching from the newest one down.
int CaptureToClose(MatchState* ms)
{
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished)
            return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Answers the position just past one class item: two characters for "%x", up to and including the
// ']' of a set, otherwise one. The do-while takes the first character after "[" or "[^" before
// looking for ']', so "[]a]" holds ']' and 'a'.
const char* ClassEnd(MatchState* ms, const char* p)
{
    switch (*p++) {
    case kEscape:
        if (*p == '\0')
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        do { // look for a ']'
            if (*p == '\0')
                luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && *p != '\0')
                p++; // skip escapes (e.g. '%]')
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// A lowercase class letter matches its class and an uppercase one its complement, so "%D" matches
// any non-digit. Any other character after '%' matches itself, as in "%." for a literal dot.
bool MatchClass(int c, int cl)
{
    bool res = false;
    switch (std::tolower(cl)) {
    case 'a':
        res = std::isalpha(c) != 0;
        break;
    case 'c':
        res = std::iscntrl(c) != 0;
        break;
    case 'd':
        res = std::isdigit(c) != 0;
        break;
    case 'l':
        res = std::islower(c) != 0;
        break;
    case 'p':
        res = std::ispunct(c) != 0;
        break;
    case 's':
        res = std::isspace(c) != 0;
        break;
    case 'u':
        res = std::isupper(c) != 0;
        break;
    case 'w':
        res = std::isalnum(c) != 0;
        break;
    case 'x':
        res = std::isxdigit(c) != 0;
        break;
    case 'z':
        res = (c == 0);
        break;
    default:
        return cl == c;
    }
    return std::islower(cl) ? res : !res;
}

// p at the '[' of a set, ec at its ']'.
bool MatchBracketClass(int c, const char* p, const char* ec)
{
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (MatchClass(c, Byte(*p)))
                return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (Byte(*(p - 2)) <= c && c <= Byte(*p))
                return sig;
        } else if (Byte(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// ep is the end answered by ClassEnd; for a set, ep - 1 is its ']'.
bool SingleMatch(int c, const char* p, const char* ep)
{
    switch (*p) {
    case '.':
        return true;
    case kEscape:
        return MatchClass(c, Byte(*(p + 1)));
    case '[':
        return MatchBracketClass(c, p, ep - 1);
    default:
        return Byte(*p) == c;
    }
}

const char* DoMatch(MatchState* ms, const char* s, const char* p);

// "%bxy" matches from an x to the y that balances it. With "%b()" on "(a(b))c" the count goes 1,
// 2, 1, 0 and the answer points at 'c'.
const char* MatchBalance(MatchState* ms, const char* s, const char* p)
{
    if (*p == '\0' || *(p + 1) == '\0')
        luaL_error(ms->L, "unbalanced pattern");
    if (s >= ms->srcEnd || *s != *p)
        return nullptr;
    const char b = *p;
    const char e = *(p + 1);
    int cont = 1;
    while (++s < ms->srcEnd) {
        Step(ms);
        if (*s == e) {
            if (--cont == 0)
                return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

// Greedy: counts the longest run of the item, then tries the rest of the pattern after each length
// in turn. Every retry goes through DoMatch, so the depth limit applies to it.
const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    ptrdiff_t i = 0;
    while (s + i < ms->srcEnd && SingleMatch(Byte(*(s + i)), p, ep)) {
        Step(ms);
        i++;
    }
    // Tries the longest repetition first, then one fewer each time.
    while (i >= 0) {
        const char* res = DoMatch(ms, s + i, ep + 1);
        if (res != nullptr)
            return res;
        i--;
    }
    return nullptr;
}

// Lazy: tries the rest of the pattern first and takes one more character only when that fails.
const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    for (;;) {
        const char* res = DoMatch(ms, s, ep + 1);
        if (res != nullptr)
            return res;
        if (s < ms->srcEnd && SingleMatch(Byte(*s), p, ep))
            s++;
        else
            return nullptr;
    }
}

// On failure the level is put back, so a later alternative does not see this capture.
const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what)
{
    const int level = ms->level;
    if (level >= kMaxCaptures)
        luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = DoMatch(ms, s, p);
    if (res == nullptr)
        ms->level--; // undo the capture
    return res;
}

// On failure the capture is reopened, so an outer backtrack can close it at another position.
const char* EndCapture(MatchState* ms, const char* s, const char* p)
{
    const int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = DoMatch(ms, s, p);
    if (res == nullptr)
        ms->capture[l].len = kCapUnfinished;
    return res;
}

// A back-reference such as "%1"; the compared length is added to the steps and charged at the next
// Step, since memcmp is native work.
const char* MatchCapture(MatchState* ms, const char* s, int l)
{
    l = CheckCapture(ms, l);
    const size_t len = static_cast<size_t>(ms->capture[l].len);
    ms->steps += static_cast<int64_t>(len);
    if (static_cast<size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

// The matcher proper: the end of the match of pattern p at s, or null.
const char* MatchItems(MatchState* ms, const char* s, const char* p)
{
// Items that consume input without branching loop back here instead of recursing, so depth grows
// only where the matcher may backtrack.
init: // a tail call, without growing the C stack
    Step(ms);
    switch (*p) {
    case '(':
        if (*(p + 1) == ')')
            return StartCapture(ms, s, p + 2, kCapPosition);
        return StartCapture(ms, s, p + 1, kCapUnfinished);
    case ')':
        return EndCapture(ms, s, p + 1);
    case kEscape:
        switch (*(p + 1)) {
        case 'b':
            s = MatchBalance(ms, s, p + 2);
            if (s == nullptr)
                return nullptr;
            // Skips "%b" and its two delimiter characters.
            p += 4;
            goto init;
        // A frontier matches where the previous character is outside the set and the current one
        // is inside it; the string's ends count as '\0'. So "%f[%w]" matches at the start of "ab".
        case 'f': {
            p += 2;
            if (*p != '[')
                luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char* ep = ClassEnd(ms, p);
            const char previous = (s == ms->srcInit) ? '\0' : *(s - 1);
            const char current = (s < ms->srcEnd) ? *s : '\0';
            if (MatchBracketClass(Byte(previous), p, ep - 1) || !MatchBracketClass(Byte(current), p, ep - 1))
                return nullptr;
            p = ep;
            goto init;
        }
        default:
            if (std::isdigit(Byte(*(p + 1)))) {
                s = MatchCapture(ms, s, Byte(*(p + 1)));
                if (s == nullptr)
                    return nullptr;
                p += 2;
                goto init;
            }
            break;
        }
        break;
    case '\0':
        return s; // end of pattern
    // '$' anchors only as the last pattern character; anywhere else it falls through and matches a
    // literal '$'.
    case '$':
        if (*(p + 1) == '\0')
            return (s == ms->srcEnd) ? s : nullptr;
        break;
    default:
        break;
    }
    // A single character class, maybe with a suffix.
    const char* ep = ClassEnd(ms, p);
    const bool m = s < ms->srcEnd && SingleMatch(Byte(*s), p, ep);
    switch (*ep) {
    // Optional item: first tries it consumed, then the rest of the pattern without it.
    case '?': {
        if (m) {
            const char* res = DoMatch(ms, s + 1, ep + 1);
            if (res != nullptr)
                return res;
        }
        p = ep + 1;
        goto init;
    }
    case '*':
        return MaxExpand(ms, s, p, ep);
    case '+':
        return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
    case '-':
        return MinExpand(ms, s, p, ep);
    default:
        if (!m)
            return nullptr;
        s++;
        p = ep;
        goto init;
    }
}

// Every recursion passes here; beyond kMaxMatchDepth nested calls the search fails with an error,
// not by overrunning the C stack.
const char* DoMatch(MatchState* ms, const char* s, const char* p)
{
    if (++ms->depth > kMaxMatchDepth)
        luaL_error(ms->L, "pattern too complex");
    const char* res = MatchItems(ms, s, p);
    ms->depth--;
    return res;
}

// A plain search, counted.
const char* FindPlain(MatchState* ms, const char* s1, size_t l1, const char* s2, size_t l2)
{
    if (l2 == 0)
        return s1;
    if (l2 > l1)
        return nullptr;
    const char* last = s1 + (l1 - l2);
    for (const char* at = s1; at <= last; at++) {
        ms->steps += static_cast<int64_t>(l2);
        Step(ms);
        if (*at == *s2 && std::memcmp(at, s2, l2) == 0)
            return at;
    }
    return nullptr;
}

// Index 0 with no captures pushes the whole match; a position capture pushes its 1-based index.
void PushOneCapture(MatchState* ms, int i, const char* s, const char* e)
{
    if (i >= ms->level) {
        if (i == 0)                                                // ms->level == 0, too
            lua_pushlstring(ms->L, s, static_cast<size_t>(e - s)); // add whole match
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    if (l == kCapUnfinished)
        luaL_error(ms->L, "unfinished capture");
    if (l == kCapPosition)
        lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
}

int PushCaptures(MatchState* ms, const char* s, const char* e)
{
    // find passes null for s, so a pattern without captures pushes nothing besides the two
    // indices.
    const int nlevels = (ms->level == 0 && s != nullptr) ? 1 : ms->level;
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++)
        PushOneCapture(ms, i, s, e);
    return nlevels;
}

// A position relative to the string's end when negative, as the library does.
ptrdiff_t RelativePosition(ptrdiff_t pos, size_t len)
{
    if (pos < 0)
        pos += static_cast<ptrdiff_t>(len) + 1;
    return pos >= 0 ? pos : 0;
}

int FindAux(lua_State* L, bool find)
{
    size_t l1 = 0;
    size_t l2 = 0;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    // The 1-based start becomes a 0-based offset clamped to [0, l1]: 1 becomes 0, and 100 on a
    // string of length 5 becomes 5.
    ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<size_t>(init) > l1)
        init = static_cast<ptrdiff_t>(l1);
    MatchState ms;
    InitState(&ms, L, s, l1);
    // A plain search is used when the fourth argument is true or when the pattern holds none of
    // the special characters.
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        const char* s2 = FindPlain(&ms, s + init, l1 - static_cast<size_t>(init), p, l2);
        if (s2 != nullptr) {
            lua_pushinteger(L, s2 - s + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(s2 - s + static_cast<ptrdiff_t>(l2)));
            return 2;
        }
    } else {
        const bool anchor = (*p == '^');
        if (anchor)
            p++;
        const char* s1 = s + init;
        // The start position may reach the string's end, where an empty match can still succeed;
        // an anchored pattern is tried only at init.
        do {
            ms.level = 0;
            ms.depth = 0;
            const char* e = DoMatch(&ms, s1, p);
            if (e != nullptr) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1); // start
                    // e - s is the 1-based index of the last matched character, so the end index
                    // is inclusive.
                    lua_pushinteger(L, e - s);      // end
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, e);
            }
        } while (s1++ < ms.srcEnd && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

// Upvalues are the string, the pattern and the offset to resume from. A leading '^' is not
// stripped here, so it matches as a literal character.
int GMatchAux(lua_State* L)
{
    size_t ls = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms;
    InitState(&ms, L, s, ls);
    for (const char* src = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); src <= ms.srcEnd;
         src++) {
        ms.level = 0;
        ms.depth = 0;
        const char* e = DoMatch(&ms, src, p);
        if (e != nullptr) {
            lua_Integer newStart = e - s;
            // Without this step an empty match would repeat forever at the same offset.
            if (e == src)
                newStart++; // empty match: go at least one position
            lua_pushinteger(L, newStart);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    return 0; // not found
}

// In the replacement text, "%0" inserts the whole match, "%1" to "%9" insert captures, and '%'
// before any other character inserts that character.
void AddString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    size_t l = 0;
    const char* news = lua_tolstring(ms->L, 3, &l);
    for (size_t i = 0; i < l; i++) {
        if (news[i] != kEscape) {
            luaL_addchar(b, news[i]);
        } else {
            i++; // skip the escape
            if (!std::isdigit(Byte(news[i]))) {
                luaL_addchar(b, news[i]);
            } else if (news[i] == '0') {
                luaL_addlstring(b, s, static_cast<size_t>(e - s));
            } else {
                PushOneCapture(ms, news[i] - '1', s, e);
                luaL_addvalue(b); // add capture to accumulated result
            }
        }
    }
}

// A function is called, unprotected, with the captures; a table is indexed by the first capture or
// the whole match. A nil or false result keeps the matched text.
void AddValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = ms->L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddString(ms, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        PushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        break;
    }
    if (!lua_toboolean(L, -1)) { // nil or false?
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s)); // keep the original text
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b); // add the result to the accumulator
}

} // namespace

int Find(lua_State* L)
{
    return FindAux(L, true);
}

int Match(lua_State* L)
{
    return FindAux(L, false);
}

int GMatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // Drops any extra arguments, so the closure's three upvalues are exactly the string, the
    // pattern and the offset 0.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GMatchAux, 3);
    return 1;
}

int GSub(lua_State* L)
{
    size_t srcl = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    // By default this allows one replacement per position, the string's end included, which is the
    // most the loop can make.
    const lua_Integer maxS = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    const bool anchor = (*p == '^');
    if (anchor)
        p++;
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    InitState(&ms, L, src, srcl);
    lua_Integer n = 0;
    while (n < maxS) {
        ms.level = 0;
        ms.depth = 0;
        const char* e = DoMatch(&ms, src, p);
        if (e != nullptr) {
            n++;
            AddValue(&ms, &b, src, e);
        }
        // After an empty match one character is copied and the search moves on. So gsub("ab",
        // "x*", "-") gives "-a-b-" with n = 3.
        if (e != nullptr && e > src) // non-empty match?
            src = e;                 // skip it
        else if (src < ms.srcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor)
            break;
    }
    // Whatever the loop did not reach, after an anchored try or once maxS replacements are made,
    // is copied unchanged.
    luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

} // namespace kw_luapattern
