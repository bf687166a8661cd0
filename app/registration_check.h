// A registration code checked where the vendor's program runs: signed by
// the vendor's key, for this name, for the identifier this machine gives
// by the dialog's rules, and not expired. libmachinecode's
// mc_check_registration and `machinecode --check-registration` both ask it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/refusals.h"
#include "issuer/registration_code.h"
#include "issuer/signature.h"
#include "machineid/sources.h"

namespace mc {

struct RegistrationCheck {
  // Empty where the code fits; else why not: the verdict, or the refusal
  // of the name or of this machine (its identifier cannot be read here).
  std::optional<std::variant<RegistrationVerdict, Refusal>> failure;
  std::string message;                   // why it does not fit, in words; empty where it fits
  std::optional<RegistrationCode> code;  // what the text carries, where it is a registration code
  std::vector<std::string> changes;  // kOtherMachine: what differs, in the decoder's --diff words
};

// The key built in by REGISTRATION_PUBLIC_KEY, or why there is none (empty,
// or not a point of the curve).
std::variant<PublicKey, std::string> BuiltInRegistrationKey();

// The check, in this order: the text is a registration code (kMalformed);
// the name is one the tool takes (its refusal); the code was issued for
// this name (kOtherName); the signature verifies (kForged); this machine's
// identifier can be read (its refusal) and is the one issued for
// (kOtherMachine); `today` (days since 1970-01-01, UTC) is not past the
// expiry (kExpired). `name` is UTF-8 and taken by the machine code's
// rules (trimmed, code page 936). The sources are read only once the code
// is known to be signed for this name.
RegistrationCheck CheckRegistration(std::string_view registration, std::string_view name,
                                    const PublicKey& key, MachineIdSources& sources,
                                    std::uint16_t today);

}  // namespace mc
