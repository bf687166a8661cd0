// machinecode-decode --registration: what a registration code carries, as
// text and JSON, from arguments and standard input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "issuer/decoder_cli.h"
#include "tests/issuer/decoder_run.h"
#include "issuer/registration_code.h"
#include "issuer/signature.h"
#include "text/hex.h"

namespace mc {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

TEST(MachineCodeDecode, RegistrationShowsWhatARegistrationCodeCarries) {
  std::string error;
  const std::optional<SigningKey> key = SigningKey::Generate(error);
  ASSERT_TRUE(key) << error;
  RegistrationContent content;
  content.identifier = "36A92187BAE3BEBB_0A1B2C3D4E5F";
  content.secondary = true;
  content.nameHash = NameHash("abcde");
  content.issuedDay = 20804;
  content.expiresDay = 21169;
  content.features = "pro";
  const std::optional<Signature> signature = key->Sign(SignedMessage(content, "abcde"), error);
  ASSERT_TRUE(signature) << error;
  const std::string registration = RegistrationText({content, *signature});

  const DecoderRun text = Decode({"--registration", registration});
  EXPECT_EQ(text.exitCode, kDecoderSuccess) << text.err;
  for (const char* line :
       {"identifier: \"36A92187BAE3BEBB_0A1B2C3D4E5F\" (the secondary, 特殊处理)\n",
        "issued: 2026-12-17\n", "expires: 2027-12-17 (valid through that day, UTC)\n",
        "features: \"pro\"\n"}) {
    EXPECT_THAT(text.out, HasSubstr(line));
  }
  EXPECT_THAT(text.out, HasSubstr("name hash: " + HexOfBytes(std::string(content.nameHash.begin(),
                                                                         content.nameHash.end()))));

  // From standard input, wrapped, with a malformed one beside it in JSON.
  const DecoderRun json = Decode({"--registration", "--json", "-", "REG-00000"},
                                 registration.substr(0, 30) + "\n" + registration.substr(30));
  EXPECT_EQ(json.exitCode, kDecoderMalformed);
  const Json all = Json::parse(json.out);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["registration"], registration);
  EXPECT_EQ(all[0]["secondary"], true);
  EXPECT_EQ(all[0]["expires"], "2027-12-17");
  EXPECT_TRUE(all[1].contains("error"));

  EXPECT_EQ(Decode({"--registration", "--diff", registration}).exitCode, kDecoderUsage);
}

}  // namespace
}  // namespace mc
