// The QR encoder on any UTF-16 text, any encoding setting and any quiet
// zone width. Either no symbol comes out, or the grid is a symbol whose
// every structural part is where the symbology puts it, checked here from
// the symbology's own rules rather than from the encoder's tables:
//  - the side is 4v + 17 for a version v of 1 to 40, plus the quiet zone,
//    which reads light all round;
//  - the finder patterns with their separators, the timing patterns, the
//    alignment patterns and the dark module;
//  - both copies of the format information equal, a valid BCH (15,5) word
//    for level L; from version 7 on, both copies of the version
//    information equal, a valid BCH (18,6) word naming v;
//  - under the mask the format names, the data area reads back as the
//    version's Reed-Solomon blocks with every syndrome zero and the
//    remainder bits zero, which no other mask would give.
// Plain ASCII text short enough for version 40 always makes a symbol (an
// empty text is the generator's starting text, and encodes nothing).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/support/qrcode_fuzz_input.h"
#include "qrcode/QRCodeGenerator.h"
#include "qrcode/versions.h"

namespace {

class Symbol {
 public:
  explicit Symbol(const qr::T2DBooleanArray& modules)
      : modules_(modules), n_(static_cast<int>(modules.size())), function_(n_ * n_, false) {}

  int side() const { return n_; }
  bool Dark(int x, int y) const { return modules_[x][y]; }
  bool IsFunction(int x, int y) const { return function_[y * n_ + x]; }
  // Marks the module as part of a pattern and checks its colour.
  void Expect(int x, int y, bool dark) {
    FUZZ_CHECK(x >= 0 && y >= 0 && x < n_ && y < n_);
    function_[y * n_ + x] = true;
    FUZZ_CHECK(Dark(x, y) == dark);
  }
  void Reserve(int x, int y) { function_[y * n_ + x] = true; }

 private:
  const qr::T2DBooleanArray& modules_;
  int n_;
  std::vector<bool> function_;
};

// Centres of the alignment patterns in either direction: 6, then evenly
// spaced by an even step up to side - 7, the step rounded up; version 32
// alone takes a step of 26 instead of 28.
std::vector<int> AlignmentCentres(int version) {
  if (version == 1) return {};
  const int count = version / 7 + 2;
  const int last = 4 * version + 10;
  const int step = version == 32 ? 26 : (last - 6 + 2 * (count - 1) - 1) / (2 * (count - 1)) * 2;
  std::vector<int> centres(count);
  centres[0] = 6;
  for (int i = count - 1, at = last; i >= 1; --i, at -= step) centres[i] = at;
  return centres;
}

// The remainder of `value` (of `bits` bits) modulo the generator of
// degree `degree`: zero for a codeword of that BCH code.
int BchRemainder(int value, int bits, int generator, int degree) {
  for (int bit = bits - 1; bit >= degree; --bit) {
    if ((value >> bit) & 1) value ^= generator << (bit - degree);
  }
  return value;
}

void CheckFinder(Symbol& s, int left, int top) {
  for (int dy = -1; dy <= 7; ++dy) {
    for (int dx = -1; dx <= 7; ++dx) {
      const int x = left + dx, y = top + dy;
      if (x < 0 || y < 0 || x >= s.side() || y >= s.side()) continue;
      const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
      s.Expect(x, y, ring != 2 && ring != 4);  // ring 4: the separator
    }
  }
}

void CheckAlignment(Symbol& s, int cx, int cy) {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      s.Expect(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }
  }
}

bool MaskFlips(int mask, int x, int y) {
  switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (y / 2 + x / 3) % 2 == 0;
    case 5: return (x * y) % 2 + (x * y) % 3 == 0;
    case 6: return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
    default: return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
  }
}

// GF(256) with the symbology's polynomial x^8 + x^4 + x^3 + x^2 + 1.
int GfMultiply(int a, int b) {
  int product = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= a;
    a <<= 1;
    if (a & 0x100) a ^= 0x11D;
  }
  return product;
}

// c(alpha^i) for i below `ecCount`, the block read highest power first.
bool SyndromesAreZero(const std::vector<int>& block, int ecCount) {
  int alphaPower = 1;  // alpha^i
  for (int i = 0; i < ecCount; ++i) {
    int value = 0;
    for (const int codeword : block) value = GfMultiply(value, alphaPower) ^ codeword;
    if (value != 0) return false;
    alphaPower = GfMultiply(alphaPower, 2);
  }
  return true;
}

void CheckSymbol(const qr::T2DBooleanArray& modules) {
  Symbol s(modules);
  const int n = s.side();
  FUZZ_CHECK(n >= 21 && n <= 177 && (n - 17) % 4 == 0);
  const int version = (n - 17) / 4;

  CheckFinder(s, 0, 0);
  CheckFinder(s, n - 7, 0);
  CheckFinder(s, 0, n - 7);
  for (int i = 8; i < n - 8; ++i) {
    s.Expect(i, 6, i % 2 == 0);
    s.Expect(6, i, i % 2 == 0);
  }
  const std::vector<int> centres = AlignmentCentres(version);
  for (const int cx : centres) {
    for (const int cy : centres) {
      const bool onFinder = (cx == 6 && cy == 6) || (cx == 6 && cy == centres.back()) ||
                            (cx == centres.back() && cy == 6);
      if (!onFinder) CheckAlignment(s, cx, cy);
    }
  }
  s.Expect(8, n - 8, true);

  // Format bit k (value 2^k): the first copy around the top left finder,
  // the second split between the other two.
  int first = 0, second = 0;
  for (int k = 0; k < 15; ++k) {
    int x1, y1, x2, y2;
    if (k < 6)
      x1 = 8, y1 = k;
    else if (k < 8)
      x1 = 8, y1 = k + 1;
    else if (k == 8)
      x1 = 7, y1 = 8;
    else
      x1 = 14 - k, y1 = 8;
    if (k < 8)
      x2 = n - 1 - k, y2 = 8;
    else
      x2 = 8, y2 = n - 15 + k;
    s.Reserve(x1, y1);
    s.Reserve(x2, y2);
    first |= s.Dark(x1, y1) << k;
    second |= s.Dark(x2, y2) << k;
  }
  FUZZ_CHECK(first == second);
  const int format = first ^ 0x5412;
  FUZZ_CHECK(BchRemainder(format, 15, 0x537, 10) == 0);
  FUZZ_CHECK(format >> 13 == 1);  // level L
  const int mask = (format >> 10) & 7;

  if (version >= 7) {
    int topRight = 0, bottomLeft = 0;
    for (int k = 0; k < 18; ++k) {
      const int a = n - 11 + k % 3, b = k / 3;
      s.Reserve(a, b);
      s.Reserve(b, a);
      topRight |= s.Dark(a, b) << k;
      bottomLeft |= s.Dark(b, a) << k;
    }
    FUZZ_CHECK(topRight == bottomLeft);
    FUZZ_CHECK(topRight >> 12 == version);
    FUZZ_CHECK(BchRemainder(topRight, 18, 0x1F25, 12) == 0);
  }

  // The data area in its reading order: two-column strips from the right,
  // up and down in turn, the timing column passed over.
  std::vector<bool> bits;
  for (int right = n - 1; right >= 1; right -= 2) {
    if (right == 6) right = 5;
    const bool upward = ((right + 1) & 2) == 0;
    for (int step = 0; step < n; ++step) {
      const int y = upward ? n - 1 - step : step;
      for (int x = right; x >= right - 1; --x) {
        if (!s.IsFunction(x, y)) bits.push_back(s.Dark(x, y) != MaskFlips(mask, x, y));
      }
    }
  }
  const std::unique_ptr<qr::TVersion> record = qr::MakeVersion(version);
  const qr::TECBlocks& blocks =
      record->LevelBlocksFor(qr::TErrorCorrectionLevel(qr::TErrorCorrectionLevel::kL));
  const int codewords = record->CodewordCount();
  FUZZ_CHECK(static_cast<int>(bits.size()) >= 8 * codewords);
  FUZZ_CHECK(bits.size() - 8 * codewords <= 7);
  for (std::size_t i = 8 * codewords; i < bits.size(); ++i) FUZZ_CHECK(!bits[i]);

  std::vector<int> bytes(codewords);
  for (int i = 0; i < codewords; ++i) {
    for (int b = 0; b < 8; ++b) bytes[i] = bytes[i] << 1 | bits[8 * i + b];
  }
  std::vector<int> dataLength;
  for (const qr::TECB& group : blocks.Groups()) {
    for (int b = 0; b < group.GroupBlocks(); ++b) dataLength.push_back(group.DataPerBlock());
  }
  const int ec = blocks.EcPerBlock();
  std::vector<std::vector<int>> block(dataLength.size());
  std::size_t at = 0;
  for (int i = 0; i < dataLength.back(); ++i) {
    for (std::size_t b = 0; b < block.size(); ++b) {
      if (i < dataLength[b]) block[b].push_back(bytes[at++]);
    }
  }
  for (int i = 0; i < ec; ++i) {
    for (auto& codewordsOfBlock : block) codewordsOfBlock.push_back(bytes[at++]);
  }
  FUZZ_CHECK(at == static_cast<std::size_t>(codewords));
  for (const auto& codewordsOfBlock : block) FUZZ_CHECK(SyndromesAreZero(codewordsOfBlock, ec));
}

bool IsShortAscii(const std::u16string& text, qr::TQRTextEncoding encoding) {
  if (text.empty() || encoding == qr::qteNumeric || encoding == qr::qteAlphanumeric) return false;
  const std::size_t capacity = encoding == qr::qteUtf8WithBom ? 2950 : 2953;
  if (text.size() > capacity) return false;
  for (const char16_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const mc::fuzz::QrFuzzInput input = mc::fuzz::ReadQrFuzzInput(data, size);
  const std::u16string& text = input.text;
  const qr::TQRTextEncoding encoding = input.encoding;
  const std::int32_t quietZone = input.quietZone;

  qr::TQRCodeGenerator generator;
  generator.SetQuietZoneWidth(quietZone);
  generator.SetTextEncoding(encoding);
  generator.SetText(text);
  const int quiet =
      quietZone >= 0 && quietZone <= qr::TQRCodeGenerator::kMaxQuietZone ? quietZone : 4;
  FUZZ_CHECK(generator.QuietZoneWidth() == quiet);

  const qr::T2DBooleanArray& modules = generator.DarkModules();
  if (modules.empty()) {
    FUZZ_CHECK(!IsShortAscii(text, encoding));
    return 0;
  }
  CheckSymbol(modules);
  const int n = static_cast<int>(modules.size());
  FUZZ_CHECK(generator.RowCount() == n + 2 * quiet && generator.ColumnCount() == n + 2 * quiet);
  for (int row = -1; row <= generator.RowCount(); ++row) {
    for (int column = -1; column <= generator.ColumnCount(); ++column) {
      const int x = column - quiet, y = row - quiet;
      const bool inside = x >= 0 && y >= 0 && x < n && y < n;
      FUZZ_CHECK(generator.IsDark(row, column) == (inside && modules[x][y]));
    }
  }
  return 0;
}
