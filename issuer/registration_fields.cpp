#include "issuer/registration_fields.h"

#include "issuer/registration_code.h"
#include "issuer/registration_days.h"
#include "text/hex.h"

namespace mc {

namespace {

std::string HexOf(const auto& bytes) {
  return HexOfBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

RegistrationFields ReadRegistrationFields(std::string_view text) {
  RegistrationFields fields;
  const RegistrationReading reading = ReadRegistrationText(text);
  if (!reading.code) {
    fields.error = reading.error;
    return fields;
  }
  const RegistrationContent& content = reading.code->content;
  fields.registration = RegistrationText(*reading.code);
  fields.identifier = content.identifier;
  fields.secondary = content.secondary;
  fields.nameHashHex = HexOf(content.nameHash);
  fields.issued = DayText(content.issuedDay);
  if (content.expiresDay) fields.expires = DayText(*content.expiresDay);
  fields.features = content.features;
  fields.signatureHex = HexOf(reading.code->signature);
  return fields;
}

}  // namespace mc
