// Language packs for the tests, one library per variant (see tests/CMakeLists.txt):
//   PACK_FULL      a complete pack with a few texts
//   PACK_GREEK     a Greek pack whose native name came back as question marks
//   PACK_NO_NAME   a pack without a native name
//   NOT_A_PACK     a library that offers none of the pack's functions
//   PACK_ECHO      a pack with a text for every number: "@" and the number,
//                  so that a window shows which of its texts came from the pack
#ifndef NOT_A_PACK
#include "resources/language_pack_abi.h"
#endif

#if defined(PACK_FULL)
const char* clsResources_GetResStr(int32_t number) {
    switch (number) {
    case 10000: return "Pack title";
    case 10006: return "PackKey0001";  // must never replace the registry name
    case 10101: return "";             // blank: the program's own text stays
    case 10050: return "Pack only </resInsert1>";
    case 10105: return "\xce\xb1</resNewLine></resInsert1>|</resInsert2></resTab>";
    default: return nullptr;
    }
}
const char* clsResources_GetLangName(void) { return "Xxish"; }
const char* clsResources_GetLangNameWestern(void) { return "Test language"; }
const char* clsResources_GetTradName(void) { return "Test translator"; }
int32_t clsResources_GetCharset(void) { return 222; }

#elif defined(PACK_GREEK)
const char* clsResources_GetResStr(int32_t) { return nullptr; }
const char* clsResources_GetLangName(void) { return "????????"; }
const char* clsResources_GetLangNameWestern(void) { return "Greek"; }
int32_t clsResources_GetCharset(void) { return 161; }

#elif defined(PACK_NO_NAME)
const char* clsResources_GetResStr(int32_t) { return nullptr; }
const char* clsResources_GetLangName(void) { return ""; }
const char* clsResources_GetLangNameWestern(void) { return "Nameless"; }

#elif defined(PACK_ECHO)
#include <map>
#include <string>
const char* clsResources_GetResStr(int32_t number) {
    static std::map<int32_t, std::string> texts;
    std::string& text = texts[number];
    if (text.empty()) text = "@" + std::to_string(number);
    return text.c_str();
}
const char* clsResources_GetLangName(void) { return "Echo"; }

#elif defined(NOT_A_PACK)
extern "C" __attribute__((visibility("default"))) int some_other_library_function(void) { return 1; }
#endif
