#include "issuer/registration_fields.h"

namespace mc {

RegistrationFields ReadRegistrationFields(std::string_view) {
  RegistrationFields fields;
  fields.error = "this build reads no registration codes (it has no cryptography library)";
  return fields;
}

}  // namespace mc
