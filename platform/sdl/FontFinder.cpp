#include "platform/sdl/FontFinder.h"

#include <fontconfig/fontconfig.h>

#include <memory>

// fontconfig keeps a little of the configuration it parses and never frees it; a sanitizer build
// would report that as ours. Read only by LeakSanitizer (this file is linked whenever text is).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace platform::sdl {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// 中 and 文: a font that has both is taken to cover the names.
bool coversChinese(FcPattern* font) {
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) return false;
  return FcCharSetHasChar(chars, 0x4E2D) && FcCharSetHasChar(chars, 0x6587);
}

std::optional<FontFile> match(const char* request) {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(request)));
  if (!pattern) return std::nullopt;
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern font(FcFontMatch(nullptr, pattern.get(), &result));
  if (!font) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(font.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  FontFile found;
  found.path = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(font.get(), FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
  found.coversChinese = coversChinese(font.get());
  return found;
}

}  // namespace

std::optional<FontFile> findFont() {
  if (!FcInit()) return std::nullopt;
  if (auto chinese = match("sans-serif:lang=zh-cn"); chinese && chinese->coversChinese) return chinese;
  return match("sans-serif");
}

}  // namespace platform::sdl
