/*
 * Checks the Galois field arithmetic, its polynomials and the Reed-Solomon encoder, first against
 * fixed values and then against slower computations. Field products are held against
 * ShiftAndAddProduct, and EC words against ReferenceEcWords, which divides polynomials.
 * FillEcWordsOf carries the encoder comparisons: it appends zeroed slots to the data, has the
 * encoder fill them and returns just those slots. The random generators have fixed seeds, so a
 * failing round fails again on the next run.
 */
#include "qrcode/reed_solomon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "tests/qrcode/reference_reed_solomon.h"

namespace qr {
namespace {

using test_support::ReferenceEcWords;
using test_support::ShiftAndAddProduct;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(TGenericGF, QrCodeFieldValues) {
  const auto field = TGenericGF::CreateQrCodeField();
  EXPECT_EQ(field->AlphaPower(0), 1);
  // alpha is 2, so alpha^8 is 0x100, which 0x11D reduces to 0x1D = 29. The 255 nonzero elements
  // form one cycle, which brings power 255 back to 1.
  EXPECT_EQ(field->AlphaPower(8), 29);
  EXPECT_EQ(field->AlphaPower(255), 1);
  EXPECT_EQ(field->FieldMul(2, 128), 29);
  // 2 * 142 is 0x11C, and 0x11C ^ 0x11D = 1.
  EXPECT_EQ(field->MulInverse(2), 142);
  EXPECT_EQ(field->MulInverse(1), 1);
  // Zero has no inverse; the field answers 0 instead of failing.
  EXPECT_EQ(field->MulInverse(0), 0);
  EXPECT_EQ(TGenericGF::FieldAdd(0x53, 0xCA), 0x99);
  EXPECT_EQ(field->RootOffset(), 0);
}

// Fields of other sizes, polynomials and root offsets build their own
// tables; the QR code field reads the compiled-in ones.
struct FieldCase {
  // primitivePoly includes its top term, the bit equal to size: 0x13 is 16 + 3 for GF(16).
  // ShiftAndAddProduct relies on that bit to bring a product back below size.
  std::int32_t primitivePoly, size, rootOffset;
};
// Later cases pick entries by index, so a new field belongs at the end.
const FieldCase kFields[] = {
    {0x11D, 256, 0},  // QR code
    {0x11D, 256, 1},  // the same tables, other generator roots
    {0x12D, 256, 0},  // another primitive polynomial of degree 8
    {0x13, 16, 1},    // GF(16), x^4 + x + 1
    {0xB, 8, 0},      // GF(8), x^3 + x + 1
    {0x7, 4, 0},      // GF(4), x^2 + x + 1
};

TEST(TGenericGF, ProductsAndInversesAgreeWithShiftAndAddForEveryPair) {
  for (const FieldCase& f : kFields) {
    TGenericGF field(f.primitivePoly, f.size, f.rootOffset);
    for (int a = 0; a < f.size; ++a) {
      if (a > 0) {
        ASSERT_EQ(field.FieldMul(a, field.MulInverse(a)), 1) << a;
      }
      for (int b = 0; b < f.size; ++b) {
        ASSERT_EQ(field.FieldMul(a, b), ShiftAndAddProduct(a, b, f.primitivePoly, f.size))
            << a << " * " << b << " over " << f.primitivePoly;
      }
    }
    // alpha is 2: its powers are its repeated products.
    for (int i = 1; i < f.size; ++i) {
      // The last step, i = size - 1, also checks that the powers wrap around to 1.
      EXPECT_EQ(field.AlphaPower(i),
                ShiftAndAddProduct(field.AlphaPower(i - 1), 2, f.primitivePoly, f.size));
    }
  }
}

TEST(TGenericGFPoly, NormalisesAndCombines) {
  const auto field = TGenericGF::CreateQrCodeField();
  TGenericGFPoly* p = field->NewPoly({0, 0, 3, 0, 7});
  // Leading zeros are dropped but inner ones stay: this is 3x^2 + 7, and TermAt counts powers from
  // the constant term.
  EXPECT_THAT(p->Terms(), ElementsAre(3, 0, 7));
  EXPECT_EQ(p->TopPower(), 2);
  EXPECT_EQ(p->TermAt(0), 7);
  EXPECT_EQ(p->TermAt(2), 3);
  // The zero polynomial keeps a single 0 term, so Terms() is not empty even here.
  EXPECT_THAT(field->NewPoly({0, 0, 0})->Terms(), ElementsAre(0));
  EXPECT_TRUE(field->ZeroPoly()->IsNullPoly());

  // Adding a polynomial to itself cancels every term.
  EXPECT_TRUE(p->PolyAdd(p)->IsNullPoly());
  // These compare pointers: adding zero hands back the other operand itself, and a product with
  // zero is the field's one ZeroPoly object.
  EXPECT_EQ(p->PolyAdd(field->ZeroPoly()), p);
  EXPECT_EQ(field->ZeroPoly()->PolyAdd(p), p);
  // Terms are added by XOR from the constant end: 7 ^ 1 = 6.
  EXPECT_THAT(p->PolyAdd(field->NewPoly({1, 1}))->Terms(), ElementsAre(3, 1, 6));
  EXPECT_THAT(field->MakeMonomial(3, 5)->Terms(), ElementsAre(5, 0, 0, 0));
  EXPECT_EQ(field->MakeMonomial(3, 0), field->ZeroPoly());
  EXPECT_EQ(field->MakeMonomial(-1, 5), nullptr);
  EXPECT_EQ(p->PolyMulTerm(-1, 5), nullptr);
  EXPECT_EQ(p->PolyMulTerm(2, 0), field->ZeroPoly());
  EXPECT_EQ(p->PolyMul(field->ZeroPoly()), field->ZeroPoly());

  // A second field with the same parameters still counts as foreign. Sums and products across
  // fields give nullptr, while a division that can't be done gives an empty array.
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
    // A nonzero leading term keeps the divisor from being the zero polynomial, for which
    // PolyDivMod returns an empty array.
    b[0] = 1 + static_cast<std::int32_t>(random() % 255);
    TGenericGFPoly* dividend = field->NewPoly(a);
    TGenericGFPoly* divisor = field->NewPoly(b);
    const TGenericGFPolyArray result = dividend->PolyDivMod(divisor);
    ASSERT_EQ(result.size(), 2u);
    // A constant divisor has degree 0 and nothing lies below that, so its remainder must be the
    // zero polynomial.
    EXPECT_TRUE(result[1]->IsNullPoly() || result[1]->TopPower() < divisor->TopPower());
    // quotient * divisor + remainder must rebuild the dividend. The result is another object, so
    // the terms are compared and not the pointers.
    TGenericGFPoly* back = result[0]->PolyMul(divisor)->PolyAdd(result[1]);
    EXPECT_EQ(back->Terms(), dividend->Terms());
  }
}

TEST(TReedSolomonEncoder, GeneratorsAreTheProductsOfTheirRoots) {
  const auto field = TGenericGF::CreateQrCodeField();
  TReedSolomonEncoder encoder(*field);
  EXPECT_THAT(encoder.GeneratorOfDegree(0)->Terms(), ElementsAre(1));
  // The roots are alpha^0 to alpha^6. Their XOR, 1 ^ 2 ^ 4 up to 64, is the second term 127, and
  // their product alpha^(0 + 1 + ... + 6) = alpha^21 is the last, 117.
  EXPECT_THAT(encoder.GeneratorOfDegree(7)->Terms(),
              ElementsAre(1, 127, 122, 154, 164, 11, 68, 117));
  const int logs[] = {0, 87, 229, 146, 149, 238, 102, 21};  // the same as powers of alpha
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(encoder.GeneratorOfDegree(7)->Terms()[i], field->AlphaPower(logs[i]));
  }
  EXPECT_EQ(encoder.GeneratorOfDegree(30)->TopPower(), 30);
  EXPECT_EQ(encoder.GeneratorOfDegree(3), encoder.GeneratorOfDegree(3));  // cached
  // Every root makes the generator vanish.
  TGenericGFPoly* g = encoder.GeneratorOfDegree(10);
  for (int i = 0; i < 10; ++i) {
    const int x = field->AlphaPower(i);
    int value = 0;
    // Horner's scheme, from the highest power down: multiply by x, then add the next term.
    for (int term : g->Terms()) value = field->FieldMul(value, x) ^ term;
    EXPECT_EQ(value, 0) << "alpha^" << i;
  }
}

TEST(TReedSolomonEncoder, FillsTheEcSlotsOfTheStandardsExample) {
  const auto field = TGenericGF::CreateQrCodeField();
  TReedSolomonEncoder encoder(*field);
  TIntegerArray words = {16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17};
  // FillEcWords takes one buffer with the EC slots at its end: 16 data words and 10 slots make 26.
  words.resize(26, 0);
  encoder.FillEcWords(words, 10);
  EXPECT_THAT(TIntegerArray(words.begin() + 16, words.end()),
              ElementsAre(165, 36, 212, 193, 237, 54, 199, 135, 44, 85));
  EXPECT_THAT(TIntegerArray(words.begin(), words.begin() + 16),
              ElementsAre(16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17));
}

// The data of one round: random words below `size`, with an all-zero
// block first and a block with leading zero words second.
TIntegerArray RoundData(std::mt19937& random, int round, int size) {
  // At least one word, since FillEcWords leaves a buffer without data untouched.
  TIntegerArray data(1 + random() % 150);
  for (auto& word : data) word = static_cast<std::int32_t>(random() % static_cast<unsigned>(size));
  if (round == 0) std::fill(data.begin(), data.end(), 0);
  // Valid in each field of kFields, as 1 is below the smallest size, 4.
  if (round == 1) data = {0, 0, 0, 1};
  return data;
}

TIntegerArray FillEcWordsOf(TGenericGF& field, const TIntegerArray& data, int ecCount) {
  TIntegerArray words(data);
  words.resize(data.size() + static_cast<std::size_t>(ecCount), 0);
  TReedSolomonEncoder(field).FillEcWords(words, ecCount);
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), words.begin())) << "the data part changed";
  return TIntegerArray(words.end() - ecCount, words.end());
}

TEST(TReedSolomonEncoder, AgreesWithPolynomialDivisionForEveryCompiledDegree) {
  std::mt19937 random(11);
  for (int ecCount = 1; ecCount <= TReedSolomonEncoder::kCompiledGeneratorDegree; ++ecCount) {
    for (int round = 0; round < 25; ++round) {
      const TIntegerArray data = RoundData(random, round, 256);
      const auto field = TGenericGF::CreateQrCodeField();
      ASSERT_THAT(FillEcWordsOf(*field, data, ecCount),
                  ElementsAreArray(ReferenceEcWords(*field, data, ecCount)))
          << ecCount << " EC words, round " << round;
    }
  }
}

TEST(TReedSolomonEncoder, AgreesWithPolynomialDivisionBeyondTheCompiledDegreesAndInOtherFields) {
  std::mt19937 random(13);
  struct Case {
    FieldCase field;
    int ecCount;
  } cases[] = {
      {kFields[0], 31},
      {kFields[0], 68},
      {kFields[1], 10},
      {kFields[1], 30},
      {kFields[2], 17},
      {kFields[3], 6},
      {kFields[5], 2},
      // Every element a root: the generator is x^7 + 1, zero coefficients
      // between its ends.
      {kFields[4], 7},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 10; ++round) {
      TGenericGF field(c.field.primitivePoly, c.field.size, c.field.rootOffset);
      // The words are drawn below the field's size: in GF(4) just 0 to 3 are elements.
      const TIntegerArray data = RoundData(random, round, c.field.size);
      ASSERT_THAT(FillEcWordsOf(field, data, c.ecCount),
                  ElementsAreArray(ReferenceEcWords(field, data, c.ecCount)))
          << c.ecCount << " EC words over " << c.field.primitivePoly << " from alpha^"
          << c.field.rootOffset << ", round " << round;
    }
  }
}

TEST(TReedSolomonEncoder, AllZeroDataGiveAllZeroEcWords) {
  const auto field = TGenericGF::CreateQrCodeField();
  EXPECT_THAT(FillEcWordsOf(*field, TIntegerArray(19, 0), 7), ElementsAre(0, 0, 0, 0, 0, 0, 0));
}

TEST(TReedSolomonEncoder, ARemainderOfLowerDegreeIsRightAligned) {
  // The first two-word block whose remainder has a zero leading coefficient.
  const auto field = TGenericGF::CreateQrCodeField();
  TIntegerArray data;
  // For {0, b} the leading EC word is 127 * b, nonzero for nonzero b. The search therefore ends
  // among the blocks starting with 1, where exactly one second word cancels it. Starting at 1
  // skips the all-zero block.
  for (int word = 1; word < 65536 && data.empty(); ++word) {
    const TIntegerArray candidate = {word >> 8, word & 0xFF};
    if (ReferenceEcWords(*field, candidate, 7)[0] == 0) data = candidate;
  }
  ASSERT_FALSE(data.empty());
  TReedSolomonEncoder encoder(*field);
  // The slots start as 9, so a leading zero that isn't written shows up.
  TIntegerArray words = {data[0], data[1], 9, 9, 9, 9, 9, 9, 9};
  encoder.FillEcWords(words, 7);
  EXPECT_EQ(words[2], 0);
  EXPECT_THAT(TIntegerArray(words.begin() + 2, words.end()),
              ElementsAreArray(ReferenceEcWords(*field, data, 7)));
}

TEST(TReedSolomonEncoder, WithoutSlotsOrDataTheBufferStaysAsItWas) {
  const auto field = TGenericGF::CreateQrCodeField();
  TReedSolomonEncoder encoder(*field);
  TIntegerArray words = {1, 2, 3};
  // In turn: no slots, slots filling the whole buffer, more slots than words, and a negative
  // count. The buffer is shared by the rounds, so each must leave it intact.
  for (int ecCount : {0, 3, 5, -1}) {
    encoder.FillEcWords(words, ecCount);
    EXPECT_THAT(words, ElementsAre(1, 2, 3)) << ecCount;
  }
}

}  // namespace
}  // namespace qr
