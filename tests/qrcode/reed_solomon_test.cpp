#include "qrcode/reed_solomon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace qr {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// An independent oracle: GF(256) products by shift and add, and the EC
// codewords by the shift-register division, with no tables and no
// polynomial objects.
int SlowMul(int a, int b) {
  int product = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= a;
    a <<= 1;
    if (a & 0x100) a ^= 0x11D;
  }
  return product;
}

std::vector<int> SlowEcWords(const std::vector<int>& data, int ecCount) {
  std::vector<int> generator(static_cast<std::size_t>(ecCount), 0);  // monic, leading 1 left out
  generator.back() = 1;
  int root = 1;
  for (int i = 0; i < ecCount; ++i) {  // multiply by (x + alpha^i)
    for (int j = 0; j < ecCount; ++j) {
      generator[j] = SlowMul(generator[j], root);
      if (j + 1 < ecCount) generator[j] ^= generator[j + 1];
    }
    root = SlowMul(root, 2);
  }
  std::vector<int> remainder(static_cast<std::size_t>(ecCount), 0);
  for (int byte : data) {
    const int factor = byte ^ remainder[0];
    remainder.erase(remainder.begin());
    remainder.push_back(0);
    for (int j = 0; j < ecCount; ++j) remainder[j] ^= SlowMul(generator[j], factor);
  }
  return remainder;
}

TEST(TGenericGF, QrCodeFieldValues) {
  const auto field = TGenericGF::CreateQrCodeField();
  EXPECT_EQ(field->AlphaPower(0), 1);
  EXPECT_EQ(field->AlphaPower(8), 29);
  EXPECT_EQ(field->AlphaPower(255), 1);
  EXPECT_EQ(field->FieldMul(2, 128), 29);
  EXPECT_EQ(field->FieldMul(0, 77), 0);
  EXPECT_EQ(field->FieldMul(77, 0), 0);
  EXPECT_EQ(field->MulInverse(2), 142);
  EXPECT_EQ(field->MulInverse(1), 1);
  EXPECT_EQ(field->MulInverse(0), 0);
  EXPECT_EQ(TGenericGF::FieldAdd(0x53, 0xCA), 0x99);
  EXPECT_EQ(field->RootOffset(), 0);
  for (int a = 1; a < 256; ++a) {
    EXPECT_EQ(field->FieldMul(a, field->MulInverse(a)), 1) << a;
    for (int b : {1, 2, 3, 0x53, 0x8E, 255}) EXPECT_EQ(field->FieldMul(a, b), SlowMul(a, b));
  }
}

TEST(TGenericGFPoly, NormalisesAndCombines) {
  const auto field = TGenericGF::CreateQrCodeField();
  TGenericGFPoly* p = field->NewPoly({0, 0, 3, 0, 7});
  EXPECT_THAT(p->Terms(), ElementsAre(3, 0, 7));
  EXPECT_EQ(p->TopPower(), 2);
  EXPECT_EQ(p->TermAt(0), 7);
  EXPECT_EQ(p->TermAt(2), 3);
  EXPECT_THAT(field->NewPoly({0, 0, 0})->Terms(), ElementsAre(0));
  EXPECT_TRUE(field->ZeroPoly()->IsNullPoly());

  // Adding a polynomial to itself cancels every term.
  EXPECT_TRUE(p->PolyAdd(p)->IsNullPoly());
  EXPECT_EQ(p->PolyAdd(field->ZeroPoly()), p);
  EXPECT_EQ(field->ZeroPoly()->PolyAdd(p), p);
  EXPECT_THAT(p->PolyAdd(field->NewPoly({1, 1}))->Terms(), ElementsAre(3, 1, 6));
  EXPECT_THAT(field->MakeMonomial(3, 5)->Terms(), ElementsAre(5, 0, 0, 0));
  EXPECT_EQ(field->MakeMonomial(3, 0), field->ZeroPoly());
  EXPECT_EQ(field->MakeMonomial(-1, 5), nullptr);
  EXPECT_EQ(p->PolyMulTerm(-1, 5), nullptr);
  EXPECT_EQ(p->PolyMulTerm(2, 0), field->ZeroPoly());
  EXPECT_EQ(p->PolyMul(field->ZeroPoly()), field->ZeroPoly());

  const auto other = TGenericGF::CreateQrCodeField();
  EXPECT_EQ(p->PolyAdd(other->NewPoly({1})), nullptr);
  EXPECT_EQ(p->PolyMul(other->NewPoly({1})), nullptr);
  EXPECT_EQ(p->PolyAdd(nullptr), nullptr);
  EXPECT_TRUE(p->PolyDivMod(other->NewPoly({1})).empty());
  EXPECT_TRUE(p->PolyDivMod(field->ZeroPoly()).empty());
}

TEST(TGenericGFPoly, DivisionGivesQuotientAndRemainder) {
  const auto field = TGenericGF::CreateQrCodeField();
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    TIntegerArray a(1 + random() % 20), b(1 + random() % 8);
    for (auto& t : a) t = static_cast<std::int32_t>(random() % 256);
    for (auto& t : b) t = static_cast<std::int32_t>(random() % 256);
    b[0] = 1 + static_cast<std::int32_t>(random() % 255);
    TGenericGFPoly* dividend = field->NewPoly(a);
    TGenericGFPoly* divisor = field->NewPoly(b);
    const TGenericGFPolyArray result = dividend->PolyDivMod(divisor);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_TRUE(result[1]->IsNullPoly() || result[1]->TopPower() < divisor->TopPower());
    TGenericGFPoly* back = result[0]->PolyMul(divisor)->PolyAdd(result[1]);
    EXPECT_EQ(back->Terms(), dividend->Terms());
  }
}

TEST(TReedSolomonEncoder, GeneratorsAreTheProductsOfTheirRoots) {
  const auto field = TGenericGF::CreateQrCodeField();
  TReedSolomonEncoder encoder(*field);
  EXPECT_THAT(encoder.GeneratorOfDegree(0)->Terms(), ElementsAre(1));
  EXPECT_THAT(encoder.GeneratorOfDegree(7)->Terms(),
              ElementsAre(1, 127, 122, 154, 164, 11, 68, 117));
  const int logs[] = {0, 87, 229, 146, 149, 238, 102, 21};  // the same as powers of alpha
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(encoder.GeneratorOfDegree(7)->Terms()[i], field->AlphaPower(logs[i]));
  }
  EXPECT_EQ(encoder.GeneratorOfDegree(30)->TopPower(), 30);
  EXPECT_EQ(encoder.GeneratorOfDegree(3), encoder.GeneratorOfDegree(3));  // cached
}

TEST(TReedSolomonEncoder, FillsTheEcSlotsOfTheStandardsExample) {
  const auto field = TGenericGF::CreateQrCodeField();
  TReedSolomonEncoder encoder(*field);
  TIntegerArray words = {16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17};
  words.resize(26, 0);
  encoder.FillEcWords(words, 10);
  EXPECT_THAT(TIntegerArray(words.begin() + 16, words.end()),
              ElementsAre(165, 36, 212, 193, 237, 54, 199, 135, 44, 85));
  EXPECT_THAT(TIntegerArray(words.begin(), words.begin() + 16),
              ElementsAre(16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17));
}

TEST(TReedSolomonEncoder, AgreesWithAShiftRegisterForEveryBlockShape) {
  std::mt19937 random(11);
  for (int ecCount : {7, 10, 13, 17, 18, 22, 26, 28, 30}) {
    for (int round = 0; round < 40; ++round) {
      std::vector<int> data(1 + random() % 60);
      for (int& d : data) d = static_cast<int>(random() % 256);
      if (round == 0) std::fill(data.begin(), data.end(), 0);  // all zero: all-zero EC
      if (round == 1) data = {0, 0, 0, 1};  // leading zero words vanish, the result holds
      const auto field = TGenericGF::CreateQrCodeField();
      TReedSolomonEncoder encoder(*field);
      TIntegerArray words(data.begin(), data.end());
      words.resize(data.size() + static_cast<std::size_t>(ecCount), 0);
      encoder.FillEcWords(words, ecCount);
      const std::vector<int> expected = SlowEcWords(data, ecCount);
      ASSERT_THAT(TIntegerArray(words.end() - ecCount, words.end()), ElementsAreArray(expected))
          << ecCount << " EC words, round " << round;
    }
  }
}

TEST(TReedSolomonEncoder, ARemainderOfLowerDegreeIsRightAligned) {
  // The first two-word block whose remainder has a zero leading coefficient.
  std::vector<int> data;
  for (int word = 1; word < 65536 && data.empty(); ++word) {
    const std::vector<int> candidate = {word >> 8, word & 0xFF};
    if (SlowEcWords(candidate, 7)[0] == 0) data = candidate;
  }
  ASSERT_FALSE(data.empty());
  const auto field = TGenericGF::CreateQrCodeField();
  TReedSolomonEncoder encoder(*field);
  TIntegerArray words = {data[0], data[1], 9, 9, 9, 9, 9, 9, 9};
  encoder.FillEcWords(words, 7);
  EXPECT_EQ(words[2], 0);
  EXPECT_THAT(TIntegerArray(words.begin() + 2, words.end()), ElementsAreArray(SlowEcWords(data, 7)));
}

TEST(TReedSolomonEncoder, WithoutSlotsOrDataTheBufferStaysAsItWas) {
  const auto field = TGenericGF::CreateQrCodeField();
  TReedSolomonEncoder encoder(*field);
  TIntegerArray words = {1, 2, 3};
  encoder.FillEcWords(words, 0);
  EXPECT_THAT(words, ElementsAre(1, 2, 3));
  encoder.FillEcWords(words, 3);
  EXPECT_THAT(words, ElementsAre(1, 2, 3));
  encoder.FillEcWords(words, 5);
  EXPECT_THAT(words, ElementsAre(1, 2, 3));
  encoder.FillEcWords(words, -1);
  EXPECT_THAT(words, ElementsAre(1, 2, 3));
}

TEST(TBlockPair, KeepsBothHalves) {
  const TBlockPair pair({1, 2}, {3});
  EXPECT_THAT(pair.BlockData(), ElementsAre(1, 2));
  EXPECT_THAT(pair.BlockEc(), ElementsAre(3));
}

}  // namespace
}  // namespace qr
