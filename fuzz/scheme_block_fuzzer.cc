// Any bytes as the content of the scheme file, and any bytes as the scheme text inside a
// well-formed block.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "scheme/scheme.h"
#include "scheme/scheme_block.h"
#include "text/codepage.h"

namespace {

using quillon::CodePage;

// Whatever a scheme holds can be shown: colours fit in 24 bits, the font has a name the
// chooser takes and a size the editor can draw.
void CheckUsable(const quillon::ParsedScheme& scheme) {
  for (const std::optional<int>& colour : scheme.colours) {
    if (colour) FUZZ_CHECK(*colour >= 0 && *colour <= 0xFFFFFF);
  }
  FUZZ_CHECK(scheme.face_name.size() <= quillon::kMaxFaceNameBytes);
  FUZZ_CHECK(scheme.point_size >= 0);
  const int drawn = quillon::EditorPointSize(scheme.point_size);
  FUZZ_CHECK(drawn >= 1 && drawn <= quillon::kMaxEditorPointSize);
}

void CheckBlock(std::string_view block) {
  const std::string data = quillon::UnpackSchemeBlock(block);
  if (!data.empty()) {
    // A block that unpacks says how long its data is, and its data packs back the same way.
    FUZZ_CHECK(block.size() >= 8);
    uint32_t stored = 0;
    for (int i = 3; i >= 0; --i) stored = (stored << 8) | static_cast<uint8_t>(block[4 + i]);
    FUZZ_CHECK(stored <= quillon::kMaxSchemeBlockData);
    FUZZ_CHECK(data.size() <= 2 * static_cast<size_t>(stored));
    // Data up to twice the stored length unpacks, but only data within the bound packs.
    if (data.size() <= quillon::kMaxSchemeBlockData) {
      FUZZ_CHECK(quillon::UnpackSchemeBlock(quillon::PackSchemeBlock(data)) == data);
    } else {
      FUZZ_CHECK(quillon::PackSchemeBlock(data).empty());
    }
  }
  for (const CodePage cp : {CodePage::kUtf8, CodePage::kDoubleByte}) {
    const std::optional<quillon::ParsedScheme> scheme = quillon::SchemeFromBlock(block, cp);
    if (data.empty()) FUZZ_CHECK(!scheme);
    if (scheme) CheckUsable(*scheme);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    // The rest is a scheme text: pack it so that the text reader sees it.
    const std::string block = quillon::PackSchemeBlock(rest);
    FUZZ_CHECK(quillon::UnpackSchemeBlock(block) == rest);
    CheckBlock(block);
    for (const CodePage cp : {CodePage::kUtf8, CodePage::kDoubleByte}) {
      if (const auto scheme = quillon::ParseSchemeText(rest, cp)) CheckUsable(*scheme);
    }
  } else {
    CheckBlock(rest);
  }
  return 0;
}
