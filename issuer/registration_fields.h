// What a registration code carries, as machinecode-decode --registration
// shows it. A build without the registration library (the core-only
// build, which has no cryptography library) refuses every text, saying so.
#pragma once

#include <string>
#include <string_view>

namespace mc {

struct RegistrationFields {
  std::string error;         // why the text is no registration code; empty where it is one
  std::string registration;  // the code as its issuer writes it
  std::string identifier;    // code page bytes, as the machine code held them
  bool secondary = false;
  std::string nameHashHex;
  std::string issued;   // YYYY-MM-DD
  std::string expires;  // YYYY-MM-DD, or empty: it does not expire
  std::string features;
  std::string signatureHex;
};

RegistrationFields ReadRegistrationFields(std::string_view text);

}  // namespace mc
