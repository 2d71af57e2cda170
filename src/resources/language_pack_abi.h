#pragma once
// The interface of a language pack, for pack authors.
//
// A language pack is a shared library in the program's folder named after the
// program, a language suffix and ".so", for example "rorizarur_th.so"; its
// language code is the file name without ".so" ("rorizarur_th"), which is the
// value of the setting "Interface Language" that selects it. The program code
// "rorizarur_en" is the built-in language and has no pack.
//
// The library exports the C functions below. A library counts as a pack when
// it exports clsResources_GetResStr; each of the other functions may be left
// out, which the program treats as a failed answer (a pack without
// clsResources_GetLangName is not offered in the language list).
//
// Texts are UTF-8 and NUL-terminated. The pack keeps ownership of every text it
// returns; a text must stay valid at least until the next call into the pack
// (static texts are simplest). The program copies each text at once and calls
// the pack from one thread only.
//
// Build a pack, for example, with
//   g++ -shared -fPIC -o rorizarur_th.so pack.cpp
// where pack.cpp includes this header and defines the functions.

#include <stdint.h>

#if defined(__GNUC__)
#define LANGUAGE_PACK_EXPORT __attribute__((visibility("default")))
#else
#define LANGUAGE_PACK_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The text of a numbered interface text, or NULL or "" when the pack has none
// (the program then uses its own text). Markers such as "</resNewLine>" and
// "</resInsert1>" are replaced by the program after the text is returned.
LANGUAGE_PACK_EXPORT const char* clsResources_GetResStr(int32_t number);
// The language's name in that language (shown in the language list).
LANGUAGE_PACK_EXPORT const char* clsResources_GetLangName(void);
// The language's name in English.
LANGUAGE_PACK_EXPORT const char* clsResources_GetLangNameWestern(void);
// The translator's name.
LANGUAGE_PACK_EXPORT const char* clsResources_GetTradName(void);
// The character-set number for the windows' fonts (for example 222 Thai,
// 161 Greek, 0 Western).
LANGUAGE_PACK_EXPORT int32_t clsResources_GetCharset(void);

#ifdef __cplusplus
}
#endif

// Pointer types through which the program calls the functions above.
typedef const char* (*clsResources_GetResStr_t)(int32_t number);
typedef const char* (*clsResources_Text_t)(void);
typedef int32_t (*clsResources_GetCharset_t)(void);
