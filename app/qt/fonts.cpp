/*
 * Picks an installed font family through fontconfig and wraps it in a QFont of a given pixel size.
 * ChooseFont tries the face names in order, then, if asked, the family fontconfig prefers for
 * simplified Chinese, and otherwise leaves the QFont its default family. Both lookups build a
 * pattern, substitute, match and read the result; nothing is cached between calls.
 */
#include "app/qt/fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>

#include "app/texts.h"

namespace mc::qt {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

std::optional<std::string> FamilyOf(FcPattern* font) {
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr) {
    return std::nullopt;
  }
  // The string belongs to the pattern, so it is copied before the caller's Pattern destroys it.
  return std::string(reinterpret_cast<const char*>(family));
}

// The installed family that answers to `face`, if any: fontconfig matches
// any font, so the match counts only when one of its names is the face.
std::optional<std::string> InstalledFamily(std::string_view face) {
  Pattern pattern(FcPatternCreate());
  const std::string name(face);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // FcFontMatch needs both substitutions done first: the configuration's rules, then defaults for
  // what is still unset.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return std::nullopt;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    // A font can list several names; the comparison is exact, case included, and the font's first
    // name is returned even when a later one matched.
    if (name == reinterpret_cast<const char*>(family)) return FamilyOf(match.get());
  }
  return std::nullopt;
}

// The family fontconfig chooses for text in simplified Chinese.
std::optional<std::string> ChineseFamily() {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn")));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return std::nullopt;
  FcLangSet* languages = nullptr;
  // The match is the nearest font, whether or not it holds Chinese, so its language set is checked
  // before its family is taken.
  if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &languages) != FcResultMatch ||
      FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("zh-cn")) ==
          FcLangDifferentLang) {
    return std::nullopt;
  }
  return FamilyOf(match.get());
}

}  // namespace

QFont ChooseFont(std::initializer_list<std::string_view> faces, int pixelSize, bool chinese) {
  std::optional<std::string> family;
  for (const std::string_view face : faces) {
    if ((family = InstalledFamily(face))) break;
  }
  if (!family && chinese) family = ChineseFamily();
  QFont font;
  if (family) font.setFamily(QString::fromStdString(*family));
  font.setPixelSize(pixelSize);
  return font;
}

QFont FormFont() { return ChooseFont({texts::kFormFontFace, "SimSun"}, 14, true); }
QFont CodeFont() { return ChooseFont({texts::kCodeFontFace, "FangSong"}, 16, true); }
QFont QRCodeWindowFont() { return ChooseFont({"Tahoma"}, 11, false); }

}  // namespace mc::qt
